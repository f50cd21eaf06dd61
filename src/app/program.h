#pragma once
// The whole program: seams, start-up block and the wiring between windows.
class TForm1;
namespace zel {
struct AppContext;
// Connects the windows created by the start-up block to the main window's entries.
void wireWindows(AppContext& ctx, TForm1* main);
// Registers the factories of every window this build has.
void registerWindows();
int runProgram(int argc, char** argv);
} // namespace zel
