#pragma once
// Mode and transmit values the CAT panel and the digital-modes window exchange with the
// rig layer. They keep the values the program has always stored and compared, whatever
// rig library answers underneath.
#include <QString>
#include <QtGlobal>

namespace zel::cat {

inline constexpr quint32 kModeCw = 0x00800000;
inline constexpr quint32 kModeCwReverse = 0x01000000;
inline constexpr quint32 kModeUsb = 0x02000000;
inline constexpr quint32 kModeLsb = 0x04000000;
inline constexpr quint32 kModeDigitalUpper = 0x08000000;
inline constexpr quint32 kModeDigitalLower = 0x10000000;
inline constexpr quint32 kModeAm = 0x20000000;
inline constexpr quint32 kModeFm = 0x40000000;

inline constexpr quint32 kTxReceive = 0x00200000;
inline constexpr quint32 kTxTransmit = 0x00400000;

// Name shown for a mode value; "FSK" for anything the table does not know.
QString RigModeName(quint32 mode);
// Mode value written by a mode button ("AM", "FM", "USB", "LSB", "DIG/U", "DIG/L", "CW");
// 0 for any other text.
quint32 modeValueForButton(const QString& text);

} // namespace zel::cat
