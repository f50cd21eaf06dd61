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
        auto* panel = new ContactoActualPanel(ctx, main->ContactPanelHost);
        main->ContactPanelHost->layout()->addWidget(panel);
        panel->setEntityTables(Form2->tables());
        panel->setLogGrid(&main->logbook().grid());
        main->contactPanelHook = [panel](const QString& call, const QString& band) {
            if (call.isEmpty())
                panel->clearLabels();
            else
                panel->damedatos(call, band);
        };
        QObject::connect(main->StringGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, panel,
                         [panel](const QModelIndex& cur) {
                             if (cur.isValid())
                                 panel->selectLogRow(cur.row() + 1);
                         });
        QObject::connect(&main->logbook().grid(), &LogGrid::modelReset, panel, [panel] { panel->resetLastRowInfo(); });
        QObject::connect(&main->logbook().grid(), &LogGrid::rowsRemoved, panel, [panel] { panel->resetLastRowInfo(); });
    }
    if (Form3) {
        main->stationDialogHook = [] { Form3->openModal(); };
        QObject::connect(Form3, &TForm3::permanentCommentChanged, main, [main](bool active, const QString& comment) {
            main->ComentarioPermanente = comment;
            main->Permanente = active ? QStringLiteral("1") : QStringLiteral("0");
            main->setPanelText(6, active ? QStringLiteral("Comentario Activado") : QString());
            main->ActivarComentario1->setChecked(active);
        });
    }
    if (Form54)
        main->bindEntry(QStringLiteral("Locator Calculator"), [] { Form54->exec(); });
}

} // namespace zel
