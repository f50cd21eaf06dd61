#pragma once
// Small behaviours shared by every window's edit fields: what typing may put in a field,
// and how a refused field is shown.
#include <QString>
#include <QValidator>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace zel {

// What the user types: every letter turned to upper case when `upper` (text::upperForLog),
// letters the log file cannot hold folded in any case, and, with `maxLength` > 0, no
// longer than that. Text put in by the program is shown whole, so nothing read from a
// log or a file is cut.
class TypedTextValidator : public QValidator {
  public:
    TypedTextValidator(int maxLength, bool upper, QObject* parent);
    State validate(QString& input, int& pos) const override;

  private:
    int maxLength_;
    bool upper_;
};

// Installs the rule above on a line edit.
void limitTypedText(QLineEdit* edit, int maxLength, bool upper);
// Upper case for the text typed into an editable combo box.
void upperCaseTyping(QComboBox* box);
// The same rule for a text box of several lines (a comment): letters the log cannot hold
// folded as typed or pasted, upper case too when `upper`.
void limitTypedText(QPlainTextEdit* box, bool upper);

// A field the program refused (the add, the editor's save): red until the user changes it.
void paintRefused(QWidget* field);
// Back to the field's own colours; does nothing for a field that is not marked.
void clearRefused(QWidget* field);
bool isRefused(const QWidget* field);

// Shows the field red for `ms` milliseconds, then in its own colours again. Returns at
// once: the window keeps working during the flash.
void flashRed(QWidget* field, int ms = 300);

} // namespace zel
