#include "logbook/main_window.h"
#include "logbook/save_status.h"
#include "logbook/save_status_wiring.h"

#include "contest/scoreboard_view.h"
#include "logbook/band_plan.h"
#include "logbook/editor_rules.h"
#include "logbook/frequency_units.h"
#include "logbook/log_files.h"
#include "logbook/log_grid_model.h"
#include "logbook/log_opening.h"
#include "logbook/log_statistics.h"
#include "platform/atomic_file.h"
#include "platform/gui/field_rules.h"
#include "platform/gui/grip_splitter.h"
#include "platform/gui/visual_style.h"
#include "platform/gui/window_positions.h"
#include "platform/settings_keys.h"
#include "platform/version.h"
#include "platform/window_placement.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSplitter>
#include <QSslSocket>
#include <QStatusBar>
#include <QStyleFactory>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include <curl/curl.h>

TForm1* Form1 = nullptr;

// The two routes the Enter key can take through the entry panel, drawn green for the
// active one and red for the other.
class GuideLines : public QWidget {
  public:
    explicit GuideLines(QWidget* parent) : QWidget(parent) { setFixedHeight(6); }
    bool direct = false; // Enter in the callsign field adds at once
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor green(0, 128, 0), red(255, 0, 0);
        const int w = width();
        p.setPen(QPen(direct ? red : green, 2));
        p.drawLine(0, 1, w * 2 / 3, 1);
        p.setPen(QPen(direct ? green : red, 2));
        p.drawLine(0, 4, w / 4, 4);
    }
};

namespace {
const QString kTrayTitle = QStringLiteral("RAZIdoruvo (conexiones)");

QPixmap builtInLogo() {
    QPixmap pm(160, 60);
    pm.fill(QColor(20, 60, 120));
    QPainter p(&pm);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(16);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("ZEL Ridevav"));
    return pm;
}

// The logo at most 160 x 60, kept whole on the label, and shown scaled down to the room the
// window leaves it: it shrinks with the window rather than running past its edge.
void fitLogo(QLabel* label) {
    const QPixmap logo = label->property("logo").value<QPixmap>();
    if (logo.isNull()) return;
    const QSize room = logo.size().boundedTo(QSize(qMax(1, label->width()), logo.height()));
    const QPixmap shown =
        room == logo.size() ? logo : logo.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (label->pixmap().size() != shown.size()) label->setPixmap(shown);
}

