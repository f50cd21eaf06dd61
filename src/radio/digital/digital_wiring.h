#pragma once
// Joins the digital-modes window to the program.
#include "platform/app_context.h"

class TForm1;

// Factory of TForm11 for the start-up block.
void registerDigitalWindows();
// "&Mostrar" and the toolbar's "Modos Digitales" show the window; a call taken in it is looked
// up in the callbooks.
void installDigital(zel::AppContext& ctx, TForm1* main);
