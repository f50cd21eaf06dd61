#pragma once
#include "entities/station_data.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zel {
struct AppContext;
}

// Station data dialog (Form3, "Información de la Estación"): the operator's own station,
// kept in the settings; its fields are the program's live copy of the station.
class TForm3 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm3(zel::AppContext& ctx, QWidget* parent = nullptr);
    ~TForm3() override;

    // Start-up check: loads the fields and, until the call, the name and a position are
    // there, opens the dialog modally (telling first when a kept locator is not usable).
    // Returns whether the station data are complete afterwards: false when the user left
    // the dialog without saving, and the program then ends.
    bool requireStationData();
    // Opens the dialog modally (toolbar and menu of the log window).
    void openModal();

    void FormCreate();   // loads the fields from the settings
    void BitBtn2Click(); // load and check (driven by the start-up only)
    void BitBtn1Click(); // "&Guardar"
    void Edit7Exit();    // leaving the locator field recomputes latitude and longitude

    // The fields as they stand, and back.
    zel::StationData fieldData() const;
    void setFieldData(const zel::StationData& data);

    // How the dialog is run modally; tests replace it so that nothing blocks.
    std::function<void(TForm3&)> modalRunner;

    QLineEdit* Edit1 = nullptr;  // Nombre
    QLineEdit* Edit2 = nullptr;  // Distintivo
    QLineEdit* Edit3 = nullptr;  // Dirección
    QLineEdit* Edit4 = nullptr;  // C. Postal
    QLineEdit* Edit5 = nullptr;  // Provincia
    QLineEdit* Edit6 = nullptr;  // País
    QLineEdit* Edit7 = nullptr;  // Locator
    QLineEdit* Edit8 = nullptr;  // Email
    QLineEdit* Edit9 = nullptr;  // Página Web
    QLineEdit* Edit10 = nullptr; // Transceptor
    QLineEdit* Edit11 = nullptr; // Antena
    QLineEdit* Edit12 = nullptr; // Micrófono
    QLineEdit* Edit13 = nullptr; // Mi Latitud (read-only)
    QLineEdit* Edit14 = nullptr; // Mi longitud (read-only)
    QLineEdit* Edit15 = nullptr; // permanent comment
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // "&Guardar"
    QPushButton* BitBtn2 = nullptr; // "&Cancelar", never shown

  signals:
    // A save set the permanent comment: the log window shows "Comentario Activado" in
    // its status panel 6 and ticks "Activar Comentario" when `active`.
    void permanentCommentChanged(bool active, const QString& comment);
    // The keys have been written.
    void stationSaved();

  protected:
    void reject() override;

  private:
    zel::AppContext& ctx_;
};

extern TForm3* Form3;