void showLogo(QLabel* label, const QPixmap& pm) {
    label->setProperty("logo", pm.scaled(160, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    fitLogo(label);
}

bool toInt(const QString& s, int* out) {
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    if (ok) *out = v;
    return ok;
}
} // namespace

TForm1::TForm1(zel::AppContext& ctx, QWidget* parent) : QMainWindow(parent), ctx_(ctx) {
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    resize(1180, 760);
    buildMenus();
    buildToolbar();
    buildCentral();
    buildStatusBar();
    saveStatus_ = zel::wireSaveStatus(*this);
    Timer1.setInterval(300);
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer2.setInterval(5000);
    Timer2.setSingleShot(true);
    connect(&Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    Timer3.setInterval(5000);
    Timer3.setSingleShot(true);
    connect(&Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
    Timer5.setInterval(5000);
    FormCreate();
}

TForm1::~TForm1() {
    // The views outlive the log they show while the window's children are torn down.
    StringGrid1->setModel(nullptr);
    logbook_.writer().flush();
    if (Form1 == this) Form1 = nullptr;
}

QString TForm1::leekey(const QString&, const QString& nombre) {
    return ctx_.settings ? ctx_.settings->read(nombre) : QString();
}

void TForm1::grabakey(const QString&, const QString& nombre, const QString& dato) {
    if (ctx_.settings) ctx_.settings->write(nombre, dato);
}

QString TForm1::GetAppVersion() {
    return zel::appVersionText();
}

QString TForm1::captionFor(const QString& logName) {
    const QString base = QStringLiteral("ZEL Ridevav") + GetAppVersion() + QStringLiteral(" (Beta) Murna");
    return logName.isEmpty() ? base : base + QStringLiteral(" [") + logName + QLatin1Char(']');
}

void TForm1::MensajeTray(const QString& titulo, const QString& mensaje) {
    if (ctx_.notifier) ctx_.notifier->balloon(titulo, mensaje);
    Timer3.start();
}

void TForm1::Timer3Timer() {
    Timer3.stop();
    if (ctx_.notifier) ctx_.notifier->hideAll();
}

// ---------------------------------------------------------------------------------------
// Building the window

QAction* TForm1::entry(QMenu* menu, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setEnabled(false); // until the window behind it exists
    entries.insert(caption, a);
    return a;
}

void TForm1::bindEntry(const QString& caption, std::function<void()> handler) {
    QAction* a = entries.value(caption);
    if (!a) return;
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, [h = std::move(handler)] { h(); });
}

void TForm1::buildMenus() {
    QMenuBar* bar = menuBar();
    General1 = bar->addMenu(QStringLiteral("&General"));
    connect(General1, &QMenu::aboutToShow, this, [this] {
        if (logbook_.grid().hasQsos()) logbook_.saveNow();
    });
    AbrirCrear1 = General1->addAction(QStringLiteral("&Abrir/Crear"));
    entries.insert(AbrirCrear1->text(), AbrirCrear1);
    connect(AbrirCrear1, &QAction::triggered, this, [this] {
        if (isSlave()) {
            ctx_.prompter->message(QStringLiteral("Antes tienes que desconectarte del Master..."));
            return;
        }
        logbook_.saveInBackground();
        emit openLogWindowRequested();
    });
    Estacion1 = General1->addAction(QStringLiteral("&Estación"));
    entries.insert(Estacion1->text(), Estacion1);
    connect(Estacion1, &QAction::triggered, this, &TForm1::stationDialogRequested);
    entry(General1, QStringLiteral("Acceso eQSL"));
    entry(General1, QStringLiteral("Acceso ZEL"));
    entry(General1, QStringLiteral("Servicios Externos"));
    Sincronizar1 = General1->addMenu(QStringLiteral("Sincronizar"));
    Master1 = entry(Sincronizar1, QStringLiteral("Master"));
    Esclavo1 = entry(Sincronizar1, QStringLiteral("Esclavo"));
    Desactivado1 = entry(Sincronizar1, QStringLiteral("Desactivado"));
    for (QAction* a : {Master1, Esclavo1, Desactivado1})
        a->setCheckable(true);
    PermitirAccesoAPI1 = entry(General1, QStringLiteral("Permitir acceso API"));
    PermitirAccesoAPI1->setCheckable(true);
    EnviaUDP1 = entry(General1, QStringLiteral("Envía UDP (2334)"));
    EnviaUDP1->setCheckable(true);
    entry(General1, QStringLiteral("&Correo"));
    entry(General1, QStringLiteral("&Configurar CAT"));
    General1->addSeparator();
    EstiloNormal1 = General1->addAction(QStringLiteral("Modo Normal"));
    EstiloOscuro1 = General1->addAction(QStringLiteral("Alto Contraste"));
    EstiloNormal1->setCheckable(true);
    EstiloOscuro1->setCheckable(true);
    connect(EstiloNormal1, &QAction::triggered, this, &TForm1::EstiloNormal1Click);
    connect(EstiloOscuro1, &QAction::triggered, this, &TForm1::EstiloOscuro1Click);
    General1->addSeparator();
    Salir1 = General1->addAction(QStringLiteral("&Salir"));
    connect(Salir1, &QAction::triggered, this, &TForm1::Salir1Click);

    ProcesarLog1 = bar->addMenu(QStringLiteral("&Procesar Log"));
    ProcesarLog1->setEnabled(false);
    entry(ProcesarLog1, QStringLiteral("Importar &ADIF"));
    entry(ProcesarLog1, QStringLiteral("I&mportar Cabrillo"));
    entry(ProcesarLog1, QStringLiteral("&Exportar Log"));
    entry(ProcesarLog1, QStringLiteral("Imprimir &Log"));
    RecalcularPuntos1 = entry(ProcesarLog1, QStringLiteral("Recalcular Puntos"));
    entry(ProcesarLog1, QStringLiteral("Descarga Masiva de DB"));
    ReEnumerar1 = ProcesarLog1->addAction(QStringLiteral("Re-Enumerar log"));
    connect(ReEnumerar1, &QAction::triggered, this, &TForm1::ReEnumerarClick);

    ModosDigitales1 = bar->addMenu(QStringLiteral("&Modos Digitales"));
    ModosDigitales1->setEnabled(false);
    entry(ModosDigitales1, QStringLiteral("&Mostrar"));
    entry(ModosDigitales1, QStringLiteral("&Configuración"));
    entry(ModosDigitales1, QStringLiteral("M&acros"));

    QMenu* tools = bar->addMenu(QStringLiteral("&Herramientas"));
    entry(tools, QStringLiteral("Confirmar/VudidOZE"));
    entry(tools, QStringLiteral("Control de Entidades DXCC"));
    entry(tools, QStringLiteral("Control de Divisiones CB"));
    QMenu* cloud = tools->addMenu(QStringLiteral("Copias de Seguridad en la Nube"));
    entry(cloud, QStringLiteral("Guardar Copia de Seguridad en Servidor ZEL"));
    entry(cloud, QStringLiteral("&Descargar copia de Seguridad del Servidor del ZEL"));
    QMenu* disk = tools->addMenu(QStringLiteral("Copia de Seguridad en Disco"));
    entry(disk, QStringLiteral("Crear Copia de Seguridad"));
    entry(disk, QStringLiteral("Recuperar Copia de Seguridad"));
    QMenu* labels = tools->addMenu(QStringLiteral("&Etiquetas"));
    entry(labels, QStringLiteral("&Etiquetar todo el Libro Actual"));
    entry(labels, QStringLiteral("&Abrir Etiquetado"));
    entry(tools, QStringLiteral("DX Spider CLúster"));
    LocatorCalculator1 = entry(tools, QStringLiteral("Calculadora de Locator"));

    PromocionRadio1 = bar->addMenu(QStringLiteral("Promoción Radio"));
    PromocionRadio1->setEnabled(false);
    entry(PromocionRadio1, QStringLiteral("&Control"));
    entry(PromocionRadio1, QStringLiteral("&Pantalla"));
    PromocionRadio1->addSeparator();
    UsarICAO1 = PromocionRadio1->addAction(QStringLiteral("Usar Código ICAO"));
    UsarColoquial1 = PromocionRadio1->addAction(QStringLiteral("Usar Código Coloquial"));
    auto* alphabet = new QActionGroup(this);
    for (QAction* a : {UsarICAO1, UsarColoquial1}) {
        a->setCheckable(true);
        alphabet->addAction(a);
    }
    UsarICAO1->setChecked(true);

    QMenu* help = bar->addMenu(QStringLiteral("A&yuda"));
    QAction* web = help->addAction(QStringLiteral("El ZEL"));
    connect(web, &QAction::triggered, this, [this] {
        if (ctx_.urlOpener) ctx_.urlOpener->open(QStringLiteral("https://zel-ridevav.example.org/"));
    });
    AcercaDe1 = entry(help, QStringLiteral("&Acerca de..."));

    // Switches menu, opened by "۸ - Adicional".
    PopupMenu2 = new QMenu(this);
    EnviareQSL1 = PopupMenu2->addAction(QStringLiteral("Enviar &eQSL"));
    EnviarMyeQSL1 = PopupMenu2->addAction(QStringLiteral("Enviar &MyeQSL (11M)"));
    EnviarMyeQSL1->setVisible(false);
    DatosQRZ1 = PopupMenu2->addAction(QStringLiteral("Datos de &QRZ"));
    DatosHamQTH1 = PopupMenu2->addAction(QStringLiteral("Datos de &HamQTH"));
    DatosMyeQSL1 = PopupMenu2->addAction(QStringLiteral("Datos de M&yeQSL (11M)"));
    DatosMyeQSL1->setEnabled(false);
    ActivarComentario1 = PopupMenu2->addAction(QStringLiteral("Activar Comentario"));
    EnviarCluster1 = PopupMenu2->addAction(QStringLiteral("Enviar al &DX Clúster"));
    EnviarCluster1->setVisible(false);
    for (QAction* a : PopupMenu2->actions())
        a->setCheckable(true);
    connect(ActivarComentario1, &QAction::triggered, this, &TForm1::ActivarComentario1Click);
}

void TForm1::buildToolbar() {
    QToolBar* tb = addToolBar(QStringLiteral("Herramientas"));
    tb->setObjectName(QStringLiteral("ToolBar1"));
    tb->setMovable(false);
    auto add = [&](const QString& text, const QString& hint, QAction* same) {
        QAction* a = tb->addAction(text);
        a->setToolTip(hint);
        if (same) {
            a->setEnabled(same->isEnabled());
            connect(same, &QAction::changed, a, [a, same] { a->setEnabled(same->isEnabled()); });
            connect(a, &QAction::triggered, same, &QAction::trigger);
        } else {
            a->setEnabled(false);
            entries.insert(hint, a);
        }
        return a;
    };
    add(QStringLiteral("Libro"), QStringLiteral("Seleccionar libro de guardia"), AbrirCrear1);
    add(QStringLiteral("Operador"), QStringLiteral("Configuración del Operador"), Estacion1);
    add(QStringLiteral("Digi"), QStringLiteral("Modos Digitales"), nullptr);
    add(QStringLiteral("CAT"), QStringLiteral("Control del Transceptor"), nullptr);
    add(QStringLiteral("eQSL"), QStringLiteral("Gestión de eQSL"), nullptr);
    add(QStringLiteral("Etiquetas"), QStringLiteral("Cola Impresión de etiquetas"), nullptr);
    add(QStringLiteral("Clúster"), QStringLiteral("DX Spider Clúster"), nullptr);
    tb->addSeparator();
    Label33 = new QLabel(QStringLiteral("--:--"), tb);
    Label33->setObjectName(QStringLiteral("Label33"));
    QFont f = Label33->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    Label33->setFont(f);
    tb->addWidget(Label33);
}

void TForm1::buildCentral() {
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);
    // A divider the user can find: a raised bar with a grip, not the style's hairline.
    GridSplitter = new zel::GripSplitter(Qt::Vertical, central);
    GridSplitter->setObjectName(QStringLiteral("GridSplitter"));
    auto* split = GridSplitter;
    split->setChildrenCollapsible(false);
    outer->addWidget(split);

    // The grid sits in a pane of its own, so what joins it above (the sort boxes) shares
    // the pane and the splitter keeps giving the pane every pixel the window gains.
    auto* gridPane = new QWidget(split);
    auto* gridColumn = new QVBoxLayout(gridPane);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->setSpacing(2);
    StringGrid1 = new QTableView(gridPane);
    gridColumn->addWidget(StringGrid1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    gridModel_ = new zel::LogGridModel(&logbook_.grid(), this);
    StringGrid1->setModel(gridModel_);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setDefaultSectionSize(15);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->horizontalHeader()->setSectionsMovable(false);
    connect(&logbook_.grid(), &zel::LogGrid::widthsChanged, this, [this] {
        for (int c = 0; c < zel::kLogColumnCount; ++c) {
            const int w = logbook_.grid().colWidth(c);
            StringGrid1->setColumnHidden(c, w <= 0);
            if (w > 0) StringGrid1->setColumnWidth(c, w);
        }
    });
    // The "Contacto Actual" panel looks the selected row up in the background; nothing
    // is looked up here first, so the labels do not flicker and the selection never waits.
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) {
                if (!cur.isValid()) return;
                const int row = zel::LogGridModel::gridRow(cur.row());
                emit logCurrentRowChanged(row);
                if (row >= 1 && row <= logbook_.grid().rowCount() - 2) emit logRowSelected(row);
            });

    auto* bottom = new QWidget(split);
    auto* bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);

    // Entry panel.
    Panel3 = new QFrame(bottom);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameShape(QFrame::StyledPanel);
    auto* pl = new QGridLayout(Panel3);
    Edit1 = new QLineEdit(Panel3);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    QFont big = Edit1->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    Edit1->setFont(big);
    // A portable call ("EA1AB/P") reads whole in the big letters; longer ones scroll, so the
    // window still fits a 1024-pixel screen.
    Edit1->setMinimumWidth(QFontMetrics(big).horizontalAdvance(QStringLiteral("EA1AB/P")) + 6);
    CheckBox2 = new QCheckBox(Panel3);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    Edit2 = new QLineEdit(QStringLiteral("59"), Panel3);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(6);
    Edit3 = new QLineEdit(QStringLiteral("59"), Panel3);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setMaxLength(6);
    Edit5 = new QLineEdit(Panel3);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    Edit5->setToolTip(QStringLiteral("Intercambio"));
    Edit5->setEnabled(false);
    ComboBox1 = new QComboBox(Panel3);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->addItems(zel::defaultBandList());
    ComboBox1->setCurrentIndex(zel::defaultBandList().indexOf(QStringLiteral("40M")));
    ComboBox2 = new QComboBox(Panel3);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    ComboBox2->addItems(zel::formModeList());
    ComboBox3 = new QComboBox(Panel3);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox3->setEditable(true);
    Edit4 = new QLineEdit(QStringLiteral("00000"), Panel3);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->setMaxLength(zel::kFrequencyFieldLength);
    MaskEdit1 = new QLineEdit(Panel3);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MaskEdit1->setInputMask(QStringLiteral("99:99;_"));
    MaskEdit1->setEnabled(false);
    MaskEdit2 = new QLineEdit(Panel3);
    MaskEdit2->setObjectName(QStringLiteral("MaskEdit2"));
    MaskEdit2->setInputMask(QStringLiteral("9999/99/99;_"));
    MaskEdit2->setEnabled(false);
    CheckBox1 = new QCheckBox(QStringLiteral("En Tiempo Real"), Panel3);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    SpeedButton1 = new QPushButton(QStringLiteral("&Añadir QSO"), Panel3);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("Añadir. Usa ENTER para automatizar las entradas"));
    SpeedButton10 = new QPushButton(QStringLiteral("QRZ"), Panel3);
    SpeedButton10->setObjectName(QStringLiteral("SpeedButton10"));
    connect(SpeedButton10, &QPushButton::clicked, this, &TForm1::stationPageRequested);
    SpeedButton8 = new QPushButton(QStringLiteral("۸ - Adicional"), Panel3);
    SpeedButton8->setObjectName(QStringLiteral("SpeedButton8"));
    Label39 = new QLabel(QStringLiteral("QSO Añadido"), Panel3);
    Label39->setObjectName(QStringLiteral("Label39"));
    Label39->setStyleSheet(zel::backgroundStyle(QColor(128, 255, 128)) + QStringLiteral(" padding: 2px;"));
    Label39->setVisible(false);
    guides_ = new GuideLines(Panel3);

    int r = 0;
    pl->addWidget(new QLabel(QStringLiteral("Distintivo"), Panel3), r, 0);
    pl->addWidget(new QLabel(QStringLiteral("RST Rec."), Panel3), r, 2);
    pl->addWidget(new QLabel(QStringLiteral("RST Env."), Panel3), r, 3);
    pl->addWidget(new QLabel(QStringLiteral("Inter."), Panel3), r, 4);
    pl->addWidget(new QLabel(QStringLiteral("Banda"), Panel3), r, 5);
    pl->addWidget(new QLabel(QStringLiteral("Modo"), Panel3), r, 6);
    pl->addWidget(new QLabel(QStringLiteral("Frecuencia"), Panel3), r, 7);
    pl->addWidget(new QLabel(QStringLiteral("Operador"), Panel3), r, 9);
    ++r;
    pl->addWidget(Edit1, r, 0);
    pl->addWidget(CheckBox2, r, 1);
    pl->addWidget(Edit2, r, 2);
    pl->addWidget(Edit3, r, 3);
    pl->addWidget(Edit5, r, 4);
    pl->addWidget(ComboBox1, r, 5);
    pl->addWidget(ComboBox2, r, 6);
    pl->addWidget(Edit4, r, 7);
    pl->addWidget(new QLabel(QStringLiteral("MHz"), Panel3), r, 8);
    pl->addWidget(ComboBox3, r, 9);
    ++r;
    pl->addWidget(guides_, r, 0, 1, 5);
    ++r;
    pl->addWidget(new QLabel(QStringLiteral("UTC:"), Panel3), r, 0, Qt::AlignRight);
    pl->addWidget(MaskEdit1, r, 1, 1, 2);
    pl->addWidget(new QLabel(QStringLiteral("Fecha:"), Panel3), r, 3, Qt::AlignRight);
    pl->addWidget(MaskEdit2, r, 4, 1, 2);
    pl->addWidget(CheckBox1, r, 6, 1, 2);
    ++r;
    pl->addWidget(SpeedButton1, r, 0, 1, 3);
    pl->addWidget(SpeedButton10, r, 3);
    pl->addWidget(SpeedButton8, r, 4, 1, 2);
    pl->addWidget(Label39, r, 6, 1, 3);
    ++r;
    // The search caption is the contest one, shown with the scoreboard; the field keeps a
    // placeholder so it is never an unnamed box.
    Label68 = new QLabel(QStringLiteral("Buscar Indicativo:"), Panel3);
    Label68->setObjectName(QStringLiteral("Label68"));
    pl->addWidget(Label68, r, 0, 1, 3);
    Edit6 = new QLineEdit(Panel3);
    Edit6->setObjectName(QStringLiteral("Edit6"));
    Edit6->setPlaceholderText(QStringLiteral("Buscar Indicativo"));
    zel::limitTypedText(Edit6, 0, true);
    pl->addWidget(Edit6, r, 3, 1, 3);
    Label68->setVisible(false);
    Panel3->setEnabled(false);
    // The entry panel with the contest scoreboard under it; the panels under the grid stay
    // only as tall as they need, so the grid keeps the window's height.
    auto* entryColumn = new QVBoxLayout;
    entryColumn->addWidget(Panel3);
    bl->addLayout(entryColumn, 3);

    ListBox1 = new QListView(bottom);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1Items = new zel::PartialCallList(this);
    ListBox1->setModel(ListBox1Items);
    ListBox1->setUniformItemSizes(true);
    // A short prefix can match tens of thousands of QSOs: lay the list out in steps so
    // typing never waits for it.
    ListBox1->setLayoutMode(QListView::Batched);
    ListBox1->setBatchSize(256);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // As wide as a long call needs, so the panels beside it keep their room.
    ListBox1->setMaximumWidth(ListBox1->fontMetrics().horizontalAdvance(QStringLiteral("EA8/DL1XYZ/P")) +
                              ListBox1->verticalScrollBar()->sizeHint().width() + 4 * ListBox1->frameWidth());
    bl->addWidget(ListBox1);

    auto* side = new QVBoxLayout;
    auto* logInfo = new QHBoxLayout;
    Label40 = new QLabel(bottom);
    Label40->setObjectName(QStringLiteral("Label40"));
    Label49 = new QLabel(bottom);
    Label49->setObjectName(QStringLiteral("Label49"));
    Label50 = new QLabel(bottom);
    Label50->setObjectName(QStringLiteral("Label50"));
    for (QLabel* l : {Label40, Label49, Label50}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        logInfo->addWidget(l);
    }
    side->addLayout(logInfo);
    ContactPanelHost = new QWidget(bottom);
    ContactPanelHost->setObjectName(QStringLiteral("ContactPanelHost"));
    new QVBoxLayout(ContactPanelHost);
    ContactPanelHost->layout()->setContentsMargins(0, 0, 0, 0);
    // A long entity name is cut at the panel's edge rather than widening the column and
    // pushing the entry panel aside.
    ContactPanelHost->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ContactPanelHost->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    side->addWidget(ContactPanelHost);

    auto* stats = new QGroupBox(QStringLiteral("Estadísticas"), bottom);
    // Two columns, the log's counts and the QSL counts, to keep the group short.
    auto* sl = new QGridLayout(stats);
    sl->setVerticalSpacing(2);
    int statsRow = 0;
    auto mk = [&](const QString& caption, QLabel*& out, const char* name) {
        out = new QLabel(QStringLiteral("--"), stats);
        out->setObjectName(QLatin1String(name));
        const int pair = statsRow < 5 ? 0 : 2;
        const int row = statsRow < 5 ? statsRow : statsRow - 5;
        sl->addWidget(new QLabel(caption, stats), row, pair);
        sl->addWidget(out, row, pair + 1);
        ++statsRow;
    };
    mk(QStringLiteral("Contactos:"), Label37, "Label37");
    mk(QStringLiteral("DXCCs:"), Label34, "Label34");
    mk(QStringLiteral("Continentes:"), Label42, "Label42");
    mk(QStringLiteral("Zonas CQ:"), Label44, "Label44");
    mk(QStringLiteral("Zonas ITU:"), Label46, "Label46");
    sl->setColumnMinimumWidth(1, 40);
    mk(QStringLiteral("Enviados:"), Label61, "Label61");
    mk(QStringLiteral("Digital:"), Label64, "Label64");
    mk(QStringLiteral("Tarjeta:"), Label65, "Label65");
    mk(QStringLiteral("Confirmados:"), Label57, "Label57");
    mk(QStringLiteral("Digital:"), Label58, "Label58");
    mk(QStringLiteral("Tarjeta:"), Label59, "Label59");
    auto* sideRow = new QHBoxLayout;
    sideRow->addWidget(stats);

    Panel11 = new QFrame(bottom);
    Panel11->setObjectName(QStringLiteral("Panel11"));
    auto* cl = new QVBoxLayout(Panel11);
    StringGrid2 = new QTableWidget(3, 10, Panel11);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    StringGrid2->horizontalHeader()->setVisible(false);
    StringGrid2->verticalHeader()->setVisible(false);
    for (int c = 0; c < 10; ++c)
        StringGrid2->setColumnWidth(c, 27);
    Label67 = new QLabel(Panel11);
    Label67->setObjectName(QStringLiteral("Label67"));
    zel::setUpScoreboardTable(StringGrid2);
    cl->addWidget(StringGrid2);
    cl->addWidget(Label67);
    cl->addStretch(1);
    Panel11->setVisible(false);
    entryColumn->addWidget(Panel11);
    entryColumn->addStretch(1);

    Image1 = new QLabel(bottom);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setToolTip(QStringLiteral("Presiona dos veces para cambiar..."));
    showLogo(Image1, builtInLogo());
    Image1->installEventFilter(this);
    // The logo shows whole when there is room and shrinks when the window is narrow; it
    // never widens the window, and is never cut at the window's edge.
    Image1->setMinimumWidth(1);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sideRow->addWidget(Image1, 1);
    side->addLayout(sideRow);
    side->addStretch(1);
    bl->addLayout(side, 2);

    // The log grid takes every pixel the window gains; the panel below keeps its height
    // unless the user drags the divider.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    setCentralWidget(central);

    // Wiring of the entry panel.
    entry_ = new zel::EntryPanel(
        {Edit1, Edit2, Edit3, Edit5, ComboBox1, ComboBox2, ComboBox3, Edit4, MaskEdit1, MaskEdit2, CheckBox1},
        this);
    connect(entry_, &zel::EntryPanel::bandChanged, this, [this] { ComboBox1Change(); });
    connect(entry_, &zel::EntryPanel::modeChanged, this, [this] { ComboBox2Change(); });
    connect(entry_, &zel::EntryPanel::callsignChanged, this, [this] { Edit1Change(); });
    connect(entry_, &zel::EntryPanel::frequencyChanged, this, [this] { Edit4Change(); });
    connect(Edit4, &QLineEdit::editingFinished, this, [this] {
        if (!closing_) CambioBanda();
    });
    Edit4->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), Edit4));
    connect(&logbook_, &zel::Logbook::qsoAdded, this,
            [this](int row, const zel::QsoAddOutcome& out, const zel::QsoRequest&) { afterAdd(row, out); });
    connect(&logbook_, &zel::Logbook::qsosImported, this, &TForm1::afterImport);
    connect(Edit2, &QLineEdit::textChanged, this, [this] { resetFieldColour(Edit2); });
    connect(Edit3, &QLineEdit::textChanged, this, [this] { resetFieldColour(Edit3); });
    connect(Edit5, &QLineEdit::textChanged, this, [this] { resetFieldColour(Edit5); });
    connect(Edit6, &QLineEdit::textChanged, this, [this](const QString& t) { compruebabuscar(t); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });
    connect(SpeedButton1, &QPushButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(SpeedButton8, &QPushButton::clicked, this,
            [this] { PopupMenu2->popup(SpeedButton8->mapToGlobal(QPoint(0, SpeedButton8->height()))); });
    connect(ListBox1, &QListView::doubleClicked, this,
            [this](const QModelIndex& i) { ListBox1DblClick(i.data().toString()); });
    for (QWidget* w :
         {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3),
          static_cast<QWidget*>(Edit5), static_cast<QWidget*>(Edit6)})
        w->installEventFilter(this);
}

