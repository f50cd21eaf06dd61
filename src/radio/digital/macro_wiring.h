#pragma once
// The macro editor and the macro runner joined to the program.
#include "platform/app_context.h"

class TForm1;

// Registers the macro editor (TForm14) with the macro runner it edits for.
void registerMacroWindows();
// Binds "M&acros" of the "Modos Digitales" menu to the editor.
void installMacros(zel::AppContext& ctx, TForm1* main);
