#pragma once
// Small behaviours of the dialogs' edit fields.
#include <QString>

class QLineEdit;
class QWidget;

namespace zel {

// Limits what the user types to `maxLength` characters (0: no limit) and, when `upper`,
// turns it to upper case. Text set by the program is left whole.
void limitTypedText(QLineEdit* edit, int maxLength, bool upper);

// Shows the field red for `ms` milliseconds, then in its own colours again. Returns at
// once: the window keeps working during the flash.
void flashRed(QWidget* field, int ms = 300);

} // namespace zel
