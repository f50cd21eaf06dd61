/*
 * Shows the label print queue in a window: its rows in one grid, the number of rows per callsign
 * in another, and the settings a print run takes (sender callsign, comment, template, starting
 * position, outline, logo). Every change goes into queue_ first, and refreshGrids then redraws
 * both grids from it, so the grids hold no state of their own. A queue opened from a file is also
 * kept in copy_. While fromFile_ is set, the show-all button and the per-call double click read
 * from that copy instead of the log, and closing the window clears the flag. Preprocessing turns
 * the marked rows into groups_ and opens TForm29 application-modal.
 */
#include "printing/label_queue_window.h"

#include "entities/table_view_model.h"
#include "logbook/main_window.h"
#include "platform/atomic_file.h"
#include "platform/gui/window_showing.h"
#include "platform/save_target.h"
#include "printing/label_painter.h"
#include "printing/label_sheet_window.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Points at the live window. The constructor sets it, and the destructor clears it only while it
// still points at that same window.
TForm28* Form28 = nullptr;

namespace {

// Description and pattern joined by '|', passed to both the open and the save prompts for queue
// files.
const QString kQueueFilter = QStringLiteral("Cola de Impresión de Et. (*.cie)|*.cie");

QToolButton* toolButton(QWidget* parent, const QString& text, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// A table whose columns carry their headings.
class HeadedTableModel : public zel::TextTableModel {
  public:
    // The column count comes from the headings, so each column has exactly one heading.
    HeadedTableModel(const QStringList& headings, QObject* parent)
        : TextTableModel(int(headings.size()), parent), headings_(headings) {}
    // Only horizontal display text comes from the list; vertical headers, other roles and
    // out-of-range sections fall back to the base model.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < headings_.size())
            return headings_[section];
        return TextTableModel::headerData(section, orientation, role);
    }

  private:
    QStringList headings_;
};

} // namespace