namespace {

// A status panel: as wide as its classic width (or its longest fixed text), or as its
// text when that is longer (an address, a sharing error), so a message always reads
// whole. Where the bar lacks room (a narrow window, the unsaved-log mark shown) it gives
// up its spare width down to its text, and the panels never run over one another.
class StatusPanel : public QLabel {
  public:
    StatusPanel(int classicWidth, const QString& longestText, QWidget* parent) : QLabel(parent) {
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        width_ = std::max(classicWidth, fontMetrics().horizontalAdvance(longestText) + margins());
        fit();
    }
    void fit() {
        setMinimumWidth((text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text())) + margins());
        updateGeometry();
    }
    QSize sizeHint() const override {
        return QLabel::sizeHint().expandedTo(QSize(std::max(width_, minimumWidth()), 0));
    }

  private:
    int margins() const { return 2 * frameWidth() + 2 * margin() + 12; }
    int width_ = 0;
};

} // namespace

void TForm1::buildStatusBar() {
    const int widths[8] = {130, 160, 140, 175, 110, 235, 130, 50};
    // Panel 7 holds the station's address and slave count; panel 5, what happens on the
    // station network (a failed link, a refused connection), takes the room that is left,
    // so its longer texts read whole wherever the window leaves room for them.
    // The longest fixed text of each panel must read whole in the desktop's font, which is
    // wider than the one the classic widths were made for.
    const QString longest[8] = {
        QStringLiteral("Desconectado de ZEL"), QStringLiteral("Desconectado de HamQTH"),
        QStringLiteral("Desconectado de QRZ"), QString(),
        QStringLiteral("API Desactivado"),     QString(),
        QStringLiteral("Comentario Activado"), QString()};
    for (int i = 0; i < 8; ++i) {
        auto* l = new StatusPanel(widths[i], longest[i], statusBar());
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (i == 7)
            statusBar()->addWidget(l, 1);
        else
            statusBar()->addWidget(l);
        StatusBar1.append(l);
    }
}

