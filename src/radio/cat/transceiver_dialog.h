#pragma once
#include "platform/app_context.h"
#include "radio/cat/ptt_line.h"
#include "radio/cat/rig_control.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

class TForm1;

// Transceiver dialog: how the transmitter is keyed, and where the rig is.
class TForm12 : public QDialog {
    Q_OBJECT
  public:
    TForm12(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm12() override;

    // "Selección de Transceptor": 0 "Vox", 1 "Puerto Serie", 2 "CAT ".
    int transceiverIndex() const;
    void setTransceiverIndex(int index);

    // Creation and "Cancelar": the stored choice back into the controls.
    void loadChoice();
    void acceptClick();
    void cancelClick();
    // "Configurar CAT": shows or hides the rig settings.
    void configureCatClick();

    // What the transmitter is keyed with: the choice "Aceptar" stored (or the one loaded at
    // creation), never the buttons as they stand while the dialog is open.
    zel::cat::PttChoice pttChoice() const { return accepted_; }
    zel::cat::PttLine& pttLine() { return *ptt_; }
    // Keys or unkeys the transmitter by the accepted choice; false with a reason. Unkeying
    // lets go only of what this program keyed.
    bool keyTransmitter(bool down, QString* error = nullptr);
    // Keyed by a means the rig confirms later (CAT): nothing may be sent until it does.
    bool keyingAwaitsRig() const;
    // Tests put a line of their own in place of the serial port.
    void setSerialLine(std::unique_ptr<zel::cat::SerialControlLine> line);

    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* RadioGroup1Items = nullptr;
    QComboBox* ComboBox1 = nullptr; // serial port
    QComboBox* ComboBox2 = nullptr; // serial line
    QPushButton* acceptButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* configureButton = nullptr;
    QGroupBox* rigGroup = nullptr;
    QSpinBox* rigModelBox = nullptr;
    QComboBox* rigModelList = nullptr; // Hamlib's models by maker and name
    QLineEdit* rigPathEdit = nullptr;
    QSpinBox* rigSpeedBox = nullptr;

  signals:
    // "Aceptar" let go of the line that had the transmitter keyed: the transmission ends.
    void pttClosed(const QString& reason);

  private:
    // The choice as the controls show it.
    zel::cat::PttChoice shownChoice() const;

    zel::AppContext& ctx_;
    std::unique_ptr<zel::cat::PttLine> ptt_;
    zel::cat::PttChoice accepted_;
};

extern TForm12* Form12;
