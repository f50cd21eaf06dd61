/*
 * Control panel of the promotion display: seven rows, each a button, a caption field and a phrase
 * field, plus buttons to save, open, show help and fold or unfold the panel. A row button expands
 * its phrase's tags with values from the open log, the entry panel and the alphabet setting of the
 * main window, and shows the result in Form7's label. Files load into the fields as seven phrases
 * and then seven captions, the order fieldLines writes back. Button captions change only from a
 * complete file or when the panel is folded with Aplicar.
 */
#include "radio/promotion/promotion_panel.h"

#include "logbook/main_window.h"
#include "platform/gui/field_rules.h"
#include "radio/promotion/promotion_display.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Set by the constructor and cleared by the destructor only while it still points at this panel.
TForm8* Form8 = nullptr;

namespace {
const QStringList& designCaptions() {
    static const QStringList c = {"CQ",         "Responder",  "Nombre",    "Despedida",
                                  "Personal 1", "Personal 2", "Personal 3"};
    return c;
}

const QStringList& designTexts() {
    static const QStringList t = {
        QStringLiteral(
            "CQ CQ DE <MYCALL> DESDE EL COLEGIO PÚBLICO SAN ISIDRO DE VILLANUEVA, CQ CQ DE <MYCALL> "
            "¿QRZ?"),
        QStringLiteral("<CALL> DE <MYCALL> TE RECIBO 5-9 DESDE VILLANUEVA. ¿QSL?"),
        QStringLiteral("<CALL> DE <MYCALL> MI NOMBRE ES <OPERADOR>, <NOMBRE> Y TENGO 12 AÑOS. ¿QSL?"),
        QStringLiteral("MUCHAS GRACIAS POR TU CONTACTO, 7-3 <CALL> DE <MYCALL>"),
        QStringLiteral("<SUINDI> DE <MIINDI> GRACIAS AMIGO POR TU CONTACTO. 7-3"),
        QStringLiteral("<CALL> DE <MYCALL>"),
        QStringLiteral("<CALL> DE <MYCALL>"),
    };
    return t;
}

const QString kFilter = QStringLiteral("Ficheros de Promoción de la Radio (*.zpr)|*.zpr");
} // namespace

