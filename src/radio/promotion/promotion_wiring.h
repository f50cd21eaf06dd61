#pragma once
// The promotion windows joined to the main window.
#include "platform/app_context.h"

class TForm1;

// Registers the promotion display (TForm7) and its control panel (TForm8).
void registerPromotionWindows();
// Binds "&Control" and "&Pantalla" of the "Promoción Radio" menu.
void installPromotion(zel::AppContext& ctx, TForm1* main);
