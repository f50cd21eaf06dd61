#pragma once
// A rig that answers at once from memory and remembers what it was told.
#include "radio/cat/ptt_line.h"
#include "radio/cat/rig_control.h"
#include "radio/cat/rig_modes.h"

#include <QList>
#include <QStringList>

namespace zel::test {

class FakeRig : public cat::RigControl {
  public:
    // When false, open() never answers (a rig that hangs).
    bool answersOpen = true;
    bool openSucceeds = true;
    QString openError = QStringLiteral("sin respuesta");
    cat::RigState rig;
    QList<qint64> tunedTo;
    QList<quint32> modesSet;
    QList<quint32> txSet;
    int opens = 0;
    int closes = 0;
    bool up = false;

    void open(const cat::RigSettings&) override {
        ++opens;
        if (!answersOpen) return;
        up = openSucceeds;
        emit opened(openSucceeds, openSucceeds ? QString() : openError);
    }
    void close() override {
        ++closes;
        up = false;
    }
    bool isOpen() const override { return up; }
    cat::RigState state() const override { return rig; }
    void poll() override {}
    void SetSimplexMode(qint64 hz) override { tunedTo.append(hz); }
    void setMode(quint32 mode) override { modesSet.append(mode); }
    void setTx(quint32 tx) override {
        txSet.append(tx);
        rig.transmitting = tx == cat::kTxTransmit;
        if (confirmsTx) emit txConfirmed(rig.transmitting);
    }
    // When false, a keying is taken but never confirmed (a rig that has not answered yet).
    bool confirmsTx = true;
    void setFrequency(qint64 hz) {
        rig.valid = true;
        rig.frequencyHz = hz;
    }
};

// Records every change of the two control lines.
class FakeSerialLine : public cat::SerialControlLine {
  public:
    struct Shared {
        bool open = false;
        bool dtr = false;
        bool rts = false;
        bool failOpen = false;
        QString openedPort;
        QStringList log;
    };
    explicit FakeSerialLine(Shared* s) : s_(s) {}

    bool open(const QString& portName, QString* error) override {
        s_->log << QStringLiteral("open %1").arg(portName);
        if (s_->failOpen) {
            if (error) *error = QStringLiteral("no existe");
            return false;
        }
        s_->open = true;
        s_->dtr = s_->rts = false;
        s_->openedPort = portName;
        return true;
    }
    bool setDtr(bool high) override {
        s_->log << QStringLiteral("dtr %1").arg(high);
        if (!s_->open) return false;
        s_->dtr = high;
        return true;
    }
    bool setRts(bool high) override {
        s_->log << QStringLiteral("rts %1").arg(high);
        if (!s_->open) return false;
        s_->rts = high;
        return true;
    }
    void close() override {
        // Lines keep their level here, so a line left raised before closing shows.
        s_->log << QStringLiteral("close");
        s_->open = false;
    }
    bool isOpen() const override { return s_->open; }

  private:
    Shared* s_;
};

} // namespace zel::test