// Stays on top of other windows and registers itself in Form28 before anything else runs. The
// constructor ends by giving the start-position box its template range and by showing the empty
// queue.
TForm28::TForm28(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint), ctx_(ctx), main_(main) {
    Form28 = this;
    setWindowTitle(QStringLiteral("Cola de Impresión de Etiquetas"));
    resize(900, 560);

    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    outer->addLayout(left, 3);

    auto* tools = new QHBoxLayout;
    SpeedButton1 =
        toolButton(this, QStringLiteral("Abrir"), QStringLiteral("Abrir fichero con cola de impresión"));
    SpeedButton2 =
        toolButton(this, QStringLiteral("Guardar"), QStringLiteral("Guardar fichero con cola de impresión"));
    SpeedButton3 =
        toolButton(this, QStringLiteral("Limpiar"), QStringLiteral("Limpiar la Cola de impresión"));
    SpeedButton4 = toolButton(this, QStringLiteral("Preprocesar Cola"),
                              QStringLiteral("Procesar la cola de impresión para ser impresa"));
    Button2 = new QPushButton(QStringLiteral("Mostrar Todos"), this);
    for (QWidget* w : {static_cast<QWidget*>(SpeedButton1), static_cast<QWidget*>(SpeedButton2),
                       static_cast<QWidget*>(SpeedButton3), static_cast<QWidget*>(SpeedButton4),
                       static_cast<QWidget*>(Button2)})
        tools->addWidget(w);
    tools->addStretch(1);
    left->addLayout(tools);

    const QStringList headings = {QStringLiteral("Impr."),   QStringLiteral("Para"), QStringLiteral("Vía"),
                                  QStringLiteral("Fecha"),   QStringLiteral("UTC"),  QStringLiteral("Banda"),
                                  QStringLiteral("Modo"),    QStringLiteral("RST"),  QStringLiteral("QSL"),
                                  QStringLiteral("Estación")};
    queueModel_ = new HeadedTableModel(headings, this);
    StringGrid1 = new QTableView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setModel(queueModel_);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->setToolTip(QStringLiteral("Doble click para imprimir o no..."));
    left->addWidget(StringGrid1, 1);

    auto* settings = new QGridLayout;
    left->addLayout(settings);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // Upper-cases the callsign as it is typed. textEdited fires only on user edits, so this
    // setText does not fire it again. The cursor is put back because setText leaves it at the end.
    connect(Edit2, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = Edit2->cursorPosition();
        Edit2->setText(t.toUpper());
        Edit2->setCursorPosition(pos);
    });
    Edit1 = new QLineEdit(QStringLiteral("Thank you for this QSO, 73!"), this);
    Edit1->setMaxLength(40);
    Edit1->setToolTip(QStringLiteral("40 caracteres máximo..."));
    ComboBox1 = new QComboBox(this);
    for (const zel::LabelTemplate& t : zel::labelTemplates())
        ComboBox1->addItem(t.caption);
    SpinEdit1 = new QSpinBox(this);
    // The maximum depends on the chosen template and is set in ComboBox1Change.
    SpinEdit1->setMinimum(1);
    CheckBox1 = new QCheckBox(QStringLiteral("Imprimir recuadro en la etiqueta"), this);
    settings->addWidget(new QLabel(QStringLiteral("Distintivo \"DE\""), this), 0, 0);
    settings->addWidget(Edit2, 0, 1);
    settings->addWidget(new QLabel(QStringLiteral("Comentario:"), this), 1, 0);
    settings->addWidget(Edit1, 1, 1);
    settings->addWidget(new QLabel(QStringLiteral("Modelo de Etiqueta"), this), 2, 0);
    settings->addWidget(ComboBox1, 2, 1);
    settings->addWidget(new QLabel(QStringLiteral("Imprimir en la etiqueta"), this), 3, 0);
    settings->addWidget(SpinEdit1, 3, 1, Qt::AlignLeft);
    settings->addWidget(CheckBox1, 4, 0, 1, 2);

    auto* right = new QVBoxLayout;
    outer->addLayout(right, 1);
    auto* group = new QGroupBox(QStringLiteral("Imprimir"), this);
    auto* groupLayout = new QVBoxLayout(group);
    RadioButton1 = new QRadioButton(QStringLiteral("Todos"), group);
    RadioButton2 = new QRadioButton(QStringLiteral("Manual"), group);
    RadioButton1->setChecked(true);
    groupLayout->addWidget(RadioButton1);
    groupLayout->addWidget(RadioButton2);
    right->addWidget(group);
    auto* logoRow = new QHBoxLayout;
    Image1 = new QLabel(this);
    // Scaled contents stretch any logo to this fixed frame for the preview; the printed size comes
    // from labelLogoSize.
    Image1->setFixedSize(40, 62);
    Image1->setScaledContents(true);
    Image1->setFrameShape(QFrame::Box);
    Button1 = new QPushButton(QStringLiteral("Logo"), this);
    logoRow->addWidget(new QLabel(QStringLiteral("Logotipo"), this));
    logoRow->addWidget(Image1);
    logoRow->addWidget(Button1);
    right->addLayout(logoRow);
    countsModel_ = new HeadedTableModel({QStringLiteral("Indicativo"), QStringLiteral("Contactos")}, this);
    StringGrid3 = new QTableView(this);
    StringGrid3->setObjectName(QStringLiteral("StringGrid3"));
    StringGrid3->setModel(countsModel_);
    StringGrid3->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid3->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid3->verticalHeader()->setVisible(false);
    // Gives both grids the same row height.
    StringGrid3->verticalHeader()->setDefaultSectionSize(StringGrid1->verticalHeader()->defaultSectionSize());
    StringGrid3->setColumnWidth(0, 85);
    StringGrid3->setColumnWidth(1, 70);
    right->addWidget(StringGrid3, 1);
    right->addWidget(new QLabel(QStringLiteral("Doble click para mostrar QSO's..."), this));

    connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    connect(StringGrid1, &QTableView::doubleClicked, this, [this] { StringGrid1DblClick(); });
    connect(StringGrid3, &QTableView::doubleClicked, this, [this] { StringGrid3DblClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });

    ComboBox1Change();
    refreshGrids();
}

TForm28::~TForm28() {
    if (Form28 == this) Form28 = nullptr;
}

// Clamps the index, so a combo with no current item (-1) maps to the first template. This relies
// on labelTemplates() holding at least one template.
const zel::LabelTemplate& TForm28::currentTemplate() const {
    const auto& list = zel::labelTemplates();
    return list.at(qBound(0, ComboBox1->currentIndex(), int(list.size()) - 1));
}

