#include "logbook/save_status_wiring.h"

#include "logbook/main_window.h"
#include "logbook/save_status.h"
#include "platform/gui/visual_style.h"

#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QThread>

namespace zel {

SaveStatus* wireSaveStatus(TForm1& form) {
    AppContext& ctx = form.context();
    static SystemClock fallbackClock;
    const Clock& clock = ctx.clock ? *ctx.clock : fallbackClock;
    auto* status = new SaveStatus(form.logbook().writer(), clock, &form);
    status->setObjectName(QStringLiteral("SaveStatus"));

    // A panel of its own, so none of the eight numbered panels changes meaning.
    auto* mark = new QLabel(form.statusBar());
    mark->setObjectName(QStringLiteral("UnsavedLogMark"));
    mark->setStyleSheet(
        QStringLiteral("QLabel { %1 padding: 0 6px; }").arg(backgroundStyle(QColor(192, 0, 0))));
    mark->hide();
    form.statusBar()->addPermanentWidget(mark);
    QObject::connect(status, &SaveStatus::markChanged, mark,
                     [mark](const QString& text, const QString& detail) {
                         mark->setText(text);
                         mark->setToolTip(detail);
                         mark->setVisible(!text.isEmpty());
                     });

    // Queued: a settings save fails inside whatever wrote the value (a dialog's button, a
    // band change), which must not be interrupted by a message box.
    QObject::connect(
        status, &SaveStatus::failureMessage, &form,
        [&ctx](const QString& text) {
            if (ctx.prompter) ctx.prompter->message(text, Prompter::Kind::Error);
        },
        Qt::QueuedConnection);
    form.saveFailureToldHook = [status](const QString& path, const QString& error) {
        status->recordToldFailure(path, error);
    };

    // The settings' saves take the same path. A save may run on a worker thread; its
    // outcome is recorded on this one (at once when the save ran here, so the close step
    // sees it).
    if (SettingsStore* settings = ctx.settings) {
        const QString path = settings->path();
        auto retry = [settings](QString* e) { return settings->saveAgain(e); };
        QPointer<SaveStatus> guarded(status);
        QThread* home = status->thread();
        settings->setSaveHandler([guarded, home, path, retry](bool saved, const QString& error) {
            auto record = [guarded, path, retry, saved, error] {
                if (guarded) guarded->recordFileOutcome(path, SavedFile::Settings, saved, error, retry);
            };
            if (QThread::currentThread() == home)
                record();
            else if (guarded)
                QMetaObject::invokeMethod(guarded.data(), record, Qt::QueuedConnection);
        });
        QObject::connect(status, &QObject::destroyed, [settings] { settings->setSaveHandler({}); });
        // A save that failed before the window existed is followed from now on.
        QString error;
        if (settings->unsaved(&error))
            status->recordFileOutcome(path, SavedFile::Settings, false, error, retry);
    }
    return status;
}

} // namespace zel
