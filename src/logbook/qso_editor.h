#pragma once
#include "logbook/awards.h"
#include "logbook/editor_rules.h"
#include "platform/app_context.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TForm1;

// QSO editor "Editar Contacto": one log row at a time, modal, written back by "&Guardar".
class TForm5 : public QDialog {
    Q_OBJECT
  public:
    TForm5(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm5() override;

    // Fills the fields from QSO row `row` and shows the window; false for the title or
    // entry row. The QSO is remembered by its row id and number, not by the index,
    // since rows may move or go while the window is open.
    bool openRow(int row);

    void FormShow();
    void FormHide();
    void SpeedButton2Click(); // "&Guardar"
    void SpeedButton1Click(); // "&Cancelar"
    void SpeedButton4Click(); // "Descargar Info"
    void SpeedButton6Click(); // "&Añadir Referencia"
    void SpeedButton7Click(); // "+Diploma"
    void EditarEntrada1Click();
    void EliminarEntrada1Click();
    void Edit1Change();
    void Edit2Change();
    void Edit3Change();
    void ComboBox1Change();

    zel::QsoEditorFields fields() const;
    // Sets every field that does not already hold its value (the others keep their cursor).
    void setFields(const zel::QsoEditorFields& f);

    // The open QSO's row may have changed outside the editor (a callbook reply, another
    // station's EDITAR, an eQSL mark): what arrived reaches the fields the user left alone.
    // Runs on every replace of the row, and again before the save writes the fields, so a
    // change made without a signal is not written over either.
    void rowChangedElsewhere();
    // Values from outside for the open QSO: each field that went from `seen` to `now` shows
    // `now`, unless the user changed it since it showed `shown` (zel::withArrivedValues).
    void applyArrivedValues(const zel::QsoEditorFields& seen, const zel::QsoEditorFields& now,
                            const zel::QsoEditorFields& shown);

    // The award names as the list holds them (sorted).
    QStringList awardNames() const;
    // A DIPLOMA message from another station: replaces the list and the file. Nothing
    // changes when no usable name arrives.
    zel::ReceivedAwards applyReceivedAwards(const QString& value);

    // Row of the last QSO opened (and saved) in the editor.
    int filaEditada = 0;
    // The row of the QSO the editor shows now, found by its identity (rows may have moved
    // since it opened); -1 while the editor is closed or its QSO is gone.
    int editedRow() const { return isVisible() ? locateEditedRow() : -1; }

    QTabWidget* TabbedNotebook1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
              *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr, *Edit10 = nullptr,
              *Edit11 = nullptr, *Edit12 = nullptr, *Edit13 = nullptr, *Edit14 = nullptr;
    QLineEdit *MaskEdit1 = nullptr, *MaskEdit2 = nullptr;
    QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox3 = nullptr, *ComboBox4 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr;
    QPlainTextEdit* Memo3 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton4 = nullptr,
                *SpeedButton6 = nullptr, *SpeedButton7 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *EditarEntrada1 = nullptr, *EliminarEntrada1 = nullptr;

  signals:
    // A QSO was rewritten by the user (not while a message from another station is being
    // applied): the network announces it as EDITAR with these fields and `row` as ESTE.
    void editSaved(int row, const zel::QsoEditorFields& fields);
    // The user added an award name: the network sends DIPLOMA with every name.
    void awardsListChanged(const QStringList& names);
    // The save asks for the background callbook look-up of the QSO.
    void callbookLookupRequested(int row, const QString& number);
    // "Descargar Info" on the contact page.
    void downloadInfoRequested();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build();
    void setAwardNames(const QStringList& names);
    bool storeAwardNames(const QStringList& names);
    int locateEditedRow() const;
    void paintRefused(QWidget* field);
    static void resetColour(QWidget* field);

    zel::AppContext& ctx_;
    TForm1* main_;
    quint64 editedRowId_ = 0;
    QString editedNumber_;
    QString editedCall_;
    QString editedLogPath_;
    bool savedSinceShow_ = false;
    // The row's fields as the editor last took them from the log, and what the fields
    // showed then: a field that differs from `shown_` is one the user changed.
    zel::QsoEditorFields rowSeen_;
    zel::QsoEditorFields shown_;
    bool saving_ = false;
};

extern TForm5* Form5;
