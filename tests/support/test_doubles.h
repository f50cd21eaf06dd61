#pragma once
// Stand-ins for the seams a window is handed: scripted dialogs, a clock that moves only
// when told, and recorders for tray balloons and opened addresses.
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/prompter.h"
#include "support/test_doubles.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

namespace zel {

// Answers from a script, in order; records every text shown. Unscripted questions
// answer No/Cancel and unscripted file dialogs are cancelled, so a test never hangs.
class ScriptedPrompter : public Prompter {
  public:
    struct Shown {
        QString what; // "message", "question", "input", "open", "save", "save, caller asks"
        QString text;
        Kind kind = Kind::Information;
        Answer defaultAnswer = Answer::Ok; // the button Enter presses, for a question
        QString title = {};                // a message's own title; empty for the program's name
    };

    void message(const QString& text, Kind kind = Kind::Information) override {
        shown_.append({QStringLiteral("message"), text, kind});
    }
    void titledMessage(const QString& title, const QString& text, Kind kind) override {
        shown_.append({QStringLiteral("message"), text, kind, Answer::Ok, title});
    }
    bool question(const QString& text, Answer defaultAnswer = Answer::Yes) override {
        shown_.append({QStringLiteral("question"), text, Kind::Confirmation, defaultAnswer});
        return !answers_.isEmpty() && answers_.takeFirst() == Answer::Yes;
    }
    Answer questionWithCancel(const QString& text) override {
        shown_.append({QStringLiteral("question"), text, Kind::Confirmation, Answer::Yes});
        return answers_.isEmpty() ? Answer::Cancel : answers_.takeFirst();
    }
    bool inputText(const QString& title, const QString& label, QString& value) override {
        shown_.append({QStringLiteral("input"), title + QLatin1Char('|') + label, Kind::Information});
        if (inputs_.isEmpty()) return false;
        value = inputs_.takeFirst();
        return true;
    }
    QString openFileName(const QString& title, const QString&, const QString& = {}) override {
        shown_.append({QStringLiteral("open"), title, Kind::Information});
        return files_.isEmpty() ? QString() : files_.takeFirst();
    }
    QString saveFileName(const QString& title, const QString&, const QString& = {}) override {
        shown_.append({QStringLiteral("save"), title, Kind::Information});
        return files_.isEmpty() ? QString() : files_.takeFirst();
    }

    // The dialog that leaves the question about an existing file to its caller.
    QString saveFileNameCallerConfirms(const QString& title, const QString&, const QString& = {}) override {
        shown_.append({QStringLiteral("save, caller asks"), title, Kind::Information});
        return files_.isEmpty() ? QString() : files_.takeFirst();
    }

    void answerNext(Answer a) { answers_.append(a); }
    void inputNext(const QString& v) { inputs_.append(v); }
    void fileNext(const QString& path) { files_.append(path); }

    const QList<Shown>& shown() const { return shown_; }
    QStringList texts() const {
        QStringList out;
        for (const auto& s : shown_)
            out << s.text;
        return out;
    }
    QString lastText() const { return shown_.isEmpty() ? QString() : shown_.last().text; }
    void clear() { shown_.clear(); }

  private:
    QList<Answer> answers_;
    QStringList inputs_;
    QStringList files_;
    QList<Shown> shown_;
};

class FakeClock : public Clock {
  public:
    explicit FakeClock(QDateTime utc = QDateTime(QDate(2026, 12, 14), QTime(10, 15, 0), Qt::UTC))
        : utc_(std::move(utc)) {}
    QDateTime nowUtc() const override { return utc_; }
    QDateTime nowLocal() const override { return utc_.toLocalTime(); }
    qint64 monotonicMs() const override { return mono_; }
    void setUtc(const QDateTime& t) { utc_ = t; }
    void advanceMs(qint64 ms) {
        mono_ += ms;
        utc_ = utc_.addMSecs(ms);
    }

  private:
    QDateTime utc_;
    qint64 mono_ = 0;
};

class RecordingNotifier : public Notifier {
  public:
    void balloon(const QString& title, const QString& text) override { balloons << title + u'|' + text; }
    QStringList balloons;
};

class RecordingUrlOpener : public UrlOpener {
  public:
    void open(const QString& target) override { opened << target; }
    QStringList opened;
};

} // namespace zel
