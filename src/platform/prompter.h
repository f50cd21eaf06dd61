#pragma once
// Every message box, question, input box and file dialog goes through a Prompter, so
// the windows can be driven headless.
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
    // A message under a title of its own ("ERROR eQSL") instead of the program's name.
    virtual void titledMessage(const QString& title, const QString& text, Kind kind) {
        Q_UNUSED(title);
        message(text, kind);
    }
    // Yes/No question; true on Yes. `defaultAnswer` is the button Enter presses.
    virtual bool question(const QString& text, Answer defaultAnswer = Answer::Yes) = 0;
    // A question whose Yes destroys, clears, replaces or overwrites something (a log, a QSO,
    // a queue, a reference, a file): Enter alone answers No, so that an Enter pressed without
    // reading keeps the data. Every such question is asked here.
    bool destructiveQuestion(const QString& text) { return question(text, Answer::No); }
    // Yes/No/Cancel question.
    virtual Answer questionWithCancel(const QString& text) = 0;
    // Returns false on cancel.
    virtual bool inputText(const QString& title, const QString& label, QString& value) = 0;
    // Empty when cancelled. `filter` uses the "Description (*.ext)|*.ext" form of the
    // program's dialogs.
    virtual QString openFileName(const QString& title, const QString& filter, const QString& dir = {}) = 0;
    virtual QString saveFileName(const QString& title, const QString& filter,
                                 const QString& suggested = {}) = 0;
    // The same dialog without a question of its own about an existing file, for a caller
    // that asks it once itself through `question`.
    virtual QString saveFileNameCallerConfirms(const QString& title, const QString& filter,
                                               const QString& suggested = {}) {
        return saveFileName(title, filter, suggested);
    }
};

// "Texto (*.ext)|*.ext|Otro (*.x)|*.x" -> "Texto (*.ext);;Otro (*.x)" for Qt dialogs.
QString qtFilterFromPipeFilter(const QString& filter);

// Where a file dialog opens: `given` when it is an absolute path; otherwise (empty, or a
// bare file name to propose) in `lastFolder`, the folder of the last file chosen, or in
// `home` before any was chosen. Never the folder the program happened to start in.
QString fileDialogStart(const QString& given, const QString& lastFolder, const QString& home);

} // namespace zel
