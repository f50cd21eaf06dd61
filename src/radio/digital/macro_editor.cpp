/*
 * A modal dialog that edits the macro buttons: one tab per button with a caption line and a
 * multi-line text, and the first tab also holds AUTO TIME, the seconds between automatic calls. On
 * creation it registers itself in the global Form14, becomes its MacroRunner's source, and loads
 * the default set file. Colours are not kept in the fields. They live in the runner, and the grid
 * only edits the open tab's pair, so editorSet and setAsShown read them back from there. Accept
 * writes the default set, Save writes a chosen file and Open reads one. Each pushes captions, and
 * the open tab's colours, to the runner through ponbotones before closing.
 */
#include "radio/digital/macro_editor.h"

#include "platform/save_target.h"
#include "platform/text_codec.h"
#include "radio/digital/macro_color_grid.h"
#include "radio/digital/macro_set_file.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace zel;

// The live editor. The destructor clears it only if it still points at that editor.
TForm14* Form14 = nullptr;

namespace {
const QString kTitle = QStringLiteral("Macros");
const QString kFilter = QStringLiteral("Macros ZEL (*.zmc)|*.zmc");
// The ceiling is enforced as the operator types, through Edit1KeyUp.
constexpr int kMaxAutoTime = 20;
} // namespace

// The empty entry shows as a blank line between the tag list and the notes.
QStringList TForm14::helpLines() {
    return {QStringLiteral("<MIINDI>...Indicativo empleado"),
            QStringLiteral("<INDI>..Indicativo corresponsal"),
            QStringLiteral("<SIGNAL>.................Señal db"),
            QStringLiteral("<LOCATOR>....Nuestra posición"),
            QStringLiteral("<MINOMBRE> .Nombre operador"),
            QStringLiteral("<FRECUENCIA>.......Frecuencia"),
            QStringLiteral("<BANDA>....................Banda"),
            QStringLiteral("<SOFTWARE>......ZEL Ridevav"),
            QStringLiteral("<VERSION>........Versión ZEL D"),
            QStringLiteral("<FECHA>.............Fecha actual"),
            QStringLiteral("<HORA>...............Hora  actua"),
            QStringLiteral("<SUNOMBRE>.Nombre correspo."),
            QStringLiteral("<NUMERAL>............Progresivo"),
            QStringLiteral("<INTER>.....Intercambio recibido"),
            QStringLiteral("<TX>............Inicia transmisión"),
            QStringLiteral("<RX>........ Detiene transmisión"),
            QStringLiteral("<LIMPIA>............Limpia datos"),
            QStringLiteral("<AUTO> ......Activa auto-macro"),
            QString(),
            QStringLiteral("<AUTO> sólo funciona en el Botón 1."),
            QStringLiteral("<LIMPIA> borra los campos del área DATOS."),
            QStringLiteral("El Botón 1 no se combina con otras macros."),
            QStringLiteral("<RX>, <TX>, <LIMPIA> y <AUTO> dejan"),
            QStringLiteral("un salto de línea en su lugar.")};
}

