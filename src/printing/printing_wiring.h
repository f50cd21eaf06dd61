#pragma once
// The printed log joined to the main window.
#include "platform/app_context.h"

class TForm1;

// "Imprimir &Log": writes lista.rtf in the program folder and shows the preview.
void ImprimirLog1Click(zel::AppContext& ctx, TForm1* main);

// The label queue's entries: the whole log, one grid row, or the queue as it stands.
void GeneraretiquetasdeQSL1Click(TForm1* main);
void EnviaraColadeImpresin1Click(TForm1* main, int logRow);
void AbrirEtiquetado1Click(TForm1* main);

// "Confirmar/VudidOZE" and the grid's "Confirmar/Imprimir QSL": the card designer and
// its preview of the selected row.
void VudidOZE1Click(TForm1* main);

// Registers the printed-log preview (TForm18) with the start-up block.
void registerPrintingWindows();
// Binds "Imprimir &Log".
void installPrinting(zel::AppContext& ctx, TForm1* main);
