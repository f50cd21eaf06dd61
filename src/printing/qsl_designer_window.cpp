#include "printing/qsl_designer_window.h"

#include "logbook/main_window.h"
#include "logbook/save_status.h"
#include "platform/atomic_file.h"
#include "platform/gui/field_rules.h"
#include "platform/gui/window_positions.h"
#include "platform/gui/window_showing.h"
#include "platform/save_target.h"
#include "platform/text_codec.h"
#include "platform/window_placement.h"
#include "printing/qsl_painter.h"
#include "printing/qsl_preview_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

TForm44* Form44 = nullptr;
TForm52* Form52 = nullptr;

namespace {

const QString kLayoutFilter = QStringLiteral("printer save|*.prt");
const QString kOverwrite = QStringLiteral("¿Quieres sobreinscribir archivo?...");

// The names the designer has always given its boxes, by element: top, left, show.
struct BoxNames {
    const char* top;
    const char* left;
    const char* shown;
};
const BoxNames kBoxNames[zel::kQslElementCount] = {
    {"Edit1", "Edit2", "CheckBox1"},    {"Edit3", "Edit4", "CheckBox2"},
    {"Edit5", "Edit6", "CheckBox3"},    {"Edit7", "Edit8", "CheckBox4"},
    {"Edit9", "Edit10", "CheckBox5"},   {"Edit11", "Edit12", "CheckBox6"},
    {"Edit13", "Edit14", "CheckBox7"},  {"Edit15", "Edit16", "CheckBox8"},
    {"Edit17", "Edit18", "CheckBox9"},  {"Edit19", "Edit20", "CheckBox10"},
    {"Edit21", "Edit22", "CheckBox11"}, {"Edit23", "Edit24", "CheckBox12"},
    {"Edit36", "Edit37", "CheckBox15"}, {"Edit39", "Edit38", "CheckBox16"},
    {"Edit42", "Edit43", "CheckBox17"},
};

} // namespace

namespace zel {

std::optional<std::pair<QPoint, QPoint>> sideBySide(const QRect& area, const QRect& designer,
                                                    const QSize& preview, int gap) {
    const int both = designer.width() + gap + preview.width();
    if (both > area.width()) return std::nullopt;
    const int left = std::clamp(designer.left(), area.left(), area.right() + 1 - both);
    const int top =
        std::clamp(designer.top(), area.top(),
                   std::max(area.top(), area.bottom() + 1 - std::max(designer.height(), preview.height())));
    return std::make_pair(QPoint(left, top), QPoint(left + designer.width() + gap, top));
}

namespace {
// The outer size of a top-level window; before it is framed, its size and the room a
// frame will take.
QSize outerSize(const QWidget* w) {
    const QSize outer = w->frameGeometry().size();
    return outer == w->size() ? w->size() + kFrameAllowance : outer;
}
} // namespace

QRect screenArea(const QWidget* w) {
    const QScreen* s = QGuiApplication::screenAt(w->frameGeometry().center());
    if (!s) s = w->screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

QSize clientRoom(const QWidget* w) {
    const QRect area = screenArea(w);
    return area.isEmpty() ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)
                          : area.size() - (outerSize(w) - w->size());
}

void keepInsideScreen(QWidget* w) {
    const QRect area = screenArea(w);
    if (area.isEmpty()) return;
    const QRect frame(w->frameGeometry().topLeft(), outerSize(w));
    const QPoint inside = wholeInside(frame, area);
    // Through the helper that places the frame, not the client, whatever the window manager.
    if (inside != frame.topLeft()) moveFrameOnScreen(w, inside);
}

} // namespace zel

