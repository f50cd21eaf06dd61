#pragma once
// Choosing the file a window saves to: the save dialog, the default extension when the name
// has none, and the one question about replacing a file that exists. Every answer but Yes
// to that question means nothing is written and the window stays as it was, with what the
// user typed in it.
#include "platform/prompter.h"

namespace zel {

// The path to write, or empty when the user cancelled the dialog or did not want the
// existing file replaced. `overwriteQuestion` is the window's own text for that question
// (Enter answers No).
QString chooseSaveTarget(Prompter& prompter, const QString& title, const QString& filter,
                         const QString& extension, const QString& overwriteQuestion,
                         const QString& suggested = {});

} // namespace zel