// Each template change resets the starting position to 1, so a value that was valid for the
// previous template never exceeds the new maxStart.
void TForm28::ComboBox1Change() {
    SpinEdit1->setMaximum(currentTemplate().maxStart);
    SpinEdit1->setValue(1);
}

void TForm28::refreshQueueGrid() {
    const zel::LabelQueue* q = &queue_;
    // The model reads each cell from queue_ through this pointer, with row and column swapped into
    // cell's column-first order.
    queueModel_->setSource(queue_.rowCount(), [q](int r, int c) { return q->cell(c, r); });
    const QList<int>& widths = zel::labelQueueWidths();
    // The file keeps the widths it always had; on screen a column is never narrower than
    // what it shows (a date in this font, say).
    for (int c = 0; c < widths.size(); ++c)
        StringGrid1->setColumnWidth(
            c, std::max(widths[c], static_cast<QAbstractItemView*>(StringGrid1)->sizeHintForColumn(c)));
}

void TForm28::refreshCounts() {
    // counts_ is a member, so the pointer the lambda captures stays valid. StringGrid3DblClick
    // reads callsigns from counts_ by the same row numbers.
    counts_ = queue_.countsPerCall();
    const QList<zel::CallCount>* counts = &counts_;
    countsModel_->setSource(int(counts_.size()), [counts](int r, int c) {
        const zel::CallCount& cc = counts->at(r);
        return c == 0 ? cc.call : QString::number(cc.count);
    });
}

// The counts are recomputed from queue_ on every refresh, so they always match the marks just set.
void TForm28::refreshGrids() {
    refreshQueueGrid();
    refreshCounts();
}

// Reads the logo from disk on each call. A null image clears the preview.
void TForm28::showLogo() {
    const QImage logo = zel::loadLabelLogo(*ctx_.paths);
    Image1->setPixmap(logo.isNull() ? QPixmap() : QPixmap::fromImage(logo));
}

void TForm28::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Restoring the window from the task bar shows it again (a spontaneous show): the
    // marks set by hand stay, only a new opening sets them all.
    if (!event->spontaneous()) FormShow();
}

void TForm28::FormShow() {
    queue_.setAllMarks(RadioButton1->isChecked());
    showLogo();
    refreshGrids();
}

void TForm28::RadioButton1Click() {
    queue_.setAllMarks(true);
    refreshGrids();
}

void TForm28::RadioButton2Click() {
    queue_.setAllMarks(false);
    refreshGrids();
}

// The row is -1 when no cell is current. The row is selected again after the refresh so the
// highlight stays on the toggled row.
void TForm28::StringGrid1DblClick() {
    const int r = StringGrid1->currentIndex().row();
    if (r < 0) return;
    queue_.toggleMark(r);
    refreshGrids();
    StringGrid1->selectRow(r);
}

// Loads into a temporary, so a failed load leaves queue_ and copy_ as they were. On success both
// take the file's rows, and fromFile_ makes the show-all and per-call views read copy_ instead of
// the log.
void TForm28::SpeedButton1Click() {
    const QString path =
        ctx_.prompter->openFileName(QStringLiteral("Abrir cola de impresión de etiquetas"), kQueueFilter);
    if (path.isEmpty()) return;
    zel::LabelQueue loaded;
    QString error;
    if (!loaded.load(path, &error)) {
        ctx_.prompter->message(error, zel::Prompter::Kind::Warning);
        return;
    }
    fromFile_ = true;
    queue_ = loaded;
    copy_ = loaded;
    refreshGrids();
}

// Saves queue_ as shown at this moment, marks included, rather than copy_.
void TForm28::SpeedButton2Click() {
    const QString path = zel::chooseSaveTarget(
        *ctx_.prompter, QStringLiteral("Guardar cola de impresión de etiquetas"), kQueueFilter,
        QStringLiteral("cie"), QStringLiteral("¿Sobreinscribir archivo?..."));
    if (path.isEmpty()) return;
    QString error;
    if (!queue_.save(path, &error))
        ctx_.prompter->message(
            QStringLiteral("No se pudo guardar la cola de impresión \"%1\": %2").arg(path, error),
            zel::Prompter::Kind::Error);
}

// Only a confirmed answer clears the queue. clearQueue leaves copy_ and fromFile_ untouched.
void TForm28::SpeedButton3Click() {
    if (!ctx_.prompter->destructiveQuestion(
            QStringLiteral("¿De verdad quieres borrar la cola de impresión?")))
        return;
    clearQueue();
}

