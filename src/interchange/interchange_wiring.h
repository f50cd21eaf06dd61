#pragma once
class TForm1;
namespace zel {
struct AppContext;
// Export window, import previews and their progress windows, created at start-up.
void registerInterchangeWindows();
// "&Exportar Log", "Importar &ADIF" and "I&mportar Cabrillo".
void installInterchange(AppContext& ctx, TForm1* main);
} // namespace zel

namespace zel {
// The two menu actions, reachable for tests.
void startAdifImport(AppContext& ctx, TForm1* main);
void startCabrilloImport(AppContext& ctx, TForm1* main);
} // namespace zel
