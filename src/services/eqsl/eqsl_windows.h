#pragma once
// The eQSL windows: the account dialog, the mailbox panel and the card viewer.
#include "services/eqsl/eqsl_messages.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QTableView>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class TForm1;

namespace zel {
struct AppContext;
class EqslService;
} // namespace zel

// Account dialog "Acceso a eQSL": the account the whole program uses.
class TForm25 : public QDialog {
    Q_OBJECT
  public:
    TForm25(zel::AppContext& ctx, QWidget* parent = nullptr);
    ~TForm25() override;

    void openModal();
    std::function<void(TForm25&)> modalRunner;

    void FormCreate();
    void SpeedButton2Click(); // "&Guardar"
    void SpeedButton1Click(); // "&Cerrar"
    zel::EqslAccount account() const;

    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;

  private:
    zel::AppContext& ctx_;
};

// Card viewer "Ver eQSL": the picture, with "Guardar imagen como..." on a right click.
class TForm27 : public QDialog {
    Q_OBJECT
  public:
    TForm27(zel::AppContext& ctx, QWidget* parent = nullptr);
    ~TForm27() override;

    void openModal();
    std::function<void(TForm27&)> modalRunner;

    // False when the bytes are no picture.
    bool setPicture(const QByteArray& bytes, const QString& name);
    void GuardarImagenClick();
    void SpeedButton1Click(); // "&Cerrar"

    QLabel* WebBrowser1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QAction* GuardarImagen1 = nullptr;
    QByteArray picture() const { return bytes_; }

  private:
    zel::AppContext& ctx_;
    QByteArray bytes_;
    QString name_;
};

// The mailbox table: the rows as they were read (each value held once, repeated values
// shared between rows), shown through a model rather than one item per cell, which took
// several times the size of the reply. The last row is always the empty one.
class MailboxGrid : public QTableView {
    Q_OBJECT
  public:
    explicit MailboxGrid(QWidget* parent = nullptr);

    void setRows(QList<zel::MailboxRow> rows);
    // Lets go of every row: the table shows only the empty one.
    void clearRows() { setRows({}); }
    const QList<zel::MailboxRow>& rows() const;
    int rowCount() const;
    QString text(int row, int column) const;
    int currentRow() const;
    void setCurrentCell(int row, int column);

  private:
    class Model;
    Model* model_;
};

// eQSL panel "Panel de eQSL": the mailboxes, marking and cards.
class TForm26 : public QDialog {
    Q_OBJECT
  public:
    TForm26(zel::AppContext& ctx, TForm1* main, zel::EqslService* service, QWidget* parent = nullptr);
    ~TForm26() override;

    void openModal();
    std::function<void(TForm26&)> modalRunner;

    void FormShow();
    void ComboBox2Change();
    void DateTimePicker1Exit();
    void descargaBuzon();
    void limpiaimporta();
    void Button1Click();         // "Marcar Todas las Recibidas"
    void MarcarRecibida1Click(); // pop-up "Marcar Recibida"
    void StringGrid1DblClick();
    void DescargarTarjeta1Click();

    zel::EqslMailbox shownMailbox() const;
    const QList<zel::MailboxRow>& tableRows() const;
    // A mailbox read from the service's file, sorted newest first: into the table.
    void mailboxLoaded(const QList<zel::MailboxRow>& rows, const QString& problem);

    QLabel *Label2 = nullptr, *Label14 = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QPushButton* Button1 = nullptr;
    MailboxGrid* StringGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *DescargarTarjeta1 = nullptr, *MarcarRecibida1 = nullptr;

  protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

  private:
    void placeWaitWindow();
    void fillTable(const QList<zel::MailboxRow>& rows);
    int selectedTableRow() const;
    void cardRequested();
    void afterMarks(const QList<int>& rows);

    zel::AppContext& ctx_;
    TForm1* main_;
    zel::EqslService* service_;
    zel::EqslMailbox loaded_ = zel::EqslMailbox::Entrada;
    zel::EqslMailbox requested_ = zel::EqslMailbox::Entrada;
    QDate loadedFrom_, loadedTo_; // the range of the last load asked for
};

extern TForm25* Form25;
extern TForm26* Form26;
extern TForm27* Form27;
