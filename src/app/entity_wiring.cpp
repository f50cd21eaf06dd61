#include "app/entity_wiring.h"

#include "entities/contact_lookup.h"
#include "entities/contact_panel.h"
#include "entities/entity_holder_window.h"
#include "entities/locator_calculator.h"
#include "logbook/main_window.h"
#include "logbook/station_dialog.h"

#include <QLayout>

namespace zel {

void installEntities(AppContext& ctx, TForm1* main) {
    if (Form2) {
        main->logbook().setEntityColumns([](const QString& call, const QString& band) {
            return entityColumnsFor(Form2->tables(), call, band).cells();
        });
        auto* panel = new ContactoActualPanel(ctx);
        main->setContactPanel(panel);
        panel->setEntityTables(Form2->tables());
        panel->setLogGrid(&main->logbook().grid());
        QObject::connect(main, &TForm1::contactLookupRequested, panel,
                         [panel](const QString& call, const QString& band) {
                             if (call.isEmpty())
                                 panel->clearLabels();
                             else
                                 panel->damedatos(call, band);
                         });
        QObject::connect(main, &TForm1::logRowSelected, panel,
                         [panel](int row) { panel->selectLogRow(row); });
        // A row just saved shows its own locator and distance, not its entity's.
        QObject::connect(main, &TForm1::contactRowRequested, panel, [panel](int row) {
            panel->clearLabels();
            panel->resetLastRowInfo();
            panel->lookUpRow(row);
        });
        QObject::connect(&main->logbook().grid(), &LogGrid::modelReset, panel,
                         [panel] { panel->resetLastRowInfo(); });
        QObject::connect(&main->logbook().grid(), &LogGrid::rowsRemoved, panel,
                         [panel] { panel->resetLastRowInfo(); });
    }
    if (Form3) {
        QObject::connect(main, &TForm1::stationDialogRequested, Form3, [] { Form3->openModal(); });
        // "Activar Comentario" and the dialog's box are one switch: the dialog's next
        // "&Guardar" must not turn the comment off behind the operator's back.
        QObject::connect(main, &TForm1::permanentCommentChanged, Form3,
                         [](bool on) { Form3->CheckBox1->setChecked(on); });
        QObject::connect(
            Form3, &TForm3::permanentCommentChanged, main, [main](bool active, const QString& comment) {
                main->ComentarioPermanente = comment;
                main->Permanente = active ? QStringLiteral("1") : QStringLiteral("0");
                main->setPanelText(6, active ? QStringLiteral("Comentario Activado") : QString());
                main->ActivarComentario1->setChecked(active);
            });
    }
    if (Form54) main->bindEntry(QStringLiteral("Calculadora de Locator"), [] { Form54->exec(); });
}

} // namespace zel