TForm52::TForm52(QWidget* parent) : QDialog(parent) {
    Form52 = this;
    setWindowTitle(QStringLiteral("Info"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        QStringLiteral(
            "Los campos personalizados admiten un texto libre, o uno de estos nombres para mostrar "
            "el dato de esa columna del QSO:\n\n    Dirección 2\n    País\n    C.P."),
        this);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    auto* ok = new QPushButton(QStringLiteral("Aceptar"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

TForm44::TForm44(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint), ctx_(ctx),
      main_(main) {
    Form44 = this;
    setWindowTitle(QStringLiteral("Configuración VudidOZE"));
    // On a small screen the design scrolls inside a window that fits.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    frame->addWidget(scroll);
    body_ = new QWidget(scroll);
    auto* outer = new QHBoxLayout(body_);

    auto* align = new QGroupBox(QStringLiteral("Alineación"), this);
    auto* grid = new QGridLayout(align);
    grid->addWidget(new QLabel(QStringLiteral("Vertical"), align), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Horizontal"), align), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Mostrar"), align), 0, 3);
    const QStringList captions = {"Mi Indicativo", "Para",     "Fecha", "UTC", "Banda",  "Modo",
                                  "RST",           "Operador", "TNX",   "PSE", "Nota 1", "Nota 2"};
    Edit35 = new QLineEdit(QStringLiteral("Personalizado"), align);
    Edit40 = new QLineEdit(QStringLiteral("Personalizado"), align);
    Edit41 = new QLineEdit(QStringLiteral("Personalizado"), align);
    for (int e = 0; e < zel::kQslElementCount; ++e) {
        QLineEdit* top = numberBox(QStringLiteral("0"));
        QLineEdit* left = numberBox(QStringLiteral("0"));
        auto* shown = new QCheckBox(align);
        top->setObjectName(QLatin1String(kBoxNames[e].top));
        left->setObjectName(QLatin1String(kBoxNames[e].left));
        shown->setObjectName(QLatin1String(kBoxNames[e].shown));
        topBoxes << top;
        leftBoxes << left;
        showBoxes << shown;
        const int row = e + 1;
        if (e < captions.size())
            grid->addWidget(new QLabel(captions[e], align), row, 0);
        else
            grid->addWidget(e == zel::qslCustom1 ? Edit35 : e == zel::qslCustom2 ? Edit40 : Edit41, row, 0);
        grid->addWidget(top, row, 1);
        grid->addWidget(left, row, 2);
        grid->addWidget(shown, row, 3);
        connect(shown, &QCheckBox::toggled, this, &TForm44::designChanged);
    }
    Edit25 = numberBox(QStringLiteral("0"));
    Edit34 = numberBox(QStringLiteral("0"));
    CheckBox14 = new QCheckBox(align);
    connect(CheckBox14, &QCheckBox::toggled, this, &TForm44::designChanged);
    const int checkerRow = zel::kQslElementCount + 1;
    grid->addWidget(new QLabel(QStringLiteral("Checker"), align), checkerRow, 0);
    grid->addWidget(Edit25, checkerRow, 1);
    grid->addWidget(Edit34, checkerRow, 2);
    grid->addWidget(CheckBox14, checkerRow, 3);
    Button7 = new QPushButton(QStringLiteral("?"), align);
    grid->addWidget(Button7, checkerRow + 1, 0, Qt::AlignLeft);
    grid->addWidget(
        new QLabel(QStringLiteral("En las casillas puedes utilizar las flechas del teclado "), align),
        checkerRow + 2, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("para sumar o restar más rápido."), align), checkerRow + 3, 0,
                    1, 4);
    // The group is as tall as the column beside it: the spare height goes below the rows.
    grid->setRowStretch(checkerRow + 4, 1);
    for (QLineEdit* custom : {Edit35, Edit40, Edit41}) {
        zel::limitTypedText(custom, 0, false);
        connect(custom, &QLineEdit::editingFinished, this, [this, custom] {
            if (custom->text().isEmpty()) custom->setText(QStringLiteral("Personalizado"));
            emit designChanged();
        });
    }
    outer->addWidget(align);

    auto* right = new QVBoxLayout;
    outer->addLayout(right);
    auto* fontGroup = new QGroupBox(QStringLiteral("Tipo letra"), this);
    auto* fontGrid = new QGridLayout(fontGroup);
    ComboBox1 = new QComboBox(fontGroup);
    ComboBox1->addItems(
        {QStringLiteral("Tahoma"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New")});
    ComboBox3 = new QComboBox(fontGroup);
    ComboBox3->addItems({QStringLiteral("Negro"), QStringLiteral("Blanco"), QStringLiteral("Rojo")});
    ComboBox3->setCurrentIndex(2);
    CheckBox13 = new QCheckBox(QStringLiteral("Negrita"), fontGroup);
    fontGrid->addWidget(new QLabel(QStringLiteral("Tipo"), fontGroup), 0, 0);
    fontGrid->addWidget(ComboBox1, 0, 1);
    fontGrid->addWidget(new QLabel(QStringLiteral("Color"), fontGroup), 1, 0);
    fontGrid->addWidget(ComboBox3, 1, 1);
    fontGrid->addWidget(CheckBox13, 2, 0, 1, 2);
    right->addWidget(fontGroup);

    auto* sizeGroup = new QGroupBox(QStringLiteral("Tamaño letra"), this);
    auto* sizeGrid = new QGridLayout(sizeGroup);
    Edit28 = numberBox(QStringLiteral("8"));
    Edit26 = numberBox(QStringLiteral("8"));
    Edit29 = numberBox(QStringLiteral("8"));
    sizeGrid->addWidget(new QLabel(QStringLiteral("Mi Indicativo"), sizeGroup), 0, 0);
    sizeGrid->addWidget(Edit28, 0, 1);
    sizeGrid->addWidget(new QLabel(QStringLiteral("Para"), sizeGroup), 1, 0);
    sizeGrid->addWidget(Edit26, 1, 1);
    sizeGrid->addWidget(new QLabel(QStringLiteral("Resto de campos"), sizeGroup), 2, 0);
    sizeGrid->addWidget(Edit29, 2, 1);
    right->addWidget(sizeGroup);

    auto noteGroup = [this, right](const QString& title, QLineEdit*& text, QLineEdit*& width,
                                   QLineEdit*& size) {
        auto* g = new QGroupBox(title, this);
        auto* gl = new QGridLayout(g);
        text = new QLineEdit(g);
        // The design file holds only the letters the log can: a note shows them as typed.
        zel::limitTypedText(text, 0, false);
        width = numberBox(QStringLiteral("200"));
        size = numberBox(QStringLiteral("8"));
        gl->addWidget(text, 0, 0, 1, 4);
        gl->addWidget(new QLabel(QStringLiteral("Ancho"), g), 1, 0);
        gl->addWidget(width, 1, 1);
        gl->addWidget(new QLabel(QStringLiteral("Tamaño"), g), 1, 2);
        gl->addWidget(size, 1, 3);
        connect(text, &QLineEdit::textChanged, this, &TForm44::designChanged);
        right->addWidget(g);
    };
    noteGroup(QStringLiteral("Texto nota 1"), Edit46, Edit30, Edit31);
    noteGroup(QStringLiteral("Texto nota 2"), Edit47, Edit32, Edit33);

    auto* card = new QGroupBox(QStringLiteral("QSL"), this);
    auto* cardGrid = new QGridLayout(card);
    CheckBox18 = new QCheckBox(QStringLiteral("eQSL"), card);
    ComboBox2 = new QComboBox(card);
    ComboBox2->addItems({QStringLiteral("90x140 mm"), QStringLiteral("100x150 mm")});
    Edit44 = numberBox(QStringLiteral("0"), false);
    Edit45 = numberBox(QStringLiteral("0"), false);
    Button4 = new QPushButton(QStringLiteral("Seleccionar"), card);
    Label19 = new QLabel(card);
    Label19->setWordWrap(true);
    cardGrid->addWidget(CheckBox18, 0, 0);
    cardGrid->addWidget(new QLabel(QStringLiteral("Tamaño QSL"), card), 1, 0);
    cardGrid->addWidget(ComboBox2, 1, 1);
    cardGrid->addWidget(new QLabel(QStringLiteral("Posición Y"), card), 2, 0);
    cardGrid->addWidget(Edit44, 2, 1);
    cardGrid->addWidget(new QLabel(QStringLiteral("Posición X"), card), 3, 0);
    cardGrid->addWidget(Edit45, 3, 1);
    cardGrid->addWidget(new QLabel(QStringLiteral("Tamaño en mm, posición en pixels..."), card), 4, 0, 1, 2);
    cardGrid->addWidget(Button4, 5, 0);
    cardGrid->addWidget(new QLabel(QStringLiteral("Seleccionada:"), card), 6, 0);
    cardGrid->addWidget(Label19, 7, 0, 1, 2);
    right->addWidget(card);
    right->addWidget(new QLabel(QStringLiteral("Escanee una QSL y cárguela para realizar ajustes"), this));
    auto* note = new QLabel(
        QStringLiteral(
            "Los ajustes se realizan en pixels... Haga los ajustes necesarios y realice alguna impresión "
            "de prueba..."),
        this);
    note->setWordWrap(true);
    right->addWidget(note);

    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Guardar"), this);
    Button2 = new QPushButton(QStringLiteral("Importar"), this);
    Button5 = new QPushButton(QStringLiteral("Vista Previa"), this);
    Button6 = new QPushButton(QStringLiteral("Imprimir"), this);
    Button3 = new QPushButton(QStringLiteral("Cerrar"), this);
    for (QPushButton* b : {Button1, Button2, Button5, Button6, Button3})
        buttons->addWidget(b);
    right->addLayout(buttons);
    right->addStretch(1);
    scroll->setWidget(body_);
    resize(body_->sizeHint());

    printerSetupHook = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    connect(CheckBox18, &QCheckBox::clicked, this, [this] { CheckBox18Click(); });
    for (QComboBox* c : {ComboBox1, ComboBox2, ComboBox3})
        connect(c, &QComboBox::currentIndexChanged, this, &TForm44::designChanged);
    connect(CheckBox13, &QCheckBox::toggled, this, &TForm44::designChanged);
}

TForm44::~TForm44() {
    if (Form44 == this) Form44 = nullptr;
}

QLineEdit* TForm44::numberBox(const QString& fallback, bool digitsOnly) {
    auto* box = new QLineEdit(fallback, this);
    box->setMaximumWidth(60);
    // The arrow keys may take a position above or left of the card, so a minus stays.
    if (digitsOnly)
        box->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,6}")), box));
    defaults_.insert(box, fallback);
    box->installEventFilter(this);
    connect(box, &QLineEdit::textChanged, this, [this] {
        if (!loading_) emit designChanged();
    });
    connect(box, &QLineEdit::editingFinished, this, [this, box, fallback, digitsOnly] {
        bool ok = false;
        box->text().trimmed().toInt(&ok);
        // An empty box gets its default back; the card offsets take any text but keep
        // only whole numbers.
        if (box->text().isEmpty() || (!digitsOnly && !ok)) box->setText(fallback);
    });
    return box;
}

bool TForm44::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::KeyPress && defaults_.contains(box)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            bool ok = false;
            const int v = box->text().trimmed().toInt(&ok);
            if (ok || box->text().trimmed().isEmpty())
                box->setText(QString::number(v + (key == Qt::Key_Up ? 1 : -1)));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

zel::QslLayout TForm44::layout() const {
    zel::QslLayout l;
    for (int e = 0; e < zel::kQslElementCount; ++e)
        l.places[e] = {topBoxes[e]->text(), leftBoxes[e]->text(), showBoxes[e]->isChecked()};
    l.checker = {Edit25->text(), Edit34->text(), CheckBox14->isChecked()};
    l.cardPath = cardPath_;
    l.sizeMiIndicativo = Edit28->text();
    l.sizePara = Edit26->text();
    l.sizeRest = Edit29->text();
    l.fontIndex = ComboBox1->currentIndex();
    l.bold = CheckBox13->isChecked();
    l.note1Text = Edit46->text();
    l.note1Width = Edit30->text();
    l.note1Size = Edit31->text();
    l.note2Text = Edit47->text();
    l.note2Width = Edit32->text();
    l.note2Size = Edit33->text();
    l.customText = {Edit35->text(), Edit40->text(), Edit41->text()};
    l.offsetY = Edit44->text();
    l.offsetX = Edit45->text();
    l.cardSize = ComboBox2->currentIndex();
    l.colorIndex = ComboBox3->currentIndex();
    l.eqsl = CheckBox18->isChecked();
    QList<int> windows{x(), y(), 0, 0};
    if (Form45) windows[2] = Form45->x(), windows[3] = Form45->y();
    l.windows = windows;
    return l;
}

void TForm44::setLayout(const zel::QslLayout& l) {
    loading_ = true;
    for (int e = 0; e < zel::kQslElementCount; ++e) {
        topBoxes[e]->setText(l.places[e].top);
        leftBoxes[e]->setText(l.places[e].left);
        showBoxes[e]->setChecked(l.places[e].shown);
    }
    Edit25->setText(l.checker.top);
    Edit34->setText(l.checker.left);
    CheckBox14->setChecked(l.checker.shown);
    cardPath_ = l.cardPath;
    Label19->setText(l.cardPath);
    Edit28->setText(l.sizeMiIndicativo);
    Edit26->setText(l.sizePara);
    Edit29->setText(l.sizeRest);
    ComboBox1->setCurrentIndex(l.fontIndex);
    CheckBox13->setChecked(l.bold);
    Edit46->setText(l.note1Text);
    Edit30->setText(l.note1Width);
    Edit31->setText(l.note1Size);
    Edit47->setText(l.note2Text);
    Edit32->setText(l.note2Width);
    Edit33->setText(l.note2Size);
    Edit35->setText(l.customText.value(0));
    Edit40->setText(l.customText.value(1));
    Edit41->setText(l.customText.value(2));
    Edit44->setText(l.offsetY);
    Edit45->setText(l.offsetX);
    ComboBox2->setCurrentIndex(l.cardSize);
    ComboBox3->setCurrentIndex(l.colorIndex);
    CheckBox18->setChecked(l.eqsl);
    applyEqslMode();
    loading_ = false;
    emit designChanged();
}

QString TForm44::layoutPath() const {
    return ctx_.paths->homeFile(QLatin1String(zel::kQslLayoutFileName));
}

bool TForm44::writeLayout(zel::QslWriter writer, bool closing) {
    QString error;
    const QString path = layoutPath();
    const QStringList lines = zel::encodeQslLayout(layout(), writer, closing);
    const bool ok = zel::text::writeLines(path, lines, &error);
    // The program writes the design on its own: a failure is shown, kept, retried and asked
    // about at close like the log's.
    if (zel::SaveStatus* status = main_ ? main_->saveStatus() : nullptr) {
        status->recordFileOutcome(path, zel::SavedFile::ProgramFile, ok, error,
                                  [path, lines, left = ok ? QByteArray() : zel::fileState(path)](QString* e) {
                                      return zel::replacedSinceFailure(path, left) ||
                                             zel::text::writeLines(path, lines, e);
                                  });
        return ok;
    }
    if (ok) return true;
    ctx_.prompter->message(
        QStringLiteral("No se pudo guardar el diseño de la QSL \"%1\": %2").arg(layoutPath(), error),
        zel::Prompter::Kind::Error);
    return false;
}

void TForm44::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Restoring the window from the task bar shows it again (a spontaneous show): the
    // design being edited stays, only a new opening reads the file.
    if (!event->spontaneous()) FormShow();
}

void TForm44::FormShow() {
    // A design not yet saved starts from the defaults.
    const zel::text::ReadResult read = zel::text::readLines(layoutPath());
    bool placed = false;
    if (read.ok) {
        const zel::QslLayoutRead decoded = zel::decodeQslLayout(read.lines);
        setLayout(decoded.layout);
        if (decoded.layout.windows) {
            const QList<int>& w = *decoded.layout.windows;
            zel::moveFrameOnScreen(this, QPoint(w[0], w[1]));
            if (Form45) zel::moveFrameOnScreen(Form45, QPoint(w[2], w[3]));
            placed = true;
        }
    }
    fitToScreen();
    if (!placed) placeSideBySide();
    showPreview();
    // Places kept from a larger screen, or windows larger than this one: both stay in sight.
    zel::keepInsideScreen(this);
    if (Form45) zel::keepInsideScreen(Form45);
}

void TForm44::fitToScreen() {
    QSize wanted = body_->sizeHint();
    const QSize room = zel::clientRoom(this);
    // A scroll bar for one direction takes room from the other.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (wanted.height() > room.height()) wanted.rwidth() += bar;
    if (wanted.width() > room.width()) wanted.rheight() += bar;
    resize(wanted.boundedTo(room));
}

void TForm44::placeSideBySide() {
    // Both windows stay on top: with no places kept yet, the preview would open under the
    // designer.
    if (!Form45 || !screen()) return;
    // Before they are first shown their frames are not known yet: room is kept for them.
    const auto places = zel::sideBySide(screen()->availableGeometry().adjusted(0, 0, -16, -32),
                                        frameGeometry(), Form45->frameGeometry().size());
    if (!places) return;
    // The frames go there, title bars included, whatever the window manager does with a
    // window it has not framed yet.
    zel::moveFrameOnScreen(this, places->first);
    zel::moveFrameOnScreen(Form45, places->second);
}

void TForm44::showPreview() {
    if (!Form45) return;
    Form45->FormShow();
    zel::showOrBringBack(Form45);
    // Both stay on top: the preview belongs to the designer and is kept over it, or its
    // buttons would be covered by the designer mapped after it.
    zel::keepAbove(Form45, this);
}

void TForm44::applyEqslMode() {
    const bool on = CheckBox18->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(ComboBox2), static_cast<QWidget*>(Edit44), static_cast<QWidget*>(Edit45),
          static_cast<QWidget*>(Button5), static_cast<QWidget*>(Button4), static_cast<QWidget*>(Button6)})
        w->setEnabled(!on);
}