void TForm1::setPanelText(int panel, const QString& text) {
    if (panel < 0 || panel >= StatusBar1.size()) return;
    StatusBar1[panel]->setText(text);
    // The whole text, also where a narrow window cuts what the panel shows.
    StatusBar1[panel]->setToolTip(text);
    static_cast<StatusPanel*>(StatusBar1[panel])->fit();
}

QString TForm1::panelText(int panel) const {
    return panel >= 0 && panel < StatusBar1.size() ? StatusBar1[panel]->text() : QString();
}

// ---------------------------------------------------------------------------------------
// Create, show, close

void TForm1::FormCreate() {
    FLastRowInfo = -1;
    // TLS comes from the system's OpenSSL through Qt and libcurl; say so only when neither
    // can offer it.
    const curl_version_info_data* cv = curl_version_info(CURLVERSION_NOW);
    const bool curlTls = cv && (cv->features & CURL_VERSION_SSL);
    if (!QSslSocket::supportsSsl() || !curlTls)
        ctx_.prompter->message(QStringLiteral("Error cargando OpenSSL..."), zel::Prompter::Kind::Error);
    setWindowTitle(captionFor(QString()));
    auto set2 = [this](int c, int r, const QString& t) {
        auto* it = StringGrid2->item(r, c);
        if (!it) {
            it = new QTableWidgetItem;
            StringGrid2->setItem(r, c, it);
        }
        it->setText(t);
    };
    set2(0, 0, QStringLiteral("B"));
    set2(0, 1, QStringLiteral("P"));
    set2(0, 2, QStringLiteral("M"));
    set2(8, 0, QStringLiteral("T"));
    set2(8, 1, QStringLiteral("0"));
    set2(8, 2, QStringLiteral("0"));
    logbook_.grid().clear();
    setPanelText(4, QStringLiteral("API Desactivado"));

    int v = 0;
    const QString lastBand = leekey({}, zel::keys::kLastBand);
    if (!lastBand.isEmpty() && toInt(lastBand, &v) && v >= 0 && v < ComboBox1->count())
        entry_->showBand(ComboBox1->itemText(v));
    const QString lastFreq = leekey({}, zel::keys::kLastFreq);
    if (!lastFreq.isEmpty()) entry_->showFrequency(lastFreq);
    if (toInt(leekey({}, zel::keys::kTamanoGrid), &v) && v > 0) {
        QFont f = StringGrid1->font();
        f.setPointSize(v);
        StringGrid1->setFont(f);
    }
    if (toInt(leekey({}, zel::keys::kAltoGrid), &v) && v > 0)
        StringGrid1->verticalHeader()->setDefaultSectionSize(v);
    DatosHamQTH1->setChecked(leekey({}, zel::keys::kVerQRZ) == QLatin1String("TRUE"));
    DatosQRZ1->setChecked(leekey({}, zel::keys::kVerQRZ2) == QLatin1String("TRUE"));
    DatosMyeQSL1->setChecked(leekey({}, zel::keys::kVerMyeQSL) == QLatin1String("TRUE"));
    const QString logo = leekey({}, zel::keys::kLogo);
    if (!logo.isEmpty()) {
        QPixmap pm(logo);
        if (!pm.isNull()) showLogo(Image1, pm);
    }
    // The same RST rule as a change of the mode box.
    const zel::RstPair rst = zel::rstForModeChange(ComboBox2->currentIndex(), entry_->mode());
    entry_->setRst(rst.received, rst.sent);
    const QString comentario = leekey({}, zel::keys::kComentario);
    if (!comentario.isEmpty()) ComentarioPermanente = comentario;
    QString mantener = leekey({}, zel::keys::kMantener);
    if (mantener.isEmpty()) mantener = QStringLiteral("0");
    if (mantener != QLatin1String("0")) {
        Permanente = mantener;
        setPanelText(6, QStringLiteral("Comentario Activado"));
        ActivarComentario1->setChecked(true);
    } else {
        Permanente = QStringLiteral("0");
        setPanelText(6, QString());
        ActivarComentario1->setChecked(false);
    }
    int estilo = 0;
    toInt(leekey({}, zel::keys::kEstilo), &estilo);
    styleName_ = estilo != 0 ? QStringLiteral("Carbon") : QStringLiteral("Windows");
    zel::applyVisualStyle(styleName_);
    ActualizarMarcasEstilo();
    showAddButtonNormal();
    updateGuideLines();
    Timer1.start();
    Timer1Timer();
}

