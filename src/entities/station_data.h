#pragma once
// The operator's own station as kept in the settings: sixteen keys that the station
// dialog edits and the rest of the program reads.
#include <QString>
#include <QStringList>

#include <optional>

namespace zel {

class SettingsStore;

struct StationData {
    QString callsign;         // Callsign
    QString name;             // Name
    QString address;          // Address
    QString zip;              // ZIP
    QString state;            // State
    QString country;          // Country
    QString locator;          // Locator
    QString email;            // Email
    QString web;              // Web
    QString transceiver;      // Transceptor (free text)
    QString antenna;          // Antena
    QString microphone;       // Microfono
    QString latitude;         // Latitud, decimal degrees as shown ("43.021")
    QString longitude;        // Longitud, east positive ("-5.958")
    QString comment;          // Comentario: the permanent QSO comment
    bool keepComment = false; // Mantener: "1" on, anything else off

    bool operator==(const StationData&) const = default;
};

// Keys in the order a save writes them (Mantener last).
const QStringList& stationKeys();

StationData loadStationData(const SettingsStore& settings);
// Writes every key at once; false when the settings file could not be written.
bool saveStationData(SettingsStore& settings, const StationData& data);

// Latitude and longitude texts of the locator's centre, as the dialog shows them;
// nothing for a locator that is not a valid 4- or 6-character one.
struct CoordinateTexts {
    QString latitude;
    QString longitude;
};
std::optional<CoordinateTexts> coordinatesFromLocator(const QString& locator);

// The start-up check: the program needs the call, the name and a position.
bool hasLocatorLength(const StationData& data);
bool isStationComplete(const StationData& data);

// Fields a save refuses, in the order the dialog checks them.
enum class StationField { Callsign, Name, Locator };
QList<StationField> stationFieldsToFix(const StationData& data);

} // namespace zel