void TForm44::CheckBox18Click() {
    applyEqslMode();
    emit designChanged();
    showPreview();
}

void TForm44::Button1Click() {
    writeLayout(zel::QslWriter::Guardar, false);
    const QString path = zel::chooseSaveTarget(*ctx_.prompter, QStringLiteral("Guardar diseño de QSL"),
                                               kLayoutFilter, QStringLiteral("prt"), kOverwrite);
    if (path.isEmpty()) return;
    QString error;
    if (!zel::text::writeLines(path, zel::encodeQslLayout(layout(), zel::QslWriter::Guardar, false), &error))
        ctx_.prompter->message(
            QStringLiteral("No se pudo guardar el diseño de la QSL \"%1\": %2").arg(path, error),
            zel::Prompter::Kind::Error);
}

void TForm44::Button2Click() {
    if (Form45) Form45->hide();
    const QString path = ctx_.prompter->openFileName(QStringLiteral("Importar diseño de QSL"), kLayoutFilter);
    if (!path.isEmpty()) {
        const zel::text::ReadResult read = zel::text::readLines(path);
        if (!read.ok) {
            ctx_.prompter->message(read.error, zel::Prompter::Kind::Warning);
        } else {
            // A copy brings the design only: eQSL mode and the window places stay.
            const zel::QslLayoutRead decoded = zel::decodeQslLayout(read.lines, false);
            if (!decoded.defaulted.isEmpty()) {
                // Not a design (a picture, a text, a damaged copy): taken in, it would
                // be written over the design at the next close.
                ctx_.prompter->message(
                    QStringLiteral("El archivo \"%1\" no es un diseño de QSL (línea %2 no válida). "
                                   "No se ha cambiado nada.")
                        .arg(QFileInfo(path).fileName())
                        .arg(decoded.defaulted.first()),
                    zel::Prompter::Kind::Warning);
            } else {
                zel::QslLayout l = decoded.layout;
                l.eqsl = CheckBox18->isChecked();
                setLayout(l);
            }
        }
    }
    showPreview();
}