TForm8::TForm8(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), ctx_(ctx), main_(main) {
    Form8 = this;
    setWindowTitle(QStringLiteral("Panel de Control de Promoción de la Radio"));

    // Rows start 58 pixels down, 30 apart; with seven rows the bottom buttons sit at 58 + 210 + 6
    // = 274 and the panel is 310 high.
    constexpr int rowHeight = 30, headerHeight = 30, top = headerHeight + 28, buttonX = 8, captionX = 140,
                  textX = 270;
    auto* title = new QLabel(QStringLiteral("Macros Demostraciones"), this);
    title->setGeometry(buttonX, headerHeight + 6, 120, 18);
    QFont small = title->font();
    small.setPointSize(7);
    title->setFont(small);
    // A title bar 135 pixels wide shows a few letters of the window's name: the folded panel
    // says what it is in its own first lines.
    titleLabel = new QLabel(windowTitle(), this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setWordWrap(true);
    QFont bold = small;
    bold.setBold(true);
    titleLabel->setFont(bold);
    titleLabel->setGeometry(buttonX, 2, 120, headerHeight);
    auto* captionTitle = new QLabel(QStringLiteral("Texto Botón"), this);
    captionTitle->setGeometry(captionX, headerHeight + 6, 120, 18);
    auto* textTitle = new QLabel(QStringLiteral("Macro"), this);
    textTitle->setGeometry(textX, headerHeight + 6, 120, 18);

    // What is typed into a phrase field comes out in capitals.
    auto* upper = new zel::TypedTextValidator(0, true, this);
    for (int i = 0; i < zel::kPromotionRows; ++i) {
        const int y = top + i * rowHeight;
        auto* button = new QPushButton(designCaptions()[i], this);
        button->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        button->setGeometry(buttonX, y, 120, 26);
        // Caption fields are Edit8..Edit14 and phrase fields Edit1..Edit7, matching their places
        // in the file, where the captions follow the seven phrases.
        auto* caption = new QLineEdit(QStringLiteral("Edit%1").arg(i + 8), this);
        caption->setObjectName(QStringLiteral("Edit%1").arg(i + 8));
        caption->setGeometry(captionX, y + 2, 122, 22);
        auto* text = new QLineEdit(designTexts()[i], this);
        text->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        text->setGeometry(textX, y + 2, 462, 22);
        text->setValidator(upper);
        rowButtons << button;
        captionFields << caption;
        textFields << text;
        // Rows are passed 1-based to rowButtonClick.
        connect(button, &QPushButton::clicked, this, [this, i] { rowButtonClick(i + 1); });
    }
    const int bottom = top + zel::kPromotionRows * rowHeight + 6;
    Button11 = new QPushButton(QStringLiteral("Config."), this);
    Button11->setGeometry(buttonX, bottom, 120, 26);
    Button10 = new QPushButton(QStringLiteral("Ayuda"), this);
    Button10->setGeometry(captionX, bottom, 122, 26);
    Button9 = new QPushButton(QStringLiteral("Abrir"), this);
    Button9->setGeometry(textX, bottom, 120, 26);
    Button8 = new QPushButton(QStringLiteral("Guardar"), this);
    Button8->setGeometry(textX + 130, bottom, 120, 26);
    setFixedHeight(bottom + 36);

    connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
    connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
    connect(Button11, &QPushButton::clicked, this, [this] { Button11Click(); });

    FormCreate();
}

TForm8::~TForm8() {
    if (Form8 == this) Form8 = nullptr;
}

void TForm8::FormCreate() {
    // The panel starts folded.
    setFixedWidth(kCollapsedWidth);
    const QString path =
        ctx_.paths ? ctx_.paths->dataFile(QLatin1String(zel::kDefaultPromotionFile)) : QString();
    QString error;
    // A missing or unreadable default file only logs a warning; the fields keep what the
    // constructor put in them.
    if (!path.isEmpty() && !loadPromotionFile(path, &error))
        qWarning("Promotion file %s not read: %s", qPrintable(path), qPrintable(error));
}

zel::PromotionValues TForm8::currentValues() const {
    zel::PromotionValues v;
    // With no main window, empty values and the ICAO alphabet are returned.
    if (!main_) return v;
    const zel::LogSession& session = main_->logbook().session();
    // The own call comes only from an open log.
    if (session.isOpen()) v.myCall = session.stationCall();
    v.call = main_->entryPanel().callsign();
    v.operador = main_->entryPanel().operatorName();
    // ICAO only when the checkbox exists and is checked; otherwise the colloquial words.
    v.alphabet = (main_->UsarICAO1 && main_->UsarICAO1->isChecked()) ? zel::PhoneticAlphabet::Icao
                                                                     : zel::PhoneticAlphabet::Colloquial;
    return v;
}

void TForm8::rowButtonClick(int row) {
    // Rows out of range and a missing display window are ignored.
    if (row < 1 || row > zel::kPromotionRows || !Form7) return;
    Form7->Label1->setText(zel::ExpandPromoMacro(textFields[row - 1]->text(), currentValues()));
}

// Phrases 1-7 and then captions 1-7, the layout readPromotionFile returns.
QStringList TForm8::fieldLines() const {
    QStringList lines;
    for (const QLineEdit* e : textFields)
        lines << e->text();
    for (const QLineEdit* e : captionFields)
        lines << e->text();
    return lines;
}

bool TForm8::loadPromotionFile(const QString& path, QString* error) {
    const zel::PromotionFileRead read = zel::readPromotionFile(path);
    if (!read.ok) {
        if (error) *error = read.error;
        return false;
    }
    // Lines fill the phrases first, then the captions; a short file fills only as many fields as
    // it has lines. Example: nine lines set all phrases and captions 1 and 2, and the buttons keep
    // their captions.
    for (int i = 0; i < read.lines.size(); ++i)
        (i < zel::kPromotionRows ? textFields[i] : captionFields[i - zel::kPromotionRows])
            ->setText(read.lines[i]);
    if (read.complete()) setCaptionsFromFields();
    return true;
}

void TForm8::setCaptionsFromFields() {
    for (int i = 0; i < zel::kPromotionRows; ++i)
        rowButtons[i]->setText(captionFields[i]->text());
}

void TForm8::Button8Click() {
    const QString path = ctx_.prompter->saveFileName(QStringLiteral("Guardar Promoción Radio"), kFilter);
    if (path.isEmpty()) return;
    // Adds .zpr unless the name already ends with it, in any case.
    const QString target = path.endsWith(QLatin1String(".zpr"), Qt::CaseInsensitive) ? path : path + ".zpr";
    QString error;
    if (!zel::writePromotionFile(target, fieldLines(), &error))
        ctx_.prompter->message(
            QStringLiteral("No se pudo guardar la promoción en \"%1\": %2").arg(target, error),
            zel::Prompter::Kind::Warning);
}

void TForm8::Button9Click() {
    const QString path = ctx_.prompter->openFileName(QStringLiteral("Abrir Promoción Radio"), kFilter);
    if (path.isEmpty()) return;
    QString error;
    // An unreadable file leaves every field as it was and the user is warned.
    if (!loadPromotionFile(path, &error))
        ctx_.prompter->message(QStringLiteral("No se pudo leer la promoción \"%1\": %2").arg(path, error),
                               zel::Prompter::Kind::Warning);
}

void TForm8::Button10Click() {
    ctx_.prompter->message(
        QStringList({
                        QStringLiteral("INFORMACIÓN DE MACROS DE PROMOCIÓN:"),
                        QStringLiteral("Cuando se pone una palabra en el macro entre < y >"),
                        QStringLiteral("se cambia por cierta información:"),
                        QStringLiteral("<MYCALL> Indicativo usado en la actividad (Deletreado)"),
                        QStringLiteral("<CALL> Indicativo del corresponsal (Deletreado)"),
                        QStringLiteral("<NOMBRE> Nombre del operador actual (Deletreado)"),
                        QStringLiteral("<OPERADOR> Nombre del operador actual"),
                        QStringLiteral("<MIINDI> Indicativo usado en la actividad"),
                        QStringLiteral("<SUINDI> Indicativo del corresponsal"),
                    })
            .join(QLatin1Char('\n')),
        zel::Prompter::Kind::Information);
}

void TForm8::Button11Click() {
    // The width tells the state: when folded, this unfolds and turns the button into Aplicar; when
    // unfolded, it folds back and copies the captions onto the row buttons.
    if (width() == kCollapsedWidth) {
        setFixedWidth(kExpandedWidth);
        Button11->setText(QStringLiteral("Aplicar"));
    } else {
        setFixedWidth(kCollapsedWidth);
        Button11->setText(QStringLiteral("Config."));
        setCaptionsFromFields();
    }
}
