#pragma once
// The main window's entry panel: the fields a QSO is typed into. Every window that reads
// or fills them (the CAT panel, the cluster, the promotion panel, other stations and
// programs) goes through this object; the widgets themselves stay the main window's own.
#include <QObject>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace zel {

class EntryPanel : public QObject {
    Q_OBJECT
  public:
    struct Fields {
        QLineEdit* call = nullptr;        // `Edit1` "Distintivo"
        QLineEdit* rstReceived = nullptr; // `Edit2` "RST Rec."
        QLineEdit* rstSent = nullptr;     // `Edit3` "RST Env."
        QLineEdit* exchange = nullptr;    // `Edit5` "Inter."
        QComboBox* band = nullptr;        // `ComboBox1` "Banda"
        QComboBox* mode = nullptr;        // `ComboBox2` "Modo"
        QComboBox* operatorBox = nullptr; // `ComboBox3` "Operador"
        QLineEdit* frequency = nullptr;   // `Edit4` "Frecuencia"
        QLineEdit* time = nullptr;        // `MaskEdit1` "UTC:"
        QLineEdit* date = nullptr;        // `MaskEdit2` "Fecha:"
        QCheckBox* realTime = nullptr;    // `CheckBox1` "En Tiempo Real"
    };
    EntryPanel(const Fields& fields, QObject* parent = nullptr);

    QString callsign() const;
    void setCallsign(const QString& call);
    QString rstReceived() const;
    QString rstSent() const;
    void setRst(const QString& received, const QString& sent);
    QString exchange() const;
    void setExchange(const QString& text);
    bool exchangeEnabled() const;
    void setExchangeEnabled(bool on);

    // Band, mode and operator are logged in capitals, however they were typed or set.
    QString band() const;
    // Another window chose a band: the band change runs (duplicate check, `LastBand`,
    // the band's usual frequency when no rig is connected).
    void setBand(const QString& band);
    // Shows a band without running the band change (a log being opened, a band found
    // from the frequency).
    void showBand(const QString& band);
    QStringList bandList() const;
    // Replaces the band list and shows `selected` (the first entry when it is missing).
    void setBandList(const QStringList& bands, const QString& selected);

    QString mode() const;
    int modeIndex() const;
    void setMode(const QString& mode);
    void showMode(const QString& mode);
    QStringList modeList() const;
    void setModeList(const QStringList& modes, const QString& selected);

    QString operatorName() const;
    void setOperatorName(const QString& name);
    void setOperators(const QStringList& operators);

    QString frequency() const;
    // Runs what a typed frequency runs (`LastFreq`).
    void setFrequency(const QString& mhz);
    // Shows a frequency without storing it as the last one.
    void showFrequency(const QString& mhz);
    // The CAT panel drives band and frequency while the rig is followed.
    void setBandAndFrequencyEnabled(bool on);

    QString dateText() const;
    QString timeText() const;
    void setDateTime(const QString& date, const QString& time);
    bool realTime() const;
    void setRealTime(bool on);

  signals:
    void callsignChanged(const QString& call);
    // The band changed: picked from the list, typed and confirmed, or set by another
    // window. Not for `showBand`.
    void bandChanged(const QString& band);
    void modeChanged(const QString& mode);
    void frequencyChanged(const QString& mhz);
    void operatorChanged(const QString& name);
    void realTimeChanged(bool on);

  private:
    void commitTypedBand();
    void commitTypedMode();
    void announceBand();
    void announceMode();
    static void place(QComboBox* box, const QString& text);

    Fields f_;
    QString lastBand_;
    QString lastMode_;
    int quiet_ = 0;
};

} // namespace zel
