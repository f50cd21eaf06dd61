#include "logbook/save_status_wiring.h"

#include "logbook/main_window.h"
#include "logbook/save_status.h"
#include "platform/gui/visual_style.h"

#include <QLabel>
#include <QStatusBar>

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

    QObject::connect(status, &SaveStatus::failureMessage, &form, [&ctx](const QString& text) {
        if (ctx.prompter) ctx.prompter->message(text, Prompter::Kind::Error);
    });
    form.saveFailureToldHook = [status](const QString& path, const QString& error) {
        status->recordToldFailure(path, error);
    };
    return status;
}

} // namespace zel
