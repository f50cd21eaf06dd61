#pragma once
// Joins the transceiver dialog and the CAT panel to the program.
#include "platform/app_context.h"

class TForm1;

// Factories of TForm12 and TForm13 for the start-up block.
void registerCatWindows();
// Menu and toolbar entries, the main window's CAT link check and the window's place at close.
void installCat(zel::AppContext& ctx, TForm1* main);
