#pragma once
// Joins the transceiver dialog and the CAT panel to the program.
#include "platform/app_context.h"

#include <QString>

class TForm1;

// Status bar text of the toolbar "Control del Transceptor" while the link is not CAT.
inline const QString kCatNotChosenText = QStringLiteral(
    "El control del transceptor necesita \"CAT\" en General > Configurar CAT (Selección de Transceptor).");

// Factories of TForm12 and TForm13 for the start-up block.
void registerCatWindows();
// Menu and toolbar entries, the main window's CAT link check and the window's place at close.
void installCat(zel::AppContext& ctx, TForm1* main);
