/*
 * Converts between the rig-layer mode values and the captions of the mode buttons.
 */
#include "radio/cat/rig_modes.h"

namespace zel::cat {

QString RigModeName(quint32 mode) {
    switch (mode) {
    // CW and reverse CW share one caption, so the name cannot tell them apart.
    case kModeCw:
    case kModeCwReverse:
        return QStringLiteral("CW");
    case kModeUsb:
        return QStringLiteral("USB");
    case kModeLsb:
        return QStringLiteral("LSB");
    case kModeDigitalUpper:
        return QStringLiteral("DIG/U");
    case kModeDigitalLower:
        return QStringLiteral("DIG/L");
    case kModeAm:
        return QStringLiteral("AM");
    case kModeFm:
        return QStringLiteral("FM");
    // This includes 0, the value modeValueForButton gives for unknown text, so such a value shows
    // as FSK.
    default:
        return QStringLiteral("FSK");
    }
}

quint32 modeValueForButton(const QString& text) {
    // The comparison is exact and case-sensitive. Each of these seven captions maps to a value
    // whose RigModeName is the same caption.
    if (text == QLatin1String("AM")) return kModeAm;
    if (text == QLatin1String("FM")) return kModeFm;
    if (text == QLatin1String("USB")) return kModeUsb;
    if (text == QLatin1String("LSB")) return kModeLsb;
    if (text == QLatin1String("DIG/U")) return kModeDigitalUpper;
    if (text == QLatin1String("DIG/L")) return kModeDigitalLower;
    if (text == QLatin1String("CW")) return kModeCw;
    return 0;
}

} // namespace zel::cat
