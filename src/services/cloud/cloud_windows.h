#pragma once
// The club's cloud backup on the main window: the submenu's two items, the window
// "Copias de Seguridad" (list, download, delete) and the log manager's "Importa Nube".
#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class TForm1;

namespace zel {
struct AppContext;
class CloudBackup;
} // namespace zel

class TForm22 : public QDialog {
    Q_OBJECT
  public:
    TForm22(zel::AppContext& ctx, TForm1* main, zel::CloudBackup* backup, QWidget* parent = nullptr);
    ~TForm22() override;

    void openModal();
    std::function<void(TForm22&)> modalRunner;

    void FormShow();
    void SpeedButton1Click(); // "&Ver Libros de Guardia"
    void DescargarLibrodeGuardia1Click();
    void borrarLibrodeGuardia1Click();
    void FormClose();
    bool connected() const { return connected_; }
    // The club user name whose folder is shown.
    QString member() const;

    QPushButton* SpeedButton1 = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *DescargarLibrodeGuardia1 = nullptr, *borrarLibrodeGuardia1 = nullptr;

  protected:
    void done(int result) override;

  private:
    void fillList(const QStringList& names);
    void setConnected(bool on);

    zel::AppContext& ctx_;
    TForm1* main_;
    zel::CloudBackup* backup_;
    bool connected_ = false;
};

extern TForm22* Form22;

namespace zel {

class CloudWiring : public QObject {
    Q_OBJECT
  public:
    CloudWiring(AppContext& ctx, TForm1* main);

    void N10Click(); // "Guardar Copia de Seguridad en Servidor ZEL"
    void DescargarcopiadeSeguridaddelServidordelZEL1Click();
    void ImportaNubeClick(); // `TForm19.Button2Click`

  private:
    AppContext& ctx_;
    TForm1* main_;
    CloudBackup* backup_;
};

void registerCloudWindows();
void installCloud(AppContext& ctx, TForm1* main);
CloudBackup* cloudBackupOf(TForm1* main);

} // namespace zel
