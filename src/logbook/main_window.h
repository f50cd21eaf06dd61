#pragma once
#include "logbook/logbook.h"
#include "logbook/partial_calls.h"
#include "platform/app_context.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStringListModel>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace zel {
class LogGridModel;
}
class GuideLines;

// Main window: the log grid, the entry panel, menus, toolbar and status bar.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(zel::AppContext& ctx, QWidget* parent = nullptr);
    ~TForm1() override;

    // Settings store access; `ruta` is accepted and ignored.
    QString leekey(const QString& ruta, const QString& nombre);
    void grabakey(const QString& ruta, const QString& nombre, const QString& dato);

    static QString GetAppVersion();
    void MensajeTray(const QString& titulo, const QString& mensaje);

    // Steps of the window's life.
    void FormCreate();
    void FormShow();
    // Puts the grid/panel divider where the user left it (settings key of its own).
    void restoreGridSplit();
    // Runs the close steps; true when the program may end.
    bool FormCloseQuery();
    void Salir1Click();
    void EstiloNormal1Click();
    void EstiloOscuro1Click();
    void ActualizarMarcasEstilo();
    void Image1DblClick();

    // Entry panel.
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void CambioBanda();
    void compruebapartereves(const QString& indi);
    void compruebabuscar(const QString& indi);
    void BorraLog();
    void Button1Click();
    void dameconfirmados();
    void SpeedButton1Click();
    // Builds an add request from the entry panel and the staging fields.
    zel::QsoRequest requestFromPanel() const;
    void ComboBox1Change();
    void ComboBox2Change();
    void Edit1Change();
    void Edit1Enter();
    void Edit4Change();
    void CheckBox1Click();
    void CheckBox2Click();
    void ActivarComentario1Click();
    void ListBox1DblClick(const QString& call);
    void setEntryPanelEnabled(bool on);

    // Opening and creating logs.
    // `TForm1.AbreLog`: opens logs/<log>.zlb; does nothing for an empty name.
    bool AbreLog(const QString& log);
    // Opens a header file and its data partner; all or nothing. False (with the message
    // shown) when either file is unsound; the open log then stays as it was.
    bool openLogFile(const QString& headerPath);
    // A log just written by the creation dialog becomes the open one.
    void adoptNewLog(const QStringList& header, const QString& headerPath);
    // Contest mode on or off: scoreboard panel, labels and "Recalcular Puntos".
    void setContestMode(bool on);
    void clearScoreboard();
    bool isContestLog() const;
    void DeleteRow(int row);
    void EliminarQSOClick();
    void ReEnumerarClick();
    QString logName() const { return Label49->text(); }

    // Status bar.
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;

    zel::Logbook& logbook() { return logbook_; }
    zel::AppContext& context() { return ctx_; }
    QString styleName() const { return styleName_; }

    // Hooks later windows connect; each is empty until its window exists.
    std::function<void(int row)> afterAddHook;      // fan-out beyond the log itself
    // Whole-log rescoring; with `storeInHeader` the scoreboard also goes into the header file.
    std::function<void(bool storeInHeader)> contestRescoreHook;
    std::function<void()> openLogWindowHook;        // "&Abrir/Crear"
    std::function<void()> stationDialogHook;        // "&Estación"
    std::function<void()> closeNetworkHook;         // close step 7
    std::function<bool()> isSlaveHook;              // slave link active
    std::function<bool()> catConnectedHook;         // CAT link up
    std::function<void(const QString& call, const QString& band)> contactPanelHook;
    std::function<bool()> sharingActiveHook;        // master or slave link active
    // A failed save the close step has already shown: marked and retried, not shown again.
    std::function<void(const QString& path, const QString& error)> saveFailureToldHook;
    std::function<void()> callbookLoginHook;        // first show: logins of the ticked look-up switches
    // Contest parameter `fc` (score factor from header line 84).
    double fc = 0;

    // Public fields of the main window.
    int FLastRowInfo = -1;
    QString ComentarioPermanente;
    QString Permanente = QStringLiteral("0");
    int esmgm = 0;
    int conexion_zel = 0;
    int maximizado = 0;
    bool FProcesandoRemoto = false;
    // Staging fields filled by other sources before they invoke the add.
    QString horasocket, fechasocket, bandasocket, modosocket, recibidasocket, enviadasocket, operadorsocket,
        gridsquare, freqsocket, comment;

    // Components.
    QTableView* StringGrid1 = nullptr;
    QTableWidget* StringGrid2 = nullptr;
    // Divider between the log grid and the panels under it; its position is kept.
    QSplitter* GridSplitter = nullptr;
    QFrame* Panel3 = nullptr;
    QFrame* Panel11 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* MaskEdit1 = nullptr;
    QLineEdit* MaskEdit2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton8 = nullptr;
    QPushButton* SpeedButton10 = nullptr;
    QLabel* Label39 = nullptr;
    QLabel* Label33 = nullptr;
    QLabel* Label67 = nullptr;
    QLabel* Label40 = nullptr; // station callsign of the open log
    QLabel* Label49 = nullptr; // log name
    QLabel* Label50 = nullptr; // "DME: " + municipality
    QLabel* Label68 = nullptr;
    QListView* ListBox1 = nullptr;
    zel::PartialCallList* ListBox1Items = nullptr;
    QLabel* Image1 = nullptr;
    QWidget* ContactPanelHost = nullptr;
    // Statistics and QSL counters.
    QLabel *Label37 = nullptr, *Label34 = nullptr, *Label42 = nullptr, *Label44 = nullptr, *Label46 = nullptr;
    QLabel *Label61 = nullptr, *Label64 = nullptr, *Label65 = nullptr, *Label57 = nullptr, *Label58 = nullptr,
           *Label59 = nullptr;
    QList<QLabel*> StatusBar1;
    QTimer Timer1, Timer2, Timer3, Timer5;

    // Menus.
    QMenu* General1 = nullptr;
    QMenu* ProcesarLog1 = nullptr;
    QMenu* ModosDigitales1 = nullptr;
    QMenu* PromocionRadio1 = nullptr;
    QMenu* Sincronizar1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* AbrirCrear1 = nullptr;
    QAction* Estacion1 = nullptr;
    QAction* Salir1 = nullptr;
    QAction* EstiloNormal1 = nullptr;
    QAction* EstiloOscuro1 = nullptr;
    QAction* RecalcularPuntos1 = nullptr;
    QAction* ReEnumerar1 = nullptr;
    QAction* Master1 = nullptr;
    QAction* Esclavo1 = nullptr;
    QAction* Desactivado1 = nullptr;
    QAction* PermitirAccesoAPI1 = nullptr;
    QAction* EnviaUDP1 = nullptr;
    QAction* EnviareQSL1 = nullptr;
    QAction* EnviarMyeQSL1 = nullptr;
    QAction* DatosQRZ1 = nullptr;
    QAction* DatosHamQTH1 = nullptr;
    QAction* DatosMyeQSL1 = nullptr;
    QAction* ActivarComentario1 = nullptr;
    QAction* EnviarCluster1 = nullptr;
    QAction* UsarICAO1 = nullptr;
    QAction* UsarColoquial1 = nullptr;
    QAction* AcercaDe1 = nullptr;
    QAction* LocatorCalculator1 = nullptr;
    // Entries whose windows register later; keyed by caption.
    QHash<QString, QAction*> entries;

    // Enables an entry of the menu table and connects it.
    void bindEntry(const QString& caption, std::function<void()> handler);

signals:
    // A log was opened or created (after every step of the window).
    void logOpened();
    // Rows were removed from the log by the user (row index as it was).
    void qsoDeletedByUser(int row);
    void earlierQsosRequested(const QString& call);
    void permanentCommentChanged(bool on);
    // The grid's selected row changed (grid row index).
    void gridRowSelected(int row);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildCentral();
    void buildStatusBar();
    QAction* entry(QMenu* menu, const QString& caption);
    void paintRefused(QWidget* field);
    void resetFieldColour(QWidget* field);
    void showAddButtonNormal();
    void updateGuideLines();
    void switchStyle(const QString& estilo);
    // Band, mode and operator boxes from the open log's header.
    void fillEntryLists();
    void readPositionKey();

    zel::AppContext& ctx_;
    zel::Logbook logbook_;
    zel::LogGridModel* gridModel_ = nullptr;
    GuideLines* guides_ = nullptr;
    QString styleName_ = QStringLiteral("Windows");
    bool closing_ = false;
    bool shown_ = false;
};

extern TForm1* Form1;