TForm14::TForm14(AppContext& ctx, MacroRunner* runner, QWidget* parent)
    : QDialog(parent), ctx_(ctx), runner_(runner) {
    Form14 = this;
    setWindowTitle(QStringLiteral("Configuración de Macros"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    // A caller can replace modalRunner to answer the dialog instead of blocking in exec().
    modalRunner = [](TForm14& dialog) { dialog.exec(); };

    auto* outer = new QHBoxLayout(this);
    TabbedNotebook1 = new QTabWidget(this);
    outer->addWidget(TabbedNotebook1, 1);
    for (int k = 1; k <= kMacroCount; ++k) {
        auto* page = new QWidget(TabbedNotebook1);
        auto* v = new QVBoxLayout(page);
        auto* captionRow = new QHBoxLayout;
        captionRow->addWidget(new QLabel(QStringLiteral("Texto Botón"), page));
        auto* caption = new QLineEdit(page);
        caption->setObjectName(QStringLiteral("texto%1").arg(k));
        captionRow->addWidget(caption, 1);
        v->addLayout(captionRow);
        auto* memo = new QPlainTextEdit(page);
        memo->setObjectName(QStringLiteral("macro%1").arg(k));
        v->addWidget(memo, 1);
        // Only button 1's tab gets the AUTO TIME field, matching the help note that <AUTO> works
        // only there.
        if (k == 1) {
            auto* autoRow = new QHBoxLayout;
            autoRow->addWidget(new QLabel(QStringLiteral("AUTO TIME:"), page));
            Edit1 = new QLineEdit(QStringLiteral("10"), page);
            Edit1->setObjectName(QStringLiteral("Edit1"));
            Edit1->setMaxLength(4);
            // The pattern also accepts an empty field, which toInt then refuses in Button3Click.
            Edit1->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), Edit1));
            Edit1->setMaximumWidth(60);
            autoRow->addWidget(Edit1);
            autoRow->addWidget(new QLabel(QStringLiteral("Máximo 20 segundos"), page));
            autoRow->addStretch(1);
            v->addLayout(autoRow);
            auto* note = new QLabel(
                QStringLiteral("Macro --> habilita el modo <AUTO> Macro no combinable con las demás"), page);
            note->setWordWrap(true);
            v->addWidget(note);
            connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit1KeyUp(); });
        }
        // texto and macro are indexed from 0 in tab order, so button k's fields are at k - 1.
        texto << caption;
        macro << memo;
        TabbedNotebook1->addTab(page, QStringLiteral("Botón %1").arg(k));
    }
    // The twelve tabs stand side by side, none hidden behind scroll arrows.
    TabbedNotebook1->setUsesScrollButtons(false);
    TabbedNotebook1->setElideMode(Qt::ElideNone);
    connect(TabbedNotebook1, &QTabWidget::currentChanged, this,
            [this](int index) { TabbedNotebook1Click(index); });

    auto* side = new QVBoxLayout;
    auto* darkNote = new QLabel(
        QStringLiteral("Con el estilo Alto Contraste sólo se puede cambiar el color del texto."), this);
    darkNote->setWordWrap(true);
    side->addWidget(darkNote);
    ColorGrid1 = new MacroColorGrid(this);
    ColorGrid1->setObjectName(QStringLiteral("ColorGrid1"));
    ColorGrid1->setToolTip(QStringLiteral("Clic izquierdo: color del texto. Clic derecho: color del fondo."));
    side->addWidget(ColorGrid1);
    ListBox1 = new QListWidget(this);
    ListBox1->addItems(helpLines());
    ListBox1->setSelectionMode(QAbstractItemView::NoSelection);
    ListBox1->setFocusPolicy(Qt::NoFocus);
    // Every help line reads whole.
    ListBox1->setMinimumWidth(static_cast<QAbstractItemView*>(ListBox1)->sizeHintForColumn(0) +
                              2 * ListBox1->frameWidth() + ListBox1->verticalScrollBar()->sizeHint().width());
    side->addWidget(ListBox1, 1);
    Button1 = new QPushButton(QStringLiteral("&Guardar Macros"), this);
    Button2 = new QPushButton(QStringLiteral("&Abrir Macros"), this);
    Button3 = new QPushButton(QStringLiteral("&Aceptar"), this);
    for (QPushButton* b : {Button1, Button2, Button3}) {
        b->setAutoDefault(false);
        side->addWidget(b);
    }
    outer->addLayout(side);
    connect(Button1, &QPushButton::clicked, this, &TForm14::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm14::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm14::Button3Click);
    resize(760, 460);

    // The defaults fill every field first, so each tab has text even when the file below cannot be
    // read.
    putIntoFields(MacroSet::defaults());
    if (runner_) {
        // A runner nobody else keeps lives as long as the editor.
        if (!runner_->parent()) runner_->setParent(this);
        runner_->setSource(this);
    }
    // This runs only after the fields exist and the runner is attached, because ponbotones pushes
    // captions into the runner.
    FormCreate();
}

