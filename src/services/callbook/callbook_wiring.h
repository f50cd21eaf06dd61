#pragma once
// The callbooks joined to the main window: switches, status panels 0-2, the look-ups
// after an add or an edit, the grid's pop-up items, the editor's "Descargar Info", the
// web pages, the reconnection timer and the club and bulk look-up windows.
#include <QObject>

class TForm1;

namespace zel {
struct AppContext;
class Callbooks;

// The main window's handlers for the callbooks, under their window's names.
class CallbookWiring : public QObject {
    Q_OBJECT
  public:
    CallbookWiring(AppContext& ctx, TForm1* main);

    void DatosdeQRZcom1Click(bool ticked); // "Datos de &HamQTH"
    void DatosdeQRZcom2Click(bool ticked); // "Datos de &QRZ"
    void DescargarInfo1Click();            // grid: "Descargar Info HamQTH"
    void DescargarInfoQRZcom1Click();      // grid: "Descargar Info QRZ.com"
    void QRZcom1Click();                   // grid: "Ver en &QRZ.com"
    void HamQTHcom1Click();                // grid: "Ver en &HamQTH"
    void SpeedButton10Click();             // entry panel "QRZ"
    void DescargaMasivadeQRZ1Click();      // "Descarga Masiva de DB"
    void Timer5Timer();
    void ReconexionTerminada();

  private:
    QString selectedCall() const;

    AppContext& ctx_;
    TForm1* main_;
    Callbooks* cb_;
};

void registerCallbookWindows();
void installCallbooks(AppContext& ctx, TForm1* main);
// The main window's callbooks, made on first use. The digital-modes window asks through
// `Callbooks::lookupForDigitalModes`.
Callbooks* callbooksOf(TForm1* main);
} // namespace zel