void TForm44::Button3Click() {
    writeLayout(zel::QslWriter::Cerrar, false);
    close();
}

void TForm44::Button4Click() {
    const QString path = ctx_.prompter->openFileName(
        QStringLiteral("Seleccionar QSL"),
        QStringLiteral("Imágenes (*.jpg *.jpeg *.png *.bmp)|*.jpg;*.jpeg;*.png;*.bmp"));
    if (path.isEmpty()) return;
    if (const QString problem = zel::qslCardPathProblem(path); !problem.isEmpty()) {
        ctx_.prompter->message(problem, zel::Prompter::Kind::Warning);
        return;
    }
    cardPath_ = path;
    writeLayout(zel::QslWriter::Seleccionar, false);
    Label19->setText(path);
    emit designChanged();
    showPreview();
}

void TForm44::Button5Click() {
    showPreview();
}

void TForm44::Button6Click() {
    ctx_.prompter->message(
        QStringLiteral("Recuerda seleccionar el tamaño del papel 10x15 (para ambos tamaños) y "
                       "orientación horizontal en tu impresora..."));
    if (Form45) Form45->setScanShown(false);
    writeLayout(zel::QslWriter::Imprimir, false);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("QSL"));
    if (printerSetupHook && printerSetupHook(printer) && Form45) {
        if (!zel::printQslCard(printer, Form45->scene(), printer.resolution()))
            ctx_.prompter->message(QStringLiteral("No se pudo imprimir la QSL."), zel::Prompter::Kind::Error);
    }
    if (Form45) Form45->setScanShown(true);
}

void TForm44::Button7Click() {
    if (!Form52) new TForm52(this);
    // The designer stays on top of the other windows: its help belongs to it, so it opens
    // over the designer and not under it.
    if (Form52->parentWidget() != this) Form52->setParent(this, Form52->windowFlags());
    Form52->open();
}

bool TForm44::FormCloseQuery() {
    writeLayout(zel::QslWriter::Cerrar, true);
    if (Form45) Form45->hide();
    return true;
}

void TForm44::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    event->accept();
}

void TForm44::reject() {
    close();
}