TForm14::~TForm14() {
    // Detaching keeps the runner from reading fields of a destroyed editor.
    if (runner_) runner_->setSource(nullptr);
    if (Form14 == this) Form14 = nullptr;
}

int TForm14::openTab() const {
    // Tabs count from 0 and buttons from 1.
    return TabbedNotebook1->currentIndex() + 1;
}

QString TForm14::macroText(int k) const {
    if (k < 1 || k > kMacroCount) return {};
    QString out;
    // Every line gets CRLF, the last one too: "a\nb" becomes "a\r\nb\r\n". putIntoFields turns
    // CRLF back into LF.
    for (const QString& line : text::splitLines(macro[k - 1]->toPlainText()))
        out += line + QStringLiteral("\r\n");
    return out;
}

QString TForm14::autoTimeText() const {
    return Edit1->text();
}

MacroSet TForm14::editorSet() const {
    // The panels and fonts keep the default colours when there is no runner.
    MacroSet set = MacroSet::defaults();
    for (int k = 1; k <= kMacroCount; ++k) {
        set.captions[k - 1] = texto[k - 1]->text();
        set.texts[k - 1] = macroText(k);
        if (runner_) {
            set.panels[k - 1] = runner_->panelColour(k);
            set.fonts[k - 1] = runner_->fontColour(k);
        }
    }
    return set;
}

void TForm14::putIntoFields(const MacroSet& set) {
    for (int k = 1; k <= kMacroCount; ++k) {
        // value() gives an empty string for a caption or text missing from a shorter list.
        texto[k - 1]->setText(set.captions.value(k - 1));
        QString t = set.texts.value(k - 1);
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        macro[k - 1]->setPlainText(t);
    }
}

void TForm14::FormCreate() {
    QString error;
    // A failed install is only warned about; the read below still tries the returned path.
    const QString path = installDefaultMacroSet(*ctx_.paths, &error);
    if (!error.isEmpty()) qWarning("%s", qPrintable(error));
    const MacroSetFileRead r = readMacroSetFile(path, editorSet());
    if (!r.ok) {
        // No set yet: the editor keeps its own texts and the buttons their captions.
        qWarning("%s", qPrintable(r.error));
        return;
    }
    putIntoFields(r.read.set);
    // Only a set with all its texts reaches the buttons.
    if (r.textsComplete())
        ponbotones();
    else
        qWarning("El juego de macros %s está incompleto.", qPrintable(path));
}

void TForm14::FormShow() {
    // Button 1 takes no colours, so the grid stays off while its tab is open.
    ColorGrid1->setEnabled(openTab() != 1);
}

void TForm14::TabbedNotebook1Click(int index) {
    const int k = index + 1;
    if (k == 1) {
        ColorGrid1->setEnabled(false);
        return;
    }
    ColorGrid1->setEnabled(true);
    if (!runner_) return;
    // The grid mirrors the runner's stored pair for the tab just opened: panel as background, font
    // as foreground.
    ColorGrid1->setBackgroundIndex(macroColorGridCell(runner_->panelColour(k)));
    ColorGrid1->setForegroundIndex(macroColorGridCell(runner_->fontColour(k)));
}

void TForm14::Edit1KeyUp() {
    bool ok = false;
    const int v = Edit1->text().toInt(&ok);
    // "25" becomes "20". Text that is not a number is left as it is.
    if (ok && v > kMaxAutoTime) Edit1->setText(QString::number(kMaxAutoTime));
}

