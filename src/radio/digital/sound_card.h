#pragma once
// Which sound card the digital-modes window uses, kept in config.ini by name (a card's
// number changes when cards come and go), and opening it.
#include "radio/modem/audio_device.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zel {
class SettingsStore;
}

namespace zel::digital {

inline constexpr const char* kSoundInputKey = "DigiAudioIn";
inline constexpr const char* kSoundOutputKey = "DigiAudioOut";
inline constexpr const char* kSoundRateKey = "DigiAudioRate";

struct SoundCardChoice {
    QString input;  // card name; empty = the system's default
    QString output; // card name; empty = the system's default
    int sampleRate = 48000;
};

// Rates the dialog offers; any other stored value falls back to 48000.
QList<int> offeredSampleRates();
SoundCardChoice readSoundCardChoice(const SettingsStore& store);
void writeSoundCardChoice(SettingsStore& store, const SoundCardChoice& choice);

struct CardName {
    int index;
    QString name;
};
// Cards able to record and cards able to play, as PortAudio lists them now.
QList<CardName> recordingCards();
QList<CardName> playingCards();

// The card of a stored name: -1 for the default (empty name), nullopt when no card of that
// name is present.
std::optional<int> findCard(const QList<CardName>& cards, const QString& name);

// Opens the chosen cards; null with a Spanish reason when one is missing or will not open.
std::unique_ptr<modem::AudioDevice> openSoundCard(const SoundCardChoice& choice, QString* error);

} // namespace zel::digital
