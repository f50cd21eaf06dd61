#pragma once
// Every message box, question, input box and file dialog goes through a Prompter, so
// the windows can be driven headless: tests script the answers and read the texts.
#include <QList>
#include <QString>
#include <QStringList>

namespace zel {

class Prompter {
public:
    enum class Kind { Information, Warning, Error, Confirmation };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Prompter() = default;
    virtual void message(const QString& text, Kind kind = Kind::Information) = 0;
    // Yes/No question; true on Yes.
    virtual bool question(const QString& text) = 0;
    // Yes/No/Cancel question.
    virtual Answer questionWithCancel(const QString& text) = 0;
    // Returns false on cancel.
    virtual bool inputText(const QString& title, const QString& label, QString& value) = 0;
    // Empty when cancelled. `filter` uses the "Description (*.ext)|*.ext" form of the
    // program's dialogs.
    virtual QString openFileName(const QString& title, const QString& filter, const QString& dir = {}) = 0;
    virtual QString saveFileName(const QString& title, const QString& filter, const QString& suggested = {}) = 0;
};

// Answers from a script, in order; records every text shown. Unscripted questions
// answer No/Cancel and unscripted file dialogs are cancelled, so a test never hangs.
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        QString what; // "message", "question", "input", "open", "save"
        QString text;
        Kind kind = Kind::Information;
    };

    void message(const QString& text, Kind kind = Kind::Information) override;
    bool question(const QString& text) override;
    Answer questionWithCancel(const QString& text) override;
    bool inputText(const QString& title, const QString& label, QString& value) override;
    QString openFileName(const QString& title, const QString& filter, const QString& dir = {}) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& suggested = {}) override;

    void answerNext(Answer a) { answers_.append(a); }
    void inputNext(const QString& v) { inputs_.append(v); }
    void fileNext(const QString& path) { files_.append(path); }

    const QList<Shown>& shown() const { return shown_; }
    QStringList texts() const;
    QString lastText() const { return shown_.isEmpty() ? QString() : shown_.last().text; }
    void clear() { shown_.clear(); }

private:
    QList<Answer> answers_;
    QStringList inputs_;
    QStringList files_;
    QList<Shown> shown_;
};

// "Texto (*.ext)|*.ext|Otro (*.x)|*.x" -> "Texto (*.ext);;Otro (*.x)" for Qt dialogs.
QString qtFilterFromPipeFilter(const QString& filter);

} // namespace zel
