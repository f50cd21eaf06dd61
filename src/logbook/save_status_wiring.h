#pragma once
// Shows the log writer's failures on the main window: a message box once, and a red mark
// at the right of the status bar, naming the unsaved file, for as long as it stays unsaved.
class TForm1;

namespace zel {
class SaveStatus;

SaveStatus* wireSaveStatus(TForm1& form);
} // namespace zel
