#pragma once
#include "contest/scoreboard.h"
#include "logbook/entry_panel.h"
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
class SaveStatus;
} // namespace zel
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
    // The main window's caption, with the open log's name when there is one.
    static QString captionFor(const QString& logName);
    void MensajeTray(const QString& titulo, const QString& mensaje);

    // Steps of the window's life.
    void FormCreate();
    void FormShow();
    // Puts the grid/panel divider where the user left it (settings key of its own).
    void restoreGridSplit();
    // Runs the close steps; true when the program may end.
    bool FormCloseQuery();
    // Ends without the question: the user already chose to leave (the first start's
    // station dialog left without a station).
    void leaveUnasked();
    void Salir1Click();
    void EstiloNormal1Click();
    void EstiloOscuro1Click();
    void ActualizarMarcasEstilo();
    void Image1DblClick();

    // Entry panel.
    void Timer1Timer();
    // In real time, the time and date fields take the clock's reading now.
    void refreshClock();
    void Timer2Timer();
    void Timer3Timer();
    void CambioBanda();
    void storeLastBand();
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
    QString logName() const { return logbook_.session().name(); }
    // The open log's own station callsign (header line 2).
    QString stationCall() const { return logbook_.session().stationCall(); }

    // The entry panel's fields, for every window that reads or fills them.
    zel::EntryPanel& entryPanel() { return *entry_; }
    // `Edit1` gets the focus.
    void focusCallsign();
    // The partial-call list `ListBox1` is emptied.
    void clearPartialList();
    // The add button back to "&Añadir QSO" (it may show "DUPE!").
    void showAddButtonNormal();
    // The add button shows "DUPE!": the typed call is already in the log on this band and mode.
    bool addButtonShowsDupe() const;
    // With `esmgm` = 1, the digital-modes window's fields for the add (name, town, country,
    // locator).
    std::function<void(zel::QsoRequest&)> digiFields;

    // The log grid's selection, by grid row (0 is the title row).
    void selectLogRow(int row);
    int currentLogRow() const;
    // The view of the log grid, for the grid's own view features (columns, order, fonts,
    // pop-up menu); everyone else selects rows through the two calls above.
    QTableView* logView() { return StringGrid1; }
    // The label beside the add button that tells what the last add did.
    void setAddStatusText(const QString& text);
    // Busy cursor over the log while a log is fetched from the master.
    void setLogBusy(bool busy);
    // Where the "Contacto Actual" panel goes.
    void setContactPanel(QWidget* panel);
    // The "Contacto Actual" panel shows a QSO row: its own locator and distance.
    void showContactOfRow(int row);
    // The panel looks a call up for a band (an empty call clears it).
    void lookUpContact(const QString& call, const QString& band) { emit contactLookupRequested(call, band); }

    // The contest score: the value shown in the scoreboard `StringGrid2` and its label.
    void setScoreboard(const zel::Scoreboard& board);
    const zel::Scoreboard& scoreboard() const { return scoreboard_; }
    // "Recalcular Puntos": the whole log is rescored; with `storeInHeader` the scoreboard
    // also goes into the header file.
    void RecalcularPuntos1Click(bool storeInHeader = false);

    // Links that other features own. Each feature adds its own check; the window asks
    // them all, so no feature can hide another's answer.
    enum class Link { Slave, Sharing, Cat };
    void addLinkCheck(Link link, std::function<bool()> check);
    bool linkActive(Link link) const;
    bool isSlave() const { return linkActive(Link::Slave); }
    bool isSharing() const { return linkActive(Link::Sharing); }
    bool isCatConnected() const { return linkActive(Link::Cat); }

    // Status bar.
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;

    zel::Logbook& logbook() { return logbook_; }
    zel::AppContext& context() { return ctx_; }
    QString styleName() const { return styleName_; }

    // A failed save the close step has already shown: marked and retried, not shown again.
    std::function<void(const QString& path, const QString& error)> saveFailureToldHook;
    // Every failed save of the log, its header and the settings (the red mark, retries).
    zel::SaveStatus* saveStatus() const { return saveStatus_; }
    // Writes the open log's header as it stands; a failure is marked, told and retried as
    // the log's are, and asked about at close.
    bool saveLogHeader();
    std::function<void()> callbookLoginHook; // first show: logins of the ticked look-up switches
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
    // A close was asked for, before the question: windows keep their positions.
    void closeRequested();
    // The close is confirmed: features shut their sockets, timers and tray icons.
    void closing();
    // A log was opened or created (after every step of the window).
    void logOpened();
    // The open log is about to be replaced by another.
    void logClosed();
    // A QSO was added and shown, whatever its source. The steps that follow an add in
    // other windows (eQSL upload, PSK Reporter report, callbook look-up) start here.
    void qsoLogged(int row);
    // The typed call changed: the "Contacto Actual" panel looks it up (empty: clear).
    void contactLookupRequested(const QString& call, const QString& band);
    // The panel shows QSO row `row` from the log itself.
    void contactRowRequested(int row);
    // The log selection moved to QSO row `row`.
    void logRowSelected(int row);
    // The log selection moved to any row `row`, the entry row too.
    void logCurrentRowChanged(int row);
    void scoreRecalculationRequested(bool storeInHeader);
    void openLogWindowRequested();
    // "QRZ" beside the call: the station's web page.
    void stationPageRequested();
    void stationDialogRequested();
    // Rows were removed from the log by the user (row index as it was).
    void qsoDeletedByUser(int row);
    void earlierQsosRequested(const QString& call);
    void permanentCommentChanged(bool on);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // At close, every file other than the log that is still unsaved (header, settings) is
    // written again or asked about; false when the user goes back to the program.
    bool resolveOtherUnsavedFilesAtClose(const QStringList& leftLogPaths);
    // At close, logs opened earlier whose last write failed; false when the user goes back.
    bool resolveEarlierLogsAtClose(QStringList* leftLogs);
    zel::SaveStatus* saveStatus_ = nullptr;
    // The close steps once the program is to end: features shut down, the writer flushed.
    // The green "QSO Añadido" and the status "QSO añadido (...)" go: the log changed since.
    void clearAddedNews();
    void shutDown();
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

    void buildMenus();
    void buildToolbar();
    void buildCentral();
    void buildStatusBar();
    QAction* entry(QMenu* menu, const QString& caption);
    void paintRefused(QWidget* field);
    void resetFieldColour(QWidget* field);
    // The steps after every add, whatever its source, driven by the log's own signal.
    void afterAdd(int row, const zel::QsoAddOutcome& outcome);
    // The same for an import's rows, taken as one lot.
    void afterImport(int firstRow, int lastRow);
    // One path makes a log the open one, opened from disk or just created.
    void makeLogCurrent(const QStringList& header, const QString& headerPath, const QString& dataPath,
                        zel::LogStore store, const QList<int>& widths, bool created);
    void updateGuideLines();
    void switchStyle(const QString& estilo);
    // Band, mode and operator boxes from the open log's header.
    void fillEntryLists();
    void readPositionKey();

    zel::AppContext& ctx_;
    zel::Logbook logbook_;
    zel::LogGridModel* gridModel_ = nullptr;
    zel::EntryPanel* entry_ = nullptr;
    zel::Scoreboard scoreboard_ = zel::Scoreboard::initial();
    QMultiHash<int, std::function<bool()>> linkChecks_;
    GuideLines* guides_ = nullptr;
    QString styleName_ = QStringLiteral("Windows");
    bool closing_ = false;
    bool shown_ = false;
};

extern TForm1* Form1;
