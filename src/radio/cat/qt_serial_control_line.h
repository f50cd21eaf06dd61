#pragma once
// The push-to-talk serial line on QSerialPort.
#include "radio/cat/ptt_line.h"

#include <QSerialPort>

namespace zel::cat {

// "COM1" … "COM15" name the first serial ports; any other text is a device name as it stands.
QString serialDeviceForPortName(const QString& portName);

class QtSerialControlLine : public SerialControlLine {
  public:
    bool open(const QString& portName, QString* error) override;
    bool setDtr(bool high) override;
    bool setRts(bool high) override;
    void close() override;
    bool isOpen() const override;

  private:
    QSerialPort port_;
};

} // namespace zel::cat
