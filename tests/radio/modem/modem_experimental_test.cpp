// The experimental entries between two modems: GMSK, FSK, FSK-W and BPSK MBCS.
#include "loopback.h"

#include <QtTest>

using namespace zel::modem;
using namespace modemtest;

class ModemExperimentalTest : public QObject {
    Q_OBJECT

  private slots:
    void textArrivesWhole_data();
    void textArrivesWhole();
};

// Four modes times two rates gives eight rows, each named by mode and rate, for example "GMSK
// 31.25".
void ModemExperimentalTest::textArrivesWhole_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("baud");
    for (const auto& [name, mode] :
         {std::pair{"GMSK", int(kModeGmsk)}, std::pair{"FSK", int(kModeFsk)},
          std::pair{"FSK-W", int(kModeFskWide)}, std::pair{"BPSK MBCS", int(kModeBpskMbcs)}})
        for (double baud : {31.25, 125.0})
            QTest::addRow("%s %g", name, baud) << mode << baud;
}

void ModemExperimentalTest::textArrivesWhole() {
    QFETCH(int, mode);
    QFETCH(double, baud);
    // Lowercase letters, punctuation, braces and the multibyte UTF-8 "ñ" must all come back byte
    // for byte.
    const std::string text = "cq de ea4zzz: 599 tu, año {73}";
    // The transmitter sits at 1503 Hz while the receiver is told 1500, so decoding has to cope
    // with a 3 Hz carrier offset.
    const auto audio = throughRadio(transmit({mode, baud, 1503, 8000}, text, 1.0), 10.0, 11, 1.0);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wMode = mode;
    receiver.dblSpeed = baud;
    receiver.wRxCarrier = 1500;
    // The whole string must match, with no tolerance for lost or extra characters.
    QCOMPARE(QString::fromStdString(listen(receiver, audio).text), QString::fromStdString(text));
}

QTEST_GUILESS_MAIN(ModemExperimentalTest)
#include "modem_experimental_test.moc"
