#pragma once
// Push-to-talk: keys the transmitter by the means the transceiver dialog chose and
// guarantees the way back. Whatever ends a transmission (key up, a new choice, closing
// the port, the keyer going away) drops exactly what was raised.
#include <QString>

#include <functional>
#include <memory>

namespace zel::cat {

class RigControl;

// A serial port's two control lines; the Qt implementation lives with the windows.
class SerialControlLine {
  public:
    virtual ~SerialControlLine() = default;
    // Opens at 9600 8N1 without flow control, both lines low. False with a reason.
    virtual bool open(const QString& portName, QString* error) = 0;
    virtual bool setDtr(bool high) = 0;
    virtual bool setRts(bool high) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

enum class PttMeans { Vox = 0, SerialPort = 1, Cat = 2 };
enum class PttSignal { Dtr = 0, Rts = 1 };

struct PttChoice {
    PttMeans means = PttMeans::Vox;
    QString portName;
    PttSignal signal = PttSignal::Dtr;
};

class PttLine {
  public:
    // `catRig` gives the rig while the CAT link is up, null otherwise.
    PttLine(std::unique_ptr<SerialControlLine> line, std::function<RigControl*()> catRig);
    ~PttLine();
    PttLine(const PttLine&) = delete;
    PttLine& operator=(const PttLine&) = delete;

    // Keys the transmitter. False with a Spanish reason when the serial port cannot be
    // opened or its line raised, or CAT is chosen and its link is down; nothing stays
    // raised then. A rig that refuses CAT keying says so later (RigControl::txRefused).
    bool keyDown(const PttChoice& choice, QString* error = nullptr);
    // Drops what the last key-down raised, by the means it used, and closes the port.
    void keyUp();
    // The choice changed: unkey and let go of the port so the next key-down opens the new one.
    void closePort();
    bool keyed() const { return keyed_; }
    // The means the present keying used.
    PttMeans keyedMeans() const { return keyedWith_.means; }

  private:
    std::unique_ptr<SerialControlLine> line_;
    std::function<RigControl*()> catRig_;
    bool keyed_ = false;
    PttChoice keyedWith_;
};

} // namespace zel::cat