void TForm1::ActualizarMarcasEstilo() {
    EstiloNormal1->setChecked(false);
    EstiloOscuro1->setChecked(false);
    if (styleName_.compare(QLatin1String("Windows"), Qt::CaseInsensitive) == 0)
        EstiloNormal1->setChecked(true);
    else if (styleName_.compare(QLatin1String("Carbon"), Qt::CaseInsensitive) == 0)
        EstiloOscuro1->setChecked(true);
}

void TForm1::FormShow() {
    int v = 0;
    toInt(leekey({}, zel::keys::kWindows), &v);
    if (v != 0) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        int h = 0, w = 0, t = 0, l = 0;
        if (toInt(leekey({}, zel::keys::kHeight), &h) && toInt(leekey({}, zel::keys::kWidth), &w) &&
            toInt(leekey({}, zel::keys::kTop), &t) && toInt(leekey({}, zel::keys::kLeft), &l) && h > 100 &&
            w > 200) {
            // A place left on a monitor that is gone comes back onto a screen.
            setGeometry(zel::keptOnScreen(QRect(l, t, w, h)));
            setWindowState(Qt::WindowNoState);
        }
    }
    restoreGridSplit();
    esmgm = 0;
    setPanelText(0, QStringLiteral("Desconectado de ZEL"));
    setPanelText(1, QStringLiteral("Desconectado de HamQTH"));
    setPanelText(2, QStringLiteral("Desconectado de QRZ"));
    conexion_zel = 0;
    if (callbookLoginHook) {
        callbookLoginHook();
    } else {
        // Without the callbooks no session can be opened, so both look-up switches start off.
        grabakey({}, zel::keys::kVerQRZ, QStringLiteral("FALSE"));
        DatosHamQTH1->setChecked(false);
        grabakey({}, zel::keys::kVerQRZ2, QStringLiteral("FALSE"));
        DatosQRZ1->setChecked(false);
    }
}

bool TForm1::FormCloseQuery() {
    emit closeRequested();
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        const QRect g = geometry();
        grabakey({}, zel::keys::kHeight, QString::number(g.height()));
        grabakey({}, zel::keys::kWidth, QString::number(g.width()));
        grabakey({}, zel::keys::kLeft, QString::number(g.left()));
        grabakey({}, zel::keys::kTop, QString::number(g.top()));
    }
    if (GridSplitter->sizes().size() == 2)
        grabakey({}, QLatin1String(zel::kEntryPanelHeightKey), QString::number(GridSplitter->sizes().at(1)));
    maximizado = (windowState() & Qt::WindowMaximized) ? 1 : 0;
    grabakey({}, zel::keys::kWindows, maximizado ? QStringLiteral("1") : QStringLiteral("0"));
    QStringList leftLogs; // logs the user chose to leave unsaved, or saved elsewhere
    if (logbook_.grid().hasQsos()) {
        QString error;
        const QString path = logbook_.session().rutaLog;
        if (!logbook_.saveNow(&error) && !path.isEmpty()) {
            if (saveFailureToldHook) saveFailureToldHook(path, error);
            const zel::UnsavedLogChoice choice = zel::resolveUnsavedLogAtClose(
                *ctx_.prompter, path, error,
                {[this](QString* e) { return logbook_.saveNow(e); },
                 [this](const QString& target, QString* e) {
                     return logbook_.writer().saveNow(target, logbook_.grid(), e);
                 }});
            if (choice == zel::UnsavedLogChoice::Stay) return false;
            if (choice != zel::UnsavedLogChoice::Saved) leftLogs << path;
        }
    }
    if (!resolveEarlierLogsAtClose(&leftLogs)) return false;
    if (!resolveOtherUnsavedFilesAtClose(leftLogs)) return false;
    if (!ctx_.prompter->question(QStringLiteral("De verdad quieres salir?"))) return false;
    shutDown();
    return true;
}

bool TForm1::saveLogHeader() {
    const zel::LogSession& session = logbook_.session();
    QString error;
    const bool ok = session.saveHeader(&error);
    if (saveStatus_) {
        // The retry writes these lines, the newest that failed; a later save brings its own,
        // and a header put in place since (a backup restored) is newer than both.
        const QString path = session.headerPath;
        const QStringList lines = session.header;
        const QByteArray left = ok ? QByteArray() : zel::fileState(path);
        saveStatus_->recordFileOutcome(
            path, zel::SavedFile::LogHeader, ok, error, [path, lines, left](QString* e) {
                return zel::replacedSinceFailure(path, left) || zel::writeHeader(path, lines, e);
            });
    }
    return ok;
}

bool TForm1::resolveEarlierLogsAtClose(QStringList* leftLogs) {
    // A log whose write failed while it was open, and which another log has replaced since,
    // still holds QSOs: its kept content is written again now and, when that fails too, it
    // is asked about as the open log is.
    const bool openAsked = logbook_.grid().hasQsos();
    for (const QString& path : logbook_.writer().failedFiles()) {
        if (openAsked && path == logbook_.session().rutaLog) continue;
        QString error;
        if (logbook_.writer().retryNow(path, &error)) continue;
        const zel::UnsavedLogChoice choice = zel::resolveUnsavedLogAtClose(
            *ctx_.prompter, path, error,
            {[this, path](QString* e) { return logbook_.writer().retryNow(path, e); },
             [this, path](const QString& target, QString* e) {
                 return logbook_.writer().saveKeptAs(path, target, e);
             }});
        if (choice == zel::UnsavedLogChoice::Stay) return false;
        if (choice != zel::UnsavedLogChoice::Saved) *leftLogs << path;
    }
    return true;
}

bool TForm1::resolveOtherUnsavedFilesAtClose(const QStringList& leftLogPaths) {
    if (!saveStatus_) return true;
    const auto baseOf = [](const QString& path) {
        const QFileInfo info(path);
        return info.dir().filePath(info.completeBaseName());
    };
    QStringList leftBases;
    for (const QString& left : leftLogPaths)
        leftBases << baseOf(left);
    for (const QString& path : saveStatus_->unsavedOtherFiles()) {
        // The header and the other files of a log the user has just chosen to leave are
        // left with it.
        const zel::SavedFile kind = saveStatus_->kindOf(path);
        if (kind == zel::SavedFile::LogHeader && leftLogPaths.contains(zel::dataPathForHeader(path)))
            continue;
        if (kind == zel::SavedFile::LogRecord && leftBases.contains(baseOf(path))) continue;
        QString error;
        if (saveStatus_->retryNow(path, &error)) continue;
        const zel::UnsavedLogChoice choice = zel::resolveUnsavedFileAtClose(
            *ctx_.prompter, path, saveStatus_->kindOf(path), error,
            [this, path](QString* e) { return saveStatus_->retryNow(path, e); });
        if (choice == zel::UnsavedLogChoice::Stay) return false;
    }
    return true;
}

void TForm1::leaveUnasked() {
    shutDown();
    close();
}

void TForm1::shutDown() {
    closing_ = true;
    emit closing();
    Timer1.stop();
    Timer5.stop();
    logbook_.writer().flush();
    if (ctx_.settings) ctx_.settings->close();
}

