#pragma once
class TForm1;
namespace zel {
struct AppContext;
// The mail settings dialog joins the start-up block.
void registerMailWindows();
// "&Correo" of the main menu: the notice, then the dialog.
void installMail(AppContext& ctx, TForm1* main);
} // namespace zel
