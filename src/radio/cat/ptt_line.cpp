/*
 * PttLine keys and unkeys the transmitter by one of three means: VOX (nothing to do here), raising
 * RTS or DTR on a serial port, or asking the CAT rig returned by the `catRig` callback to
 * transmit. keyDown remembers the choice it keyed with, and keyUp undoes exactly that choice. A
 * different choice while keyed unkeys the old means first. closePort, also run by the destructor,
 * ends through keyUp when keyed.
 */
#include "radio/cat/ptt_line.h"

#include "radio/cat/rig_control.h"
#include "radio/cat/rig_modes.h"

namespace zel::cat {

PttLine::PttLine(std::unique_ptr<SerialControlLine> line, std::function<RigControl*()> catRig)
    : line_(std::move(line)), catRig_(std::move(catRig)) {}

PttLine::~PttLine() {
    closePort();
}

bool PttLine::keyDown(const PttChoice& choice, QString* error) {
    const bool same = choice.means == keyedWith_.means && choice.portName == keyedWith_.portName &&
                      choice.signal == keyedWith_.signal;
    // Keyed already by this very means (the rig was keyed first and the modem now starts):
    // nothing more to ask of it.
    if (keyed_ && same) return true;
    if (keyed_) keyUp();
    switch (choice.means) {
    case PttMeans::Vox:
        break;
    case PttMeans::SerialPort: {
        // With no serial line object this fails without setting `error`.
        if (!line_) return false;
        if (choice.portName.trimmed().isEmpty()) {
            if (error) *error = QStringLiteral("No hay puerto serie elegido para el PTT.");
            return false;
        }
        QString why;
        if (!line_->isOpen() && !line_->open(choice.portName, &why)) {
            if (error)
                *error =
                    QStringLiteral("No se pudo abrir el puerto %1 para el PTT: %2").arg(choice.portName, why);
            return false;
        }
        const bool raised = choice.signal == PttSignal::Rts ? line_->setRts(true) : line_->setDtr(true);
        // Both lines are dropped and the port closed, so a failed keying leaves no line half
        // raised and no port held.
        if (!raised) {
            line_->setRts(false);
            line_->setDtr(false);
            line_->close();
            if (error)
                *error =
                    QStringLiteral("No se pudo activar la línea PTT del puerto %1.").arg(choice.portName);
            return false;
        }
        break;
    }
    case PttMeans::Cat: {
        RigControl* rig = catRig_ ? catRig_() : nullptr;
        if (!rig) {
            if (error)
                *error = QStringLiteral("El control CAT no está conectado: no se puede pasar a transmisión.");
            return false;
        }
        // Success is reported as soon as setTx is called; the rig's answer is not waited for here.
        rig->setTx(kTxTransmit);
        break;
    }
    }
    keyed_ = true;
    keyedWith_ = choice;
    return true;
}

void PttLine::keyUp() {
    const PttChoice was = keyedWith_;
    const bool wasKeyed = keyed_;
    keyed_ = false;
    // Receive goes to the rig only when it was keyed. An open serial port is lowered and closed
    // either way.
    if (was.means == PttMeans::Cat) {
        if (wasKeyed) {
            if (RigControl* rig = catRig_ ? catRig_() : nullptr) rig->setTx(kTxReceive);
        }
    }
    if (line_ && line_->isOpen()) {
        if (was.signal == PttSignal::Rts)
            line_->setRts(false);
        else
            line_->setDtr(false);
        line_->close();
    }
}

void PttLine::closePort() {
    // keyUp already closes the port.
    if (keyed_) {
        keyUp();
        return;
    }
    if (line_ && line_->isOpen()) line_->close();
}

} // namespace zel::cat
