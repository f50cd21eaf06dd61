/*
 * Drives the push-to-talk serial line through a QSerialPort. A COM name is mapped to a ttyS
 * device, the port is opened at fixed settings, and DTR and RTS can be set only while it is open.
 */
#include "radio/cat/qt_serial_control_line.h"

#include <QRegularExpression>

namespace zel::cat {

QString serialDeviceForPortName(const QString& portName) {
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]*)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString name = portName.trimmed();
    const auto m = com.match(name);
    // Any COMn in any case, spaces trimmed, becomes ttyS(n-1): "com3" gives /dev/ttyS2. COM0 or
    // COM01 fail the pattern and pass through unchanged.
    if (m.hasMatch()) return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    return name;
}

bool QtSerialControlLine::open(const QString& portName, QString* error) {
    // Reopening releases the previous port first, so a new name never leaves the old one held.
    if (port_.isOpen()) port_.close();
    port_.setPortName(serialDeviceForPortName(portName));
    port_.setBaudRate(QSerialPort::Baud9600);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) {
        if (error) *error = port_.errorString();
        return false;
    }
    // Both lines are driven low right after opening, so opening alone never keys the transmitter.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    return true;
}

bool QtSerialControlLine::setDtr(bool high) {
    return port_.isOpen() && port_.setDataTerminalReady(high);
}

bool QtSerialControlLine::setRts(bool high) {
    return port_.isOpen() && port_.setRequestToSend(high);
}

void QtSerialControlLine::close() {
    if (port_.isOpen()) port_.close();
}

bool QtSerialControlLine::isOpen() const {
    return port_.isOpen();
}

} // namespace zel::cat
