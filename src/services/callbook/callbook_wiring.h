#pragma once
// The callbooks joined to the main window: switches, status panels 0-2, the look-ups
// after an add or an edit, the grid's pop-up items, the editor's "Descargar Info", the
// web pages, the reconnection timer and the club and bulk look-up windows.
class TForm1;

namespace zel {
struct AppContext;
class Callbooks;

void registerCallbookWindows();
void installCallbooks(AppContext& ctx, TForm1* main);
// The main window's callbooks, made on first use. The digital-modes window asks through
// `Callbooks::lookupForDigitalModes`.
Callbooks* callbooksOf(TForm1* main);
} // namespace zel