void TForm1::restoreGridSplit() {
    // The split is applied once the window has its final height, so a maximised window
    // gives its extra rows to the grid and the panel keeps the height it was left with.
    QTimer::singleShot(0, this, [this] {
        const QList<int> sizes = GridSplitter->sizes();
        if (sizes.size() != 2) return;
        QWidget* panel = GridSplitter->widget(1);
        const int total = sizes.at(0) + sizes.at(1);
        const int minGrid = StringGrid1->minimumSizeHint().height();
        const int minPanel = panel->minimumSizeHint().height();
        QList<int> wanted = zel::gridAndPanelHeights(
            total, leekey({}, QLatin1String(zel::kEntryPanelHeightKey)), minGrid, minPanel);
        // Never moved yet: the panels get the height they need and the grid the rest.
        if (wanted.isEmpty())
            wanted = zel::gridAndPanelHeights(total, QString::number(panel->sizeHint().height()), minGrid,
                                              minPanel);
        if (!wanted.isEmpty()) GridSplitter->setSizes(wanted);
    });
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (closing_ || FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::Salir1Click() {
    close();
}

void TForm1::EstiloNormal1Click() {
    switchStyle(QStringLiteral("0"));
}

void TForm1::EstiloOscuro1Click() {
    switchStyle(QStringLiteral("1"));
}

// The style is read at start-up only, so choosing one closes the program (the close may
// still be refused).
void TForm1::switchStyle(const QString& estilo) {
    ActualizarMarcasEstilo();
    if (!ctx_.prompter->question(QStringLiteral("El programa se cerrará y deberás de volver a ejecutarlo.")))
        return;
    grabakey({}, zel::keys::kEstilo, estilo);
    close();
}

void TForm1::Image1DblClick() {
    const QString path =
        ctx_.prompter->openFileName(QStringLiteral("Logo"), QStringLiteral("Imagen PNG (*.png)|*.png"));
    if (path.isEmpty()) return;
    grabakey({}, zel::keys::kLogo, path);
    QPixmap pm(leekey({}, zel::keys::kLogo));
    if (!pm.isNull()) showLogo(Image1, pm);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        Image1DblClick();
        return true;
    }
    if (watched == Image1 && event->type() == QEvent::Resize) fitLogo(Image1);
    if (event->type() == QEvent::FocusIn && watched == Edit1) {
        Edit1Enter();
    } else if (event->type() == QEvent::FocusIn && watched == Edit6) {
        Edit6->clear();
    } else if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            if (watched == Edit1) {
                if (CheckBox2->isChecked())
                    SpeedButton1Click();
                else if (Edit5->isEnabled())
                    Edit5->setFocus();
                else
                    Edit2->setFocus();
                return true;
            }
            if (watched == Edit2) {
                Edit3->setFocus();
                return true;
            }
            if (watched == Edit3 || watched == Edit5) {
                SpeedButton1Click();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Entry panel

void TForm1::Timer1Timer() {
    const QDateTime utc = ctx_.clock->nowUtc();
    const QString hhnn = utc.toString(QStringLiteral("HH:mm"));
    Label33->setText(hhnn);
    if (CheckBox1->isChecked()) {
        MaskEdit1->setText(hhnn);
        MaskEdit2->setText(utc.toString(QStringLiteral("yyyy/MM/dd")));
    }
}

void TForm1::Timer2Timer() {
    Label39->setVisible(false);
    Timer2.stop();
}

void TForm1::CheckBox1Click() {
    MaskEdit1->setEnabled(!CheckBox1->isChecked());
    MaskEdit2->setEnabled(!CheckBox1->isChecked());
    if (CheckBox1->isChecked()) Timer1Timer();
}

void TForm1::CheckBox2Click() {
    updateGuideLines();
}

void TForm1::updateGuideLines() {
    guides_->direct = CheckBox2->isChecked();
    guides_->update();
}

void TForm1::CambioBanda() {
    const auto mhz = zel::parseFrequencyMHz(Edit4->text());
    if (!mhz) return;
    const QString band = zel::bandFromFrequencyMHz(*mhz);
    if (band.isEmpty()) {
        ctx_.prompter->message(zel::frequencyFormatMessage(), zel::Prompter::Kind::Warning);
        Edit4->setFocus();
        Edit4->selectAll();
        return;
    }
    if (entry_->band() == band) return;
    // The frequency chose the band: its usual frequency must not replace the typed one.
    entry_->showBand(band);
    compruebapartereves(Edit1->text());
    storeLastBand();
}

void TForm1::storeLastBand() {
    // A band the box does not list ("1,25M", "33CM", "9CM") has no index to keep: the last
    // listed band stays, rather than an index no box can show.
    if (ComboBox1->currentIndex() >= 0)
        grabakey({}, zel::keys::kLastBand, QString::number(ComboBox1->currentIndex()));
}

void TForm1::ComboBox1Change() {
    compruebapartereves(Edit1->text());
    storeLastBand();
    if (!isCatConnected()) {
        const QString f = zel::defaultFrequencyForBand(entry_->band());
        if (!f.isEmpty()) entry_->setFrequency(f);
    }
}

void TForm1::ComboBox2Change() {
    compruebapartereves(Edit1->text());
    const auto p = zel::rstForModeChange(ComboBox2->currentIndex(), entry_->mode());
    Edit2->setText(p.received);
    Edit3->setText(p.sent);
}

void TForm1::Edit4Change() {
    grabakey({}, zel::keys::kLastFreq, Edit4->text());
}

void TForm1::Edit1Enter() {
    Edit6->clear();
    const auto p =
        zel::rstOnCallEntered(ComboBox2->currentIndex(), entry_->mode(), {Edit2->text(), Edit3->text()});
    Edit2->setText(p.received);
    Edit3->setText(p.sent);
}

void TForm1::Edit1Change() {
    resetFieldColour(Edit1);
    const QString t = Edit1->text();
    if (t.isEmpty()) {
        ListBox1Items->setStringList({});
        showAddButtonNormal();
        return;
    }
    emit contactLookupRequested(t.trimmed(), entry_->band());
    compruebapartereves(t);
}

void TForm1::showAddButtonNormal() {
    SpeedButton1->setText(QStringLiteral("&Añadir QSO"));
    QFont f = SpeedButton1->font();
    f.setBold(true);
    SpeedButton1->setFont(f);
    // Only while enabled: a disabled button keeps the palette's grey and looks disabled.
    SpeedButton1->setStyleSheet(styleName_ == QLatin1String("Carbon")
                                    ? QStringLiteral("QPushButton:enabled { color: white; }")
                                    : QString());
}

void TForm1::compruebapartereves(const QString& indi) {
    showAddButtonNormal();
    QString call = indi;
    call.remove(QLatin1Char(' '));
    if (call.size() < 2) {
        ListBox1Items->setStringList({});
        return;
    }
    const QString band = entry_->band();
    const QString mode = entry_->mode();
    const zel::LogGrid& g = logbook_.grid();
    const bool dupe = g.hasCallWithPrefixOn(call, band, mode);
    // One entry per QSO, grouped by call.
    ListBox1Items->showPrefix(g, call);
    if (dupe) {
        SpeedButton1->setText(QStringLiteral("DUPE!"));
        SpeedButton1->setStyleSheet(QStringLiteral("color: rgb(255,0,0); font-weight: bold;"));
    }
}

void TForm1::compruebabuscar(const QString& indi) {
    // Calls are logged in capitals; the search finds them however they are typed.
    QString call = indi.toUpper();
    call.remove(QLatin1Char(' '));
    if (call.size() < 2) {
        ListBox1Items->setStringList({});
        return;
    }
    ListBox1Items->showPrefix(logbook_.grid(), call);
}

void TForm1::ListBox1DblClick(const QString& call) {
    const QList<int> rows = logbook_.grid().rowsOfCall(call);
    if (rows.isEmpty()) return;
    StringGrid1->selectRow(zel::LogGridModel::viewRow(rows.first()));
    emit earlierQsosRequested(call);
}

void TForm1::ActivarComentario1Click() {
    if (ActivarComentario1->isChecked()) {
        Permanente = QStringLiteral("1");
        setPanelText(6, QStringLiteral("Comentario Activado"));
        grabakey({}, zel::keys::kMantener, QStringLiteral("1"));
    } else {
        grabakey({}, zel::keys::kMantener, QStringLiteral("0"));
        Permanente = QStringLiteral("0");
        setPanelText(6, QString());
    }
    emit permanentCommentChanged(ActivarComentario1->isChecked());
}

void TForm1::BorraLog() {
    logbook_.grid().clear();
    ComboBox3->setCurrentIndex(ComboBox3->count() > 0 ? 0 : -1);
    for (QLabel* l :
         {Label37, Label34, Label42, Label44, Label46, Label61, Label64, Label65, Label57, Label58, Label59})
        l->setText(QStringLiteral("--"));
    emit contactLookupRequested(QString(), QString());
}

void TForm1::Button1Click() {
    const zel::LogStatistics s = zel::dameestadisticas(logbook_.grid());
    Label37->setText(QString::number(s.qsos));
    Label34->setText(QString::number(s.dxccs));
    Label42->setText(QString::number(s.continents));
    Label44->setText(QString::number(s.cqZones));
    Label46->setText(QString::number(s.ituZones));
}

void TForm1::dameconfirmados() {
    const zel::QslCounters c = zel::countQsl(logbook_.grid());
    Label58->setText(QString::number(c.digitalConfirmed));
    Label59->setText(QString::number(c.cardConfirmed));
    Label57->setText(QString::number(c.confirmed()));
    Label64->setText(QString::number(c.digitalSent));
    Label65->setText(QString::number(c.cardSent));
    Label61->setText(QString::number(c.sent()));
}

void TForm1::paintRefused(QWidget* field) {
    zel::paintRefused(field);
    field->setFocus();
}

void TForm1::resetFieldColour(QWidget* field) {
    zel::clearRefused(field);
}

void TForm1::setEntryPanelEnabled(bool on) {
    Panel3->setEnabled(on);
    ProcesarLog1->setEnabled(on);
    ModosDigitales1->setEnabled(on);
    PromocionRadio1->setEnabled(on);
}

zel::QsoRequest TForm1::requestFromPanel() const {
    zel::QsoRequest r;
    r.callsign = Edit1->text();
    r.rstReceived = Edit2->text();
    r.rstSent = Edit3->text();
    r.band = entry_->band();
    r.mode = entry_->mode();
    r.operatorName = entry_->operatorName();
    r.frequency = Edit4->text();
    r.exchange = Edit5->text();
    r.exchangeEnabled = Edit5->isEnabled();
    r.dateText = MaskEdit2->text();
    r.timeText = MaskEdit1->text();
    r.horasocket = horasocket;
    r.fechasocket = fechasocket;
    r.bandasocket = bandasocket;
    r.modosocket = modosocket;
    r.recibidasocket = recibidasocket;
    r.enviadasocket = enviadasocket;
    r.operadorsocket = operadorsocket;
    r.gridsquare = gridsquare;
    r.freqsocket = freqsocket;
    r.comment = comment;
    r.esmgm = esmgm == 1;
    if (r.esmgm && digiFields) digiFields(r);
    r.permanente = Permanente == QLatin1String("1");
    r.comentarioPermanente = ComentarioPermanente;
    return r;
}

bool TForm1::addButtonShowsDupe() const {
    return SpeedButton1->text() == QLatin1String("DUPE!");
}

void TForm1::SpeedButton1Click() {
    if (!logbook_.session().isOpen()) return;
    refreshClock();
    const zel::QsoRequest req = requestFromPanel();
    const zel::QsoAddOutcome out = logbook_.addQso(req);
    using R = zel::QsoAddOutcome::Refusal;
    switch (out.refusal) {
    case R::Exchange:
        paintRefused(Edit5);
        break;
    case R::Callsign:
        paintRefused(Edit1);
        break;
    case R::RstReceived:
        paintRefused(Edit2);
        break;
    case R::RstSent:
        paintRefused(Edit3);
        break;
    case R::Frequency:
        // As a typed frequency outside every band is told; a rig's frequency the same.
        ctx_.prompter->message(zel::frequencyFormatMessage(), zel::Prompter::Kind::Warning);
        if (Edit4->isEnabled()) {
            Edit4->setFocus();
            Edit4->selectAll();
        }
        break;
    case R::DateTime:
    case R::Number:
        break;
    case R::None:
        break;
    }
    // A refused add is not shown beside the news of the last one taken.
    if (out.refusal != R::None) clearAddedNews();
    // The checks write back what they tidied (blanks out of the call, the padded
    // exchange), even when a later check refused.
    if (!out.callsign.isEmpty() && Edit1->text() != out.callsign) Edit1->setText(out.callsign);
    if (Edit5->isEnabled() && !out.exchange.isEmpty() && Edit5->text() != out.exchange)
        Edit5->setText(out.exchange);
    // Staged values belong to the request that carried them, taken or refused.
    horasocket.clear(), fechasocket.clear(), bandasocket.clear(), modosocket.clear(), recibidasocket.clear(),
        enviadasocket.clear(), operadorsocket.clear(), gridsquare.clear(), freqsocket.clear(),
        comment.clear();
    if (!out.ok()) return;
    // What belongs to the operator's own typing; the rest follows every add in `afterAdd`.
    if (Edit5->isEnabled()) Edit5->setText(out.exchange);
    if (isContestLog()) {
        Edit5->clear();
        resetFieldColour(Edit5);
    }
    {
        const QSignalBlocker block(Edit1);
        Edit1->clear();
    }
    ListBox1Items->setStringList({});
    showAddButtonNormal();
    Edit1->setFocus();
}

void TForm1::refreshClock() {
    if (CheckBox1->isChecked()) Timer1Timer();
}

// Every add runs these steps, typed, received from another station or sent in by
// another program: the log's own signal drives them, so no source can skip one.
void TForm1::afterAdd(int row, const zel::QsoAddOutcome& out) {
    StringGrid1->selectRow(zel::LogGridModel::viewRow(row));
    Button1Click();
    if (logbook_.grid().qsoCount() == 1) {
        StringGrid1->resizeColumnsToContents();
        for (int c = 0; c < zel::kLogColumnCount; ++c)
            logbook_.grid().setColWidth(c, StringGrid1->columnWidth(c));
        logbook_.grid().setColWidth(colUnix, 0);
    }
    // The eQSL upload, the PSK Reporter report and the callbook look-up take the new
    // row from here.
    emit qsoLogged(row);
    // Each add says its own result (an earlier upload's "QSO/eQSL Añadido" is not this one's).
    Label39->setText(QStringLiteral("QSO Añadido"));
    Label39->setVisible(true);
    Timer2.start();
    setPanelText(5, QStringLiteral("QSO añadido (") + out.cells[colDistintivo] + QLatin1Char(')'));
    // The scoreboard includes the new QSO and goes into the header.
    if (isContestLog()) emit scoreRecalculationRequested(true);
}

void TForm1::afterImport(int, int lastRow) {
    if (lastRow >= 1) selectLogRow(lastRow);
    // The scoreboard and the QSL counters take the whole import at once; the header keeps
    // its score until the log is next scored and saved.
    RecalcularPuntos1Click(false);
    dameconfirmados();
    Button1Click();
}

void TForm1::clearAddedNews() {
    Label39->setVisible(false);
    Timer2.stop();
    if (panelText(5).startsWith(QStringLiteral("QSO añadido"))) setPanelText(5, QString());
}

void TForm1::setAddStatusText(const QString& text) {
    Label39->setText(text);
}

void TForm1::RecalcularPuntos1Click(bool storeInHeader) {
    if (isContestLog()) emit scoreRecalculationRequested(storeInHeader);
}

void TForm1::addLinkCheck(Link link, std::function<bool()> check) {
    linkChecks_.insert(static_cast<int>(link), std::move(check));
}

bool TForm1::linkActive(Link link) const {
    const auto range = linkChecks_.equal_range(static_cast<int>(link));
    for (auto it = range.first; it != range.second; ++it) {
        if (*it && (*it)()) return true;
    }
    return false;
}

void TForm1::focusCallsign() {
    Edit1->setFocus();
}

void TForm1::clearPartialList() {
    ListBox1Items->setStringList({});
}

void TForm1::selectLogRow(int row) {
    if (row >= 0 && row < logbook_.grid().rowCount()) StringGrid1->selectRow(zel::LogGridModel::viewRow(row));
}

int TForm1::currentLogRow() const {
    return zel::LogGridModel::gridRow(StringGrid1->currentIndex().row());
}

void TForm1::setLogBusy(bool busy) {
    if (busy)
        StringGrid1->setCursor(Qt::WaitCursor);
    else
        StringGrid1->unsetCursor();
}

void TForm1::setContactPanel(QWidget* panel) {
    ContactPanelHost->layout()->addWidget(panel);
}

void TForm1::showContactOfRow(int row) {
    emit contactRowRequested(row);
}

void TForm1::setScoreboard(const zel::Scoreboard& board) {
    scoreboard_ = board;
    zel::showScoreboard(StringGrid2, Label67, scoreboard_);
}

// ---------------------------------------------------------------------------------------
// Opening, creating and deleting

bool TForm1::isContestLog() const {
    return logbook_.session().isContest();
}

void TForm1::clearScoreboard() {
    for (int r = 0; r < 3; ++r) {
        for (int c = 1; c <= 7; ++c) {
            if (auto* it = StringGrid2->item(r, c)) it->setText(QString());
        }
    }
    for (int r = 1; r <= 2; ++r) {
        auto* it = StringGrid2->item(r, 8);
        if (!it) {
            it = new QTableWidgetItem;
            StringGrid2->setItem(r, 8, it);
        }
        it->setText(QStringLiteral("0"));
    }
}

void TForm1::setContestMode(bool on) {
    Panel11->setVisible(on);
    Label67->setVisible(on);
    Label68->setVisible(on);
    RecalcularPuntos1->setEnabled(on);
    if (on) {
        Label67->setText(QStringLiteral("PUNTOS: 000"));
        Label68->setText(QStringLiteral("Buscar Indicativo:"));
    }
}

void TForm1::fillEntryLists() {
    const zel::LogSession& s = logbook_.session();
    const QStringList bands = s.bandList();
    // A new log, and a log whose header keeps no list of its own, start on "40M".
    entry_->setBandList(bands.isEmpty() ? zel::defaultBandList() : bands, QStringLiteral("40M"));
    entry_->setModeList(zel::logModeList(), QStringLiteral("SSB"));
    entry_->setOperators(s.operators());
}

bool TForm1::AbreLog(const QString& log) {
    if (log.isEmpty()) return false;
    if (!zel::isBareFileName(log)) return false;
    const QString name = log + QStringLiteral(".zlb");
    QString path = zel::AppPaths::findNoCase(ctx_.paths->logsDir(), name);
    if (path.isEmpty()) path = ctx_.paths->logsDir() + QLatin1Char('/') + name;
    return openLogFile(path);
}

bool TForm1::openLogFile(const QString& headerPath) {
    // Writes of this log that failed while it was open before are made again first, so the
    // files read hold its newest content; a data file that still cannot be written opens
    // from the content kept for it. A file replaced since (a backup restored, a log
    // downloaded) is newer than what was kept, which is dropped (see LogWriter).
    const bool dataWritten = logbook_.writer().retryNow(zel::dataPathForHeader(headerPath));
    if (saveStatus_) saveStatus_->retryNow(headerPath);
    zel::OpenedLog opened = zel::readLogFiles(headerPath);
    if (!opened.ok) {
        ctx_.prompter->message(opened.error, zel::Prompter::Kind::Error);
        return false;
    }
    zel::LogStore kept(0);
    QList<int> keptWidths;
    if (!dataWritten && logbook_.writer().keptSnapshot(opened.dataPath, &kept, &keptWidths)) {
        opened.data.store = std::move(kept);
        opened.data.widths = keptWidths;
    }
    makeLogCurrent(opened.header, opened.headerPath, opened.dataPath, std::move(opened.data.store),
                   opened.data.widths, false);
    return true;
}

void TForm1::adoptNewLog(const QStringList& header, const QString& headerPath) {
    makeLogCurrent(zel::padHeader(header), headerPath, zel::dataPathForHeader(headerPath), zel::LogStore(),
                   {}, true);
}

void TForm1::makeLogCurrent(const QStringList& header, const QString& headerPath, const QString& dataPath,
                            zel::LogStore store, const QList<int>& widths, bool created) {
    // Whatever was open is on disk before it is replaced.
    logbook_.writer().flush();
    if (logbook_.session().isOpen()) emit logClosed();
    zel::LogSession& s = logbook_.session();
    s.header = header;
    s.headerPath = headerPath;
    s.rutaLog = dataPath;
    logbook_.intercambio = s.exchange();
    setContestMode(s.isContest());
    if (created) clearScoreboard();
    fillEntryLists();
    Edit5->setEnabled(!logbook_.intercambio.isEmpty() && (!created || s.isContest()));
    setEntryPanelEnabled(true);
    Label40->setText(s.stationCall());
    Label49->setText(s.name());
    Label50->setText(QStringLiteral("DME: ") + s.line(1));

    // Nothing of the previous log stays in view: its calls in the partial list, the
    // search text, the last add's status. Other news on that panel (a link to the
    // master just made, say) stays.
    ListBox1Items->setStringList({});
    {
        const QSignalBlocker b(Edit6);
        Edit6->clear();
    }
    clearAddedNews();
    showAddButtonNormal();

    zel::LogGrid& g = logbook_.grid();
    if (created) {
        BorraLog();
        QString error;
        if (!logbook_.saveNow(&error))
            ctx_.prompter->message(QStringLiteral("No se pudo guardar el log: ") + error,
                                   zel::Prompter::Kind::Error);
    } else {
        // The rows go in whole; a damaged title is repaired below.
        g.replaceStore(std::move(store));
        for (int c = 0; c < zel::kLogColumnCount && c < widths.size(); ++c)
            g.setColWidth(c, widths[c]);
        if (g.rowCount() > 1 && g.cell(colFrecuencia, 1) == QLatin1String("Frecuencia"))
            g.setCell(colFrecuencia, 1, QString());
        if (g.cell(colFrecuencia, 0).isEmpty()) g.setCell(colFrecuencia, 0, QStringLiteral("Frecuencia"));
        emit contactLookupRequested(QString(), QString());
    }
    FLastRowInfo = -1;
    Button1Click();
    dameconfirmados();
    // A created log is named by its dialog, an opened one by its data file.
    setWindowTitle(captionFor(created ? s.name() : QFileInfo(s.rutaLog).completeBaseName()));
    PermitirAccesoAPI1->setEnabled(true);
    Sincronizar1->setEnabled(true);
    Master1->setEnabled(true);
    fc = 0;
    bool okf = false;
    const double factor = QLocale::c().toDouble(s.line(84), &okf);
    if (okf) fc = factor;

    if (created) {
        logbook_.progresivo = 1;
        // Its first QSOs carry a frequency: the band's default, as a band change gives it
        // (a connected rig's own frequency stays).
        if (!isCatConnected()) entry_->showFrequency(zel::defaultFrequencyForBand(entry_->band()));
        Edit1->setFocus();
        emit logOpened();
        return;
    }
    const int last = g.rowCount() - 2;
    if (last >= 1) {
        entry_->showMode(g.cell(colModo, last));
        entry_->showBand(g.cell(colBanda, last));
    }
    // Counted for a log without QSOs as well, or the previous log's counts would stay.
    dameconfirmados();
    logbook_.progresivo = zel::Logbook::serialAfterOpen(g);
    if (!isCatConnected()) {
        const QString f = zel::defaultFrequencyForBand(entry_->band());
        if (!f.isEmpty()) entry_->showFrequency(f);
    }
    if (last >= 1) {
        StringGrid1->selectRow(zel::LogGridModel::viewRow(last));
        StringGrid1->scrollToBottom();
        const QString f = g.cell(colFrecuencia, last);
        if (!f.isEmpty()) entry_->showFrequency(f);
    } else {
        StringGrid1->selectRow(zel::LogGridModel::viewRow(g.entryRow()));
    }
    if (entry_->operatorName().isEmpty() && last >= 1) {
        const QString op = g.cell(colOperador, last);
        if (op != QLatin1String("OPERADOR")) entry_->setOperatorName(op);
    }
    Edit1->setFocus();
    emit logOpened();
}

void TForm1::DeleteRow(int row) {
    logbook_.deleteQso(row);
}

void TForm1::EliminarQSOClick() {
    const int row = zel::LogGridModel::gridRow(StringGrid1->currentIndex().row());
    const zel::LogGrid& g = logbook_.grid();
    if (row < 1 || row > g.rowCount() - 2) return;
    if (!ctx_.prompter->destructiveQuestion(QStringLiteral("¿De verdad quieres borrar este contacto?")))
        return;
    DeleteRow(row);
    clearAddedNews();
    FLastRowInfo = -1;
    if (g.hasQsos()) StringGrid1->selectRow(zel::LogGridModel::viewRow(g.rowCount() - 2));
    Button1Click();
    dameconfirmados();
    emit qsoDeletedByUser(row);
    if (isContestLog()) emit scoreRecalculationRequested(false);
}

void TForm1::ReEnumerarClick() {
    if (isSharing()) {
        ctx_.prompter->message(QStringLiteral("En modo Master o Esclavo no puedes..."));
        return;
    }
    ctx_.prompter->message(QStringLiteral(
        "Si re-enumeras el log los esclavos deberán de reconectarse de nuevo de forma manual..."));
    const int row = zel::LogGridModel::gridRow(StringGrid1->currentIndex().row());
    if (row < 1 || row > logbook_.grid().rowCount() - 2) return;
    logbook_.renumber();
}
