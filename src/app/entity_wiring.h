#pragma once
class TForm1;
namespace zel {
struct AppContext;
// Entity tables, the "Contacto Actual" panel, the station dialog and the calculator.
void installEntities(AppContext& ctx, TForm1* main);
} // namespace zel