void TForm14::ponbotones() {
    if (!runner_) return;
    const int k = openTab();
    // Colours go only to the open tab, and never to button 1. Captions go to every button.
    if (k >= 2) runner_->setColours(k, ColorGrid1->backgroundColor(), ColorGrid1->foregroundColor());
    for (int i = 1; i <= kMacroCount; ++i)
        runner_->setCaption(i, texto[i - 1]->text());
}

void TForm14::Button3Click() {
    bool ok = false;
    const int seconds = Edit1->text().toInt(&ok);
    // Without valid seconds the captions still reach the buttons, but the dialog stays open.
    if (!ok) {
        ponbotones();
        ctx_.prompter->message(
            QStringLiteral("Escribe en AUTO TIME los segundos entre llamadas (máximo 20)."),
            Prompter::Kind::Warning);
        return;
    }
    // The runner takes the seconds before the write, so they stand even when the write below is
    // refused.
    if (runner_) runner_->setAutoTime(seconds);
    // The buttons show what the default set keeps: a set the file refuses (a letter it cannot
    // hold, a disk that will not take it) leaves them as they were.
    QString error;
    if (!writeMacroSetFile(ctx_.paths->homeFile(QLatin1String(kDefaultMacroSetFile)), setAsShown(), &error)) {
        ctx_.prompter->message(error, Prompter::Kind::Error);
        return;
    }
    ponbotones();
    accept();
}

MacroSet TForm14::setAsShown() const {
    // editorSet gives the runner's colours. The grid's choice for the open tab, not yet pushed,
    // replaces them.
    MacroSet set = editorSet();
    // The file keeps what the buttons will show: the grid's choice for the open tab too.
    const int k = openTab();
    if (k >= 2) {
        set.panels[k - 1] = ColorGrid1->backgroundColor();
        set.fonts[k - 1] = ColorGrid1->foregroundColor();
    }
    return set;
}

void TForm14::Button1Click() {
    const MacroSet set = setAsShown();
    const QString path = chooseSaveTarget(*ctx_.prompter, kTitle, kFilter, QStringLiteral("zmc"),
                                          QStringLiteral("¿Sobreinscribir archivo?..."));
    // An empty path means the operator cancelled.
    if (path.isEmpty()) return;
    QString error;
    if (!writeMacroSetFile(path, set, &error)) {
        ctx_.prompter->message(error, Prompter::Kind::Error);
        return;
    }
    ponbotones();
    accept();
}

void TForm14::Button2Click() {
    const QString path = ctx_.prompter->openFileName(kTitle, kFilter);
    if (path.isEmpty()) return;
    const MacroSetFileRead r = readMacroSetFile(path, editorSet());
    if (!r.ok) {
        ctx_.prompter->message(r.error, Prompter::Kind::Error);
        return;
    }
    // Captions and texts only: the buttons keep the colours of the default set.
    putIntoFields(r.read.set);
    // The fields already show what the file held, but the buttons are left unchanged and the
    // dialog stays open.
    if (!r.textsComplete()) {
        ctx_.prompter->message(
            QStringLiteral(
                "El archivo de macros %1 está incompleto: las macros que faltan conservan su texto.")
                .arg(QFileInfo(path).fileName()),
            Prompter::Kind::Warning);
        return;
    }
    ponbotones();
    accept();
}

void TForm14::openEditor() {
    // The grid's enabled state is set before exec() blocks, since the tab can differ from the last
    // showing.
    FormShow();
    modalRunner(*this);
}

void TForm14::openForButton(int k) {
    if (k < 1 || k > kMacroCount) return;
    if (runner_) {
        // The grid is loaded before the tab changes. If the index then changes, currentChanged
        // runs TabbedNotebook1Click, which reloads the grid from panelColour and fontColour.
        ColorGrid1->setBackgroundIndex(macroColorGridCell(runner_->shownPanel(k)));
        ColorGrid1->setForegroundIndex(macroColorGridCell(runner_->shownFont(k)));
    }
    TabbedNotebook1->setCurrentIndex(k - 1);
    openEditor();
}
