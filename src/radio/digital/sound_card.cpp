#include "radio/digital/sound_card.h"

#include "platform/settings_store.h"
#include "radio/digital/modem_host.h"
#include "radio/modem/portaudio_device.h"

namespace zel::digital {

QList<int> offeredSampleRates() {
    return {8000, 11025, 22050, 44100, 48000};
}

SoundCardChoice readSoundCardChoice(const SettingsStore& store) {
    SoundCardChoice c;
    c.input = store.read(QString::fromLatin1(kSoundInputKey));
    c.output = store.read(QString::fromLatin1(kSoundOutputKey));
    bool ok = false;
    const int rate = store.read(QString::fromLatin1(kSoundRateKey)).trimmed().toInt(&ok);
    if (ok && offeredSampleRates().contains(rate)) c.sampleRate = rate;
    return c;
}

void writeSoundCardChoice(SettingsStore& store, const SoundCardChoice& choice) {
    store.write(QString::fromLatin1(kSoundInputKey), choice.input);
    store.write(QString::fromLatin1(kSoundOutputKey), choice.output);
    store.write(QString::fromLatin1(kSoundRateKey), QString::number(choice.sampleRate));
}

namespace {
QList<CardName> cards(bool recording) {
    QList<CardName> out;
    for (const modem::SoundCardInfo& c : modem::PortAudioDevice::listCards())
        if ((recording ? c.inputChannels : c.outputChannels) > 0)
            out.append({c.index, QString::fromStdString(c.name)});
    return out;
}
} // namespace

QList<CardName> recordingCards() {
    return cards(true);
}
QList<CardName> playingCards() {
    return cards(false);
}

std::optional<int> findCard(const QList<CardName>& cards, const QString& name) {
    if (name.isEmpty()) return -1;
    for (const CardName& c : cards)
        if (c.name == name) return c.index;
    return std::nullopt;
}

std::unique_ptr<modem::AudioDevice> openSoundCard(const SoundCardChoice& choice, QString* error) {
    const auto in = findCard(recordingCards(), choice.input);
    const auto out = findCard(playingCards(), choice.output);
    if (!in || !out) {
        if (error)
            *error =
                QStringLiteral("No se encuentra la tarjeta de sonido \"%1\"; elija otra en la configuración "
                               "de audio.")
                    .arg(!in ? choice.input : choice.output);
        return nullptr;
    }
    auto device = std::make_unique<modem::PortAudioDevice>();
    std::string why;
    if (!device->open(*in, *out, choice.sampleRate, why, kPlayAheadMs / 1000.0)) {
        if (error) *error = QString::fromStdString(why);
        return nullptr;
    }
    return device;
}

} // namespace zel::digital
