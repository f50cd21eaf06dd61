#pragma once
class TForm1;
namespace zel {
struct AppContext;
// The DX cluster window joins the start-up block.
void registerClusterWindows();
// Menu entry and toolbar button, and the main window's close.
void installCluster(AppContext& ctx, TForm1* main);
} // namespace zel
