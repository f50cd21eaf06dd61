#pragma once
// The DXCC panel and the CB statistics on the main menu.
#include "platform/app_context.h"

class TForm1;

namespace zel {

void registerAwardWindows();
// Binds "Control de Entidades DXCC" and "Control de Divisiones CB".
void installAwardWindows(AppContext& ctx, TForm1* main);

} // namespace zel
