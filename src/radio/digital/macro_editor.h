#pragma once
// Macro editor "Configuración de Macros" (TForm14): the twelve captions and texts, AUTO
// TIME, the button colours, and the macro set files. Its fields are the macros the
// digital-modes window sends, saved or not.
#include "platform/app_context.h"
#include "radio/digital/macro_runner.h"

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class MacroColorGrid;

class TForm14 : public QDialog, public zel::MacroSource {
    Q_OBJECT
  public:
    // A runner without a parent becomes the editor's.
    TForm14(zel::AppContext& ctx, zel::MacroRunner* runner, QWidget* parent = nullptr);
    ~TForm14() override;

    // Program start: the default set into the fields, then the button captions.
    void FormCreate();
    void FormShow();
    void TabbedNotebook1Click(int index);
    void Edit1KeyUp();
    void ponbotones();
    void Button1Click(); // "&Guardar Macros"
    void Button2Click(); // "&Abrir Macros"
    void Button3Click(); // "&Aceptar"

    // Opened from the main menu.
    void openEditor();
    // Opened by the right mouse button on macro button k: the grid takes that button's
    // colours and tab k is chosen.
    void openForButton(int k);
    // How the editor is run modally; tests replace it.
    std::function<void(TForm14&)> modalRunner;

    QString macroText(int k) const override;
    QString autoTimeText() const override;
    zel::MacroRunner* runner() const { return runner_; }

    // The set as the fields and the window's colours hold it.
    zel::MacroSet editorSet() const;
    // The help lines shown beside the tabs.
    static QStringList helpLines();

    QTabWidget* TabbedNotebook1 = nullptr;
    QList<QLineEdit*> texto;      // texto1 ... texto12
    QList<QPlainTextEdit*> macro; // macro1 ... macro12
    QLineEdit* Edit1 = nullptr;   // AUTO TIME
    MacroColorGrid* ColorGrid1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;

  private:
    int openTab() const; // 1-12
    // The set as the buttons will show it once `ponbotones` has run: the editor's set with the
    // grid's colours for the open tab.
    zel::MacroSet setAsShown() const;
    void putIntoFields(const zel::MacroSet& set);

    zel::AppContext& ctx_;
    zel::MacroRunner* runner_;
};

extern TForm14* Form14;
