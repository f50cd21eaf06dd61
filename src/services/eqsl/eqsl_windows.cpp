#include "services/eqsl/eqsl_windows.h"

#include "logbook/log_columns.h"
#include "logbook/main_window.h"
#include "logbook/qso_editor.h"
#include "platform/app_context.h"
#include "platform/atomic_file.h"
#include "platform/gui/window_positions.h"
#include "platform/settings_keys.h"
#include "platform/settings_store.h"
#include "services/callbook/callbook_windows.h"
#include "services/eqsl/eqsl_service.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TForm25* Form25 = nullptr;
TForm26* Form26 = nullptr;
TForm27* Form27 = nullptr;

// ---------------------------------------------------------------------------------------
// TForm25

TForm25::TForm25(zel::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    Form25 = this;
    setObjectName(QStringLiteral("Form25"));
    setWindowTitle(QStringLiteral("Acceso a eQSL"));
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Edit2->setEchoMode(QLineEdit::Password);
    Edit2->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    Edit3 = new QLineEdit(this);
    // The default comment reads whole.
    Edit3->setMinimumWidth(Edit3->fontMetrics().horizontalAdvance(zel::kEqslDefaultComment) +
                           Edit3->fontMetrics().averageCharWidth() * 4);
    SpeedButton2 = new QPushButton(QStringLiteral("&Guardar"), this);
    SpeedButton1 = new QPushButton(QStringLiteral("&Cerrar"), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Indicativo de Acceso"), Edit1);
    form->addRow(QStringLiteral("Contraseña"), Edit2);
    form->addRow(QStringLiteral("Comentario por defecto en eQSL"), Edit3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(SpeedButton1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(buttons);
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    modalRunner = [](TForm25& d) { d.exec(); };
    FormCreate();
}

TForm25::~TForm25() {
    if (Form25 == this) Form25 = nullptr;
}

void TForm25::openModal() {
    if (modalRunner) modalRunner(*this);
}

void TForm25::FormCreate() {
    zel::SettingsStore* s = ctx_.settings;
    Edit2->setText(s ? s->read(zel::keys::keQSLPass) : QString());
    Edit1->setText(s ? s->read(zel::keys::keQSLUser) : QString());
    const QString comment = s ? s->read(zel::keys::keQSLComment) : QString();
    Edit3->setText(comment.isEmpty() ? zel::kEqslDefaultComment : comment);
}

void TForm25::SpeedButton2Click() {
    if (zel::SettingsStore* s = ctx_.settings) {
        s->write(zel::keys::keQSLUser, Edit1->text());
        s->write(zel::keys::keQSLPass, Edit2->text());
        s->write(zel::keys::keQSLComment, Edit3->text());
    }
    if (Form26) Form26->Label2->setText(Edit1->text());
    if (Form42) {
        Form42->Edit7->setText(Edit1->text());
        Form42->Edit8->setText(Edit2->text());
        Form42->Edit10->setText(Edit3->text());
    }
    accept();
}

void TForm25::SpeedButton1Click() {
    // What was typed stays in the fields, and so in use, until the program ends.
    reject();
}

zel::EqslAccount TForm25::account() const {
    return {Edit1->text(), Edit2->text()};
}

// ---------------------------------------------------------------------------------------
// TForm27

TForm27::TForm27(zel::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    Form27 = this;
    setObjectName(QStringLiteral("Form27"));
    setWindowTitle(QStringLiteral("Ver eQSL"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint);
    WebBrowser1 = new QLabel(this);
    WebBrowser1->setMinimumSize(571, 377);
    WebBrowser1->setAlignment(Qt::AlignCenter);
    WebBrowser1->setContextMenuPolicy(Qt::ActionsContextMenu);
    GuardarImagen1 = new QAction(QStringLiteral("Guardar imagen como..."), WebBrowser1);
    WebBrowser1->addAction(GuardarImagen1);
    SpeedButton1 = new QPushButton(QStringLiteral("&Cerrar"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Descarga: Botón derecho + Guardar imagen como..."), this));
    bottom->addStretch();
    bottom->addWidget(SpeedButton1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(WebBrowser1, 1);
    outer->addLayout(bottom);
    connect(GuardarImagen1, &QAction::triggered, this, [this] { GuardarImagenClick(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    modalRunner = [](TForm27& d) { d.exec(); };
}

TForm27::~TForm27() {
    if (Form27 == this) Form27 = nullptr;
}

void TForm27::openModal() {
    if (modalRunner) modalRunner(*this);
}

bool TForm27::setPicture(const QByteArray& bytes, const QString& name) {
    QImage image;
    if (!image.loadFromData(bytes)) return false;
    bytes_ = bytes;
    name_ = name;
    WebBrowser1->setPixmap(QPixmap::fromImage(image));
    return true;
}

void TForm27::GuardarImagenClick() {
    if (bytes_.isEmpty() || !ctx_.prompter) return;
    const QString ext = name_.section(QLatin1Char('.'), -1).toLower();
    const QString filter = ext == QLatin1String("png") ? QStringLiteral("Imagen PNG (*.png)|*.png")
                                                       : QStringLiteral("Imagen JPG (*.jpg)|*.jpg");
    const QString path = ctx_.prompter->saveFileName(QStringLiteral("Guardar imagen como..."), filter, name_);
    if (path.isEmpty()) return;
    QString error;
    if (!zel::saveAtomically(path, bytes_, &error))
        ctx_.prompter->message(QStringLiteral("No se ha podido guardar la imagen: ") + error,
                               zel::Prompter::Kind::Error);
}

void TForm27::SpeedButton1Click() {
    accept();
}

// ---------------------------------------------------------------------------------------
// MailboxGrid

class MailboxGrid::Model : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;
    static constexpr int kColumns = 6;

    void setRows(QList<zel::MailboxRow> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        // A list emptied keeps its capacity; a new one lets the memory go.
        if (rows_.isEmpty()) rows_ = QList<zel::MailboxRow>();
        endResetModel();
    }
    const QList<zel::MailboxRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows_.size()) + 1;
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_.size()) return {};
        return rows_[index.row()].value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const QStringList titles = {QStringLiteral("Distintivo"),  QStringLiteral("Fecha/Hora"),
                                           QStringLiteral("Banda"),       QStringLiteral("Modo"),
                                           QStringLiteral("RST Rc./En."), QStringLiteral("Comentarios")};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return titles.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

  private:
    QList<zel::MailboxRow> rows_;
};

MailboxGrid::MailboxGrid(QWidget* parent) : QTableView(parent), model_(new Model(this)) {
    setModel(model_);
}

void MailboxGrid::setRows(QList<zel::MailboxRow> rows) {
    model_->setRows(std::move(rows));
}

const QList<zel::MailboxRow>& MailboxGrid::rows() const {
    return model_->rows();
}

int MailboxGrid::rowCount() const {
    return model_->rowCount();
}

QString MailboxGrid::text(int row, int column) const {
    return model_->data(model_->index(row, column), Qt::DisplayRole).toString();
}

int MailboxGrid::currentRow() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void MailboxGrid::setCurrentCell(int row, int column) {
    setCurrentIndex(model_->index(row, column));
}

// ---------------------------------------------------------------------------------------
// TForm26

namespace {

// The eQSL boxes carry the service in their title, so a reader knows who answered.
const QString kEqslErrorTitle = QStringLiteral("ERROR eQSL");
const QString kEqslInfoTitle = QStringLiteral("INFO eQSL");

// Leaving a date picker, or Enter in it, reloads the mailbox.
class DateExit : public QObject {
  public:
    DateExit(TForm26* panel) : QObject(panel), panel_(panel) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) panel_->DateTimePicker1Exit();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                panel_->StringGrid1->setFocus();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    TForm26* panel_;
};
} // namespace

TForm26::TForm26(zel::AppContext& ctx, TForm1* main, zel::EqslService* service, QWidget* parent)
    : QDialog(parent), ctx_(ctx), main_(main), service_(service) {
    Form26 = this;
    setObjectName(QStringLiteral("Form26"));
    setWindowTitle(QStringLiteral("Panel de eQSL"));
    Label2 = new QLabel(QStringLiteral("---"), this);
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DateTimePicker1->setMinimumDate(QDate(2020, 1, 1));
    const QDate today = ctx.clock ? ctx.clock->nowLocal().date() : QDate::currentDate();
    DateTimePicker1->setDate(QDate(today.year() - 1, 1, 1));
    DateTimePicker2 = new QDateEdit(this);
    DateTimePicker2->setCalendarPopup(true);
    DateTimePicker2->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DateTimePicker2->setDateRange(QDate(2000, 12, 30), QDate(2100, 12, 30));
    DateTimePicker2->setDate(QDate(2040, 12, 31));
    ComboBox2 = new QComboBox(this);
    ComboBox2->addItems({QStringLiteral("Entrada"), QStringLiteral("Salida"), QStringLiteral("Confirmadas")});
    Button1 = new QPushButton(QStringLiteral("Marcar Todas las Recibidas"), this);
    Button1->setToolTip(QStringLiteral("Comprueba y marca todas las confirmadas...."));
    Button1->setEnabled(false);
    Label14 = new QLabel(this);
    Label14->setVisible(false);
    StringGrid1 = new MailboxGrid(this);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line per QSO: the date and time column is never narrower than what it shows.
    StringGrid1->setWordWrap(false);
    StringGrid1->verticalHeader()->setDefaultSectionSize(StringGrid1->fontMetrics().height() + 6);
    const int dateTime = StringGrid1->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00 00:00")) +
                         StringGrid1->fontMetrics().averageCharWidth() * 2;
    const int widths[6] = {78, std::max(106, dateTime), 62, 56, 81, 393};
    for (int c = 0; c < 6; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    PopupMenu1 = new QMenu(this);
    DescargarTarjeta1 = PopupMenu1->addAction(QStringLiteral("&Descargar Tarjeta"));
    MarcarRecibida1 = PopupMenu1->addAction(QStringLiteral("Marcar Recibida"));
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (shownMailbox() == zel::EqslMailbox::Confirmadas)
            PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(p));
    });

    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Logueado como: "), this));
    head->addWidget(Label2);
    head->addStretch();
    auto* options = new QHBoxLayout;
    options->addWidget(new QLabel(QStringLiteral("Opciones del Buzón:"), this));
    options->addWidget(new QLabel(QStringLiteral("Desde"), this));
    options->addWidget(DateTimePicker1);
    options->addWidget(new QLabel(QStringLiteral("Hasta"), this));
    options->addWidget(DateTimePicker2);
    options->addWidget(new QLabel(QStringLiteral("Buzón"), this));
    options->addWidget(ComboBox2);
    options->addWidget(Button1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(head);
    outer->addWidget(new QLabel(QStringLiteral("Seleccione una opción para ver sus buzones..."), this));
    outer->addLayout(options);
    outer->addWidget(StringGrid1, 1);
    outer->addWidget(new QLabel(
        QStringLiteral("Puede descargar la QSL o marcar como confirmado con el botón derecho del ratón..."),
        this));
    outer->addWidget(new QLabel(QStringLiteral("Si la carga se prolonga, ajuste las fechas..."), this));
    outer->addWidget(Label14);
    resize(860, 480);

    auto* exit = new DateExit(this);
    DateTimePicker1->installEventFilter(exit);
    DateTimePicker2->installEventFilter(exit);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox2Change(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(MarcarRecibida1, &QAction::triggered, this, [this] { MarcarRecibida1Click(); });
    connect(DescargarTarjeta1, &QAction::triggered, this, [this] { DescargarTarjeta1Click(); });
    connect(StringGrid1, &QAbstractItemView::doubleClicked, this, [this] { StringGrid1DblClick(); });

    if (service_) {
        connect(service_, &zel::EqslService::mailboxLoaded, this,
                [this](const QList<zel::MailboxRow>& rows, const QString& problem) {
                    mailboxLoaded(rows, problem);
                });
        connect(service_, &zel::EqslService::mailboxFailed, this,
                [this](const QString& text, bool closePanel) {
                    Label14->setVisible(false);
                    Button1->setEnabled(loaded_ == zel::EqslMailbox::Confirmadas);
                    if (!text.isEmpty() && ctx_.prompter)
                        ctx_.prompter->titledMessage(kEqslErrorTitle, text,
                                                     closePanel ? zel::Prompter::Kind::Error
                                                                : zel::Prompter::Kind::Warning);
                    if (closePanel) reject();
                });
        connect(service_, &zel::EqslService::cardFailed, this, [this](const QString& text, bool information) {
            Label14->setVisible(false);
            if (ctx_.prompter)
                ctx_.prompter->titledMessage(information ? kEqslInfoTitle : kEqslErrorTitle, text,
                                             information ? zel::Prompter::Kind::Information
                                                         : zel::Prompter::Kind::Error);
        });
        connect(service_, &zel::EqslService::cardReady, this,
                [this](const QByteArray& bytes, const QString& name) {
                    Label14->setVisible(false);
                    if (!Form27 || !Form27->setPicture(bytes, name)) {
                        if (ctx_.prompter)
                            ctx_.prompter->titledMessage(
                                kEqslErrorTitle,
                                QStringLiteral(
                                    "Error recibiendo desde eQSL, la tarjeta recibida no es una imagen."),
                                zel::Prompter::Kind::Error);
                        return;
                    }
                    Form27->openModal();
                });
        connect(service_, &zel::EqslService::busyChanged, this, [this](bool busy) {
            if (!Form43) return;
            Form43->setVisible(busy);
            if (busy) placeWaitWindow();
        });
    }
    modalRunner = [](TForm26& d) { d.exec(); };
}

TForm26::~TForm26() {
    if (Form26 == this) Form26 = nullptr;
}

void TForm26::openModal() {
    FormShow();
    if (modalRunner) modalRunner(*this);
}

void TForm26::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    placeWaitWindow();
}

void TForm26::placeWaitWindow() {
    // Over the panel, where the user looks while it loads (the first load starts before
    // the panel shows).
    if (!Form43 || !Form43->isVisible() || !isVisible()) return;
    Form43->move(geometry().center() - Form43->rect().center());
    zel::keepAbove(Form43, this);
}

void TForm26::done(int result) {
    // However the panel closes, a load still running ends with it, and the rows it showed
    // (the whole mailbox) are let go: the next opening loads them again.
    if (service_) service_->cancelRequests();
    limpiaimporta();
    QDialog::done(result);
}

void TForm26::mailboxLoaded(const QList<zel::MailboxRow>& rows, const QString& problem) {
    Label14->setVisible(false);
    loaded_ = requested_;
    fillTable(rows);
    Button1->setEnabled(loaded_ == zel::EqslMailbox::Confirmadas);
    if (!problem.isEmpty() && ctx_.prompter) ctx_.prompter->message(problem, zel::Prompter::Kind::Warning);
}

void TForm26::FormShow() {
    if (ComboBox2->currentIndex() != 0) {
        const QSignalBlocker block(ComboBox2);
        ComboBox2->setCurrentIndex(0);
    }
    descargaBuzon();
}

void TForm26::ComboBox2Change() {
    descargaBuzon();
}

void TForm26::DateTimePicker1Exit() {
    // Leaving a picker (or opening its calendar) reloads only a range the user changed.
    if (DateTimePicker1->date() != loadedFrom_ || DateTimePicker2->date() != loadedTo_) descargaBuzon();
}

zel::EqslMailbox TForm26::shownMailbox() const {
    return loaded_;
}

void TForm26::descargaBuzon() {
    Button1->setEnabled(false);
    const auto box = zel::EqslMailbox(ComboBox2->currentIndex());
    const zel::EqslAccount account = Form25 ? Form25->account() : zel::EqslAccount{};
    Label2->setText(account.user);
    if (account.user.isEmpty()) {
        if (Form25) Form25->openModal();
        return;
    }
    if (!service_) return;
    service_->cancelRequests();
    Label14->setText(box == zel::EqslMailbox::Salida ? QStringLiteral("Descargando OutBox...")
                                                     : QStringLiteral("Descargando Inbox..."));
    Label14->setVisible(true);
    // The table and its button follow the mailbox only once its rows arrived, so "mark all"
    // never reads the rows of another mailbox.
    requested_ = box;
    loadedFrom_ = DateTimePicker1->date();
    loadedTo_ = DateTimePicker2->date();
    service_->loadMailbox(box, account, loadedFrom_, loadedTo_);
}

void TForm26::limpiaimporta() {
    StringGrid1->clearRows();
}

void TForm26::fillTable(const QList<zel::MailboxRow>& rows) {
    // The table shares the rows as read (no copy of them is made).
    StringGrid1->setRows(rows);
}

const QList<zel::MailboxRow>& TForm26::tableRows() const {
    return StringGrid1->rows();
}

int TForm26::selectedTableRow() const {
    const int r = StringGrid1->currentRow();
    // The last row is always the empty one.
    return r >= 0 && r < StringGrid1->rowCount() - 1 ? r : -1;
}

void TForm26::afterMarks(const QList<int>& rows) {
    // The editor's QSO by its identity, not by the row it had when it opened.
    if (Form5 && rows.contains(Form5->editedRow())) Form5->rowChangedElsewhere();
    if (!main_) return;
    main_->dameconfirmados();
    // The marks are written at once rather than waiting for the next save of the log.
    main_->logbook().saveInBackground();
}

void TForm26::MarcarRecibida1Click() {
    const int r = selectedTableRow();
    if (r < 0 || !main_) return;
    const zel::MarkOutcome o = zel::markOneReceived(main_->logbook().grid(), tableRows().value(r));
    if (o.kind == zel::MarkOutcome::NotFound) {
        if (ctx_.prompter) ctx_.prompter->message(QStringLiteral("No se ha podido localizar el QSO..."));
        return;
    }
    if (o.kind == zel::MarkOutcome::Marked) {
        afterMarks({o.row});
        if (ctx_.prompter)
            ctx_.prompter->message(QStringLiteral("El QSO ha sido marcado como confirmado mediante eQSL..."));
    } else if (ctx_.prompter) {
        if (Form5 && Form5->editedRow() == o.row) Form5->rowChangedElsewhere();
        ctx_.prompter->message(QStringLiteral("El QSO ya estaba confirmado..."));
    }
}

void TForm26::Button1Click() {
    if (!main_ || shownMailbox() != zel::EqslMailbox::Confirmadas) return;
    const zel::MarkAllOutcome o = zel::markAllReceived(main_->logbook().grid(), tableRows());
    if (o.newlyMarked > 0) afterMarks(o.rows);
    if (ctx_.prompter)
        ctx_.prompter->message(
            QStringLiteral("Se han marcado %1 nuevos QSOs confirmados.").arg(o.newlyMarked));
}

void TForm26::cardRequested() {
    const int r = selectedTableRow();
    if (r < 0 || !service_ || !Form25) return;
    Label14->setText(QStringLiteral("Descargando eQSL..."));
    Label14->setVisible(true);
    service_->fetchCard(tableRows().value(r), Form25->account());
}

void TForm26::StringGrid1DblClick() {
    if (shownMailbox() == zel::EqslMailbox::Confirmadas) cardRequested();
}

void TForm26::DescargarTarjeta1Click() {
    cardRequested();
}
