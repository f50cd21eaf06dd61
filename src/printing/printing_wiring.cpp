#include "printing/printing_wiring.h"

#include "app/startup.h"
#include "logbook/main_window.h"
#include "platform/program_locale.h"
#include "printing/log_listing.h"
#include "printing/log_print_window.h"

#include <QLocale>

void ImprimirLog1Click(zel::AppContext& ctx, TForm1* main) {
    const zel::LogSession& session = main->logbook().session();
    zel::ListingHeading heading;
    heading.stationCall = session.isOpen() ? session.stationCall() : QString();
    heading.logName = session.isOpen() ? session.name() : QString();
    heading.exportedAt = zel::spanishDateTimeText(ctx.clock->nowLocal());
    const zel::RtfDocument listing = zel::buildLogListing(main->logbook().grid(), heading);

    QString error;
    const QString path = ctx.paths->homeFile(QLatin1String(zel::kLogListingFileName));
    if (!zel::writeLogListing(path, listing, &error))
        ctx.prompter->message(
            QStringLiteral("No se pudo guardar el listado del log \"%1\": %2").arg(path, error),
            zel::Prompter::Kind::Warning);

    if (!Form18) new TForm18(ctx, main);
    Form18->showListing(listing);
    // Modal to the program, but without an event loop of its own: the network may still
    // deliver while the preview is open.
    Form18->setWindowModality(Qt::ApplicationModal);
    // The CAT and cluster windows stay on top of the others; the preview must not open
    // under them.
    Form18->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    Form18->show();
    Form18->raise();
    Form18->raise();
    Form18->activateWindow();
}

void registerPrintingWindows() {
    zel::StartupBlock::registerForm(
        QStringLiteral("TForm18"),
        [](zel::AppContext& ctx, TForm1* main) -> QWidget* { return new TForm18(ctx, main); });
}

void installPrinting(zel::AppContext& ctx, TForm1* main) {
    main->bindEntry(QStringLiteral("Imprimir &Log"), [&ctx, main] { ImprimirLog1Click(ctx, main); });
}