void TForm28::clearQueue() {
    queue_.clear();
    refreshGrids();
}

// The template's QSOs per label are clamped to 1..7 inside groups. A new TForm29 is built only
// while Form29 is null, and it is made application-modal before it is shown, so the queue cannot
// change under it.
void TForm28::SpeedButton4Click() {
    groups_ = queue_.groups(currentTemplate().qsosPerLabel);
    if (!Form29) new TForm29(ctx_, main_);
    Form29->setWindowModality(Qt::ApplicationModal);
    zel::showOrBringBack(Form29);
}

// Any readable image is accepted despite the JPEG filter. It is stretched over a 40×64 white
// canvas, without keeping its proportions, and written as BMP to personal.bmp under the program
// folder's etiquetas/logos, the first place loadLabelLogo looks.
void TForm28::Button1Click() {
    const QString path = ctx_.prompter->openFileName(QStringLiteral("Logotipo"),
                                                     QStringLiteral("JPEG Image File (*.jpg)|*.jpg"));
    if (path.isEmpty()) return;
    const QImage jpeg(path);
    if (jpeg.isNull()) {
        ctx_.prompter->message(QStringLiteral("No se puede leer la imagen \"%1\".").arg(path),
                               zel::Prompter::Kind::Warning);
        return;
    }
    // The new picture replaces the old one whole: nothing of a larger old logo is left
    // around it.
    QImage canvas(zel::kLabelLogoWidth, zel::kLabelLogoHeight, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.drawImage(canvas.rect(), jpeg);
    }
    const QString dir = ctx_.paths->home() + QStringLiteral("/etiquetas/logos");
    QByteArray bmp;
    QBuffer buffer(&bmp);
    QString error;
    // Each step runs only if the one before it succeeded. The temporary directory is created
    // before the atomic save needs it.
    if (!QDir().mkpath(dir) || !buffer.open(QIODevice::WriteOnly) || !canvas.save(&buffer, "BMP") ||
        !zel::saveAtomically(dir + QStringLiteral("/personal.bmp"), bmp, &error)) {
        ctx_.prompter->message(QStringLiteral("No se pudo guardar el logotipo: %1").arg(error),
                               zel::Prompter::Kind::Error);
        return;
    }
    showLogo();
}

// A queue from a file is restored whole from copy_; otherwise the queue is rebuilt from the log,
// with the operator only on rows still asking for a QSL. Rows from copy_ keep the marks they had
// when the file was opened, while rows rebuilt from the log are marked "SI".
void TForm28::Button2Click() {
    if (fromFile_) {
        queue_ = copy_;
    } else {
        queue_.fillFromLog(main_->logbook().grid(), zel::QueueStation::OperatorIfPse);
    }
    refreshGrids();
}

// Narrows the queue to one callsign. Only the queue grid is refreshed, so the counts list keeps
// every callsign for picking another one.
void TForm28::StringGrid3DblClick() {
    const int r = StringGrid3->currentIndex().row();
    if (r < 0 || r >= counts_.size()) return;
    const QString call = counts_[r].call;
    if (fromFile_)
        queue_.fillFromCopy(copy_, call);
    else
        queue_.fillFromLog(main_->logbook().grid(), zel::QueueStation::OperatorIfPse, call);
    refreshQueueGrid();
}

// Closing always succeeds. It clears fromFile_, so after the next opening the show-all button
// reads the log again until another file is opened.
bool TForm28::FormCloseQuery() {
    fromFile_ = false;
    return true;
}

void TForm28::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// Accepts log rows 1 to rowCount minus 1, so the grid's last row can be queued too; row 0 cannot.
// The station column is left empty.
void TForm28::appendLogRow(int logRow) {
    const zel::LogGrid& grid = main_->logbook().grid();
    if (logRow < 1 || logRow >= grid.rowCount()) return;
    queue_.appendLogRow(grid.row(logRow));
    refreshGrids();
}

// Replaces the queue with every QSO row of the log, with the operator in the station column of
// each row.
void TForm28::fillFromWholeLog() {
    queue_.fillFromLog(main_->logbook().grid(), zel::QueueStation::Operator);
    refreshGrids();
}

// Routes Escape through close(), so closeEvent and FormCloseQuery run instead of QDialog's plain
// hide.
void TForm28::reject() {
    close();
}
