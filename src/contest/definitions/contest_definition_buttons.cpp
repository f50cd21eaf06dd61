/*
 * Joins the log creation dialog's import and export buttons to contest definition files. Import
 * reads a file with readContestDefinition; only when the whole file parses does
 * applyContestDefinition set the dialog's contest controls and the main window's band and mode
 * lists. A refused file is logged and the user sees one warning. Export needs a contest name and
 * "Si" before it shows the band chooser modally. installContestDefinitions must run once the
 * dialog and both choosers exist: it parents the choosers to the dialog and links each to the
 * other.
 */
#include "contest/definitions/contest_definition_buttons.h"

#include "app/startup.h"
#include "contest/definitions/contest_choosers.h"
#include "logbook/log_dialog.h"
#include "logbook/main_window.h"

#include <QFileInfo>
#include <QPushButton>
#include <QSignalBlocker>

namespace zel {

QString incompatibleDefinitionText() {
    return QStringLiteral("El archivo no es compatible o esta corrupto...");
}

// Only a name with no suffix gets ".cso": "club" becomes "club.cso", while "club.txt" stays as it
// is.
QString withDefinitionExtension(const QString& path) {
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".cso") : path;
}

void applyContestDefinition(TForm4& d, TForm1& main, Prompter& prompter, const ContestDefinition& def,
                            bool takeName) {
    d.importar = 1;
    if (takeName && !def.name.isEmpty()) d.Edit1->setText(def.name);
    d.ComboBox1->setCurrentText(QStringLiteral("Si"));

    const EntryListChoice bands = bandsFromLine(def.bandLine);
    const EntryListChoice modes = modesFromLine(def.modeLine);
    // QList::value gives an empty text when `selected` is out of range, so an empty list never
    // reads past its end.
    main.entryPanel().setBandList(bands.items, bands.items.value(bands.selected));
    main.entryPanel().setModeList(modes.items, modes.items.value(modes.selected));

    const std::pair<QComboBox*, QString> weights[] = {
        {d.ComboBox2, def.puntosEA},
        {d.ComboBox3, def.puntosDX},
        {d.ComboBox4, def.multiDX},
        {d.ComboBox5, def.multiMatricula},
    };
    // Each weight box is enabled as well as set, whatever state the dialog had left it in.
    for (const auto& [box, value] : weights) {
        box->setCurrentText(value);
        box->setEnabled(true);
    }

    d.CheckBox3->setChecked(def.multiDistritos);
    main.fc = 0;

    // The district box is settled before ComboBox7 reads isEnabled below. Other keeps whatever
    // enabled state the box already had.
    switch (def.spanishDistricts) {
    case SpanishDistricts::Absent:
        d.CheckBox4->setChecked(false);
        d.CheckBox4->setEnabled(false);
        break;
    case SpanishDistricts::Other:
        d.CheckBox4->setChecked(false);
        break;
    case SpanishDistricts::On:
        d.CheckBox4->setChecked(true);
        d.CheckBox4->setEnabled(true);
        d.ComboBox7->setEnabled(true);
        break;
    case SpanishDistricts::Off:
        d.CheckBox4->setChecked(false);
        d.CheckBox4->setEnabled(false);
        d.ComboBox7->setEnabled(false);
        break;
    }
    // The weight is compared as text: "3" passes, while an empty value or "-1" sorts below "0" and
    // gives "0". It also falls to "0" when the district box stays disabled.
    d.ComboBox7->setCurrentText(
        def.multiEA > QLatin1String("0") && d.CheckBox4->isEnabled() ? def.multiEA : QStringLiteral("0"));

    // Ticking "Numeral" empties and disables the exchange through the dialog's own handler.
    d.CheckBox5->setChecked(def.numeral);
    // Edit5 is also set directly, so it is enabled again when the definition has no numeral.
    d.Edit5->setEnabled(!def.numeral);
    for (QCheckBox* c : {d.CheckBox1, d.CheckBox2, d.CheckBox3, d.CheckBox5})
        c->setEnabled(true);
    d.ExportarConcurso->setEnabled(true);

    // The definition's own message comes only after every control is set.
    if (!def.message.isEmpty()) prompter.message(def.message);
}

bool applyContestDefinitionFile(TForm4& dialog, TForm1& main, Prompter& prompter, const QString& path,
                                bool takeName) {
    const ContestDefinitionRead read = readContestDefinition(path);
    // On failure nothing is applied. The detailed Spanish error goes only to the debug log, and
    // the user sees the generic text.
    if (!read.ok) {
        qWarning("Contest definition %s refused: %s", qUtf8Printable(path), qUtf8Printable(read.error));
        prompter.message(incompatibleDefinitionText(), Prompter::Kind::Warning);
        return false;
    }
    applyContestDefinition(dialog, main, prompter, read.def, takeName);
    return true;
}

ContestDefinitionButtons::ContestDefinitionButtons(AppContext& ctx, TForm1* main, TForm4* dialog,
                                                   TForm48* bandChooser)
    : QObject(dialog), ctx_(ctx), main_(main), dialog_(dialog), bandChooser_(bandChooser) {}

void ContestDefinitionButtons::SpeedButton4Click() {
    const QString chosen = ctx_.prompter->openFileName(QStringLiteral("Importar Concurso"),
                                                       QStringLiteral("Concurso (*.cso)|*.cso"));
    if (chosen.isEmpty()) return;
    // A name that exists is used as typed; only a name that does not exist gets the extension
    // added.
    const QString path = QFileInfo::exists(chosen) ? chosen : withDefinitionExtension(chosen);
    applyContestDefinitionFile(*dialog_, *main_, *ctx_.prompter, path, false);
}

void ContestDefinitionButtons::SpeedButton5Click() {
    if (dialog_->Edit1->text().isEmpty() || dialog_->ComboBox1->currentText() != QLatin1String("Si")) {
        ctx_.prompter->message(QStringLiteral("Falta el nombre del concurso..."));
        return;
    }
    // Over a modal log dialog a plain window would take no input, so the chooser is modal
    // too; it still returns at once.
    bandChooser_->setWindowModality(Qt::ApplicationModal);
    bandChooser_->show();
    bandChooser_->raise();
}

void registerContestDefinitionWindows() {
    StartupBlock::registerForm(QStringLiteral("TForm48"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm48(ctx, main);
    });
    StartupBlock::registerForm(QStringLiteral("TForm49"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm49(ctx, main);
    });
}

void installContestDefinitions(AppContext& ctx, TForm1* main) {
    // If the main window or any of the three window globals is null, nothing is connected and both
    // buttons keep their earlier state.
    if (!main || !Form4 || !Form48 || !Form49) {
        qWarning("Contest definitions not joined: a window is missing");
        return;
    }
    // The choosers belong over the log dialog, which stays on top.
    for (QDialog* chooser : {static_cast<QDialog*>(Form48), static_cast<QDialog*>(Form49)})
        chooser->setParent(Form4, chooser->windowFlags() | Qt::WindowStaysOnTopHint);
    Form48->attach(Form4, Form49);
    Form49->attach(Form4, Form48);
    // QObject(dialog) parents the buttons object to Form4, so it lives as long as the dialog.
    auto* buttons = new ContestDefinitionButtons(ctx, main, Form4, Form48);
    Form4->ImportarConcurso->setEnabled(true);
    QObject::connect(Form4->ImportarConcurso, &QPushButton::clicked, buttons,
                     &ContestDefinitionButtons::SpeedButton4Click);
    QObject::connect(Form4->ExportarConcurso, &QPushButton::clicked, buttons,
                     &ContestDefinitionButtons::SpeedButton5Click);
}

} // namespace zel
