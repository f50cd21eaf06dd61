#include "printing/printing_wiring.h"

#include "app/startup.h"
#include "logbook/grid_views_wiring.h"
#include "logbook/main_window.h"
#include "platform/gui/window_showing.h"
#include "platform/program_locale.h"
#include "printing/label_queue_window.h"
#include "printing/label_sheet_window.h"
#include "printing/log_listing.h"
#include "printing/log_print_window.h"
#include "printing/qsl_designer_window.h"
#include "printing/qsl_preview_window.h"
#include "printing/shell_open.h"

#include <QCursor>
#include <QLocale>
#include <QMenu>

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
    zel::showOrBringBack(Form18);
}

void registerPrintingWindows() {
    zel::StartupBlock::registerForm(
        QStringLiteral("TForm18"),
        [](zel::AppContext& ctx, TForm1* main) -> QWidget* { return new TForm18(ctx, main); });
    zel::StartupBlock::registerForm(
        QStringLiteral("TForm24"),
        [](zel::AppContext& ctx, TForm1* main) -> QWidget* { return new TForm24(ctx.urlOpener, main); });
    zel::StartupBlock::registerForm(
        QStringLiteral("TForm52"),
        [](zel::AppContext&, TForm1* main) -> QWidget* { return new TForm52(main); });
    zel::StartupBlock::registerForm(
        QStringLiteral("TForm44"),
        [](zel::AppContext& ctx, TForm1* main) -> QWidget* { return new TForm44(ctx, main, main); });
    zel::StartupBlock::registerForm(
        QStringLiteral("TForm45"),
        [](zel::AppContext& ctx, TForm1* main) -> QWidget* { return new TForm45(ctx, main, main); });
    zel::StartupBlock::registerForm(
        QStringLiteral("TForm28"),
        [](zel::AppContext& ctx, TForm1* main) -> QWidget* { return new TForm28(ctx, main, main); });
    zel::StartupBlock::registerForm(
        QStringLiteral("TForm29"),
        [](zel::AppContext& ctx, TForm1* main) -> QWidget* { return new TForm29(ctx, main, main); });
}

namespace {

void showLabelQueue(TForm1* main) {
    Form28->Edit2->setText(main->logbook().session().stationCall());
    zel::showOrBringBack(Form28);
}

} // namespace

void GeneraretiquetasdeQSL1Click(TForm1* main) {
    if (!Form28) return;
    Form28->fillFromWholeLog();
    showLabelQueue(main);
}

void EnviaraColadeImpresin1Click(TForm1* main, int logRow) {
    if (!Form28) return;
    Form28->appendLogRow(logRow);
    showLabelQueue(main);
}

void AbrirEtiquetado1Click(TForm1* main) {
    if (!Form28) return;
    showLabelQueue(main);
}

void VudidOZE1Click(TForm1* main) {
    if (!Form44) return;
    if (Form45) {
        if (LogGridViews* views = installGridViews(main)) Form45->setCardRow(views->selectedRow());
    }
    zel::showOrBringBack(Form44);
}

void installPrinting(zel::AppContext& ctx, TForm1* main) {
    main->bindEntry(QStringLiteral("Imprimir &Log"), [&ctx, main] { ImprimirLog1Click(ctx, main); });
    if (Form44 && Form45) {
        main->bindEntry(QStringLiteral("Confirmar/VudidOZE"), [main] { VudidOZE1Click(main); });
        if (LogGridViews* views = installGridViews(main))
            if (GridMenuAction* item = views->menuItem(zel::menuConfirmarImprimir))
                QObject::connect(item, &QAction::triggered, main, [main] { VudidOZE1Click(main); });
    }
    if (!Form28) return;
    main->bindEntry(QStringLiteral("&Etiquetar todo el Libro Actual"),
                    [main] { GeneraretiquetasdeQSL1Click(main); });
    main->bindEntry(QStringLiteral("&Abrir Etiquetado"), [main] { AbrirEtiquetado1Click(main); });

    // The toolbar's own menu: the same two entries and emptying the queue.
    auto* toolbarMenu = new QMenu(main);
    toolbarMenu->setObjectName(QStringLiteral("PopupMenuEtiquetas"));
    QObject::connect(toolbarMenu->addAction(QStringLiteral("&Etiquetar todo el libro actual")),
                     &QAction::triggered, main, [main] { GeneraretiquetasdeQSL1Click(main); });
    QObject::connect(toolbarMenu->addAction(QStringLiteral("&Abrir Cola de Impresión")), &QAction::triggered,
                     main, [main] { AbrirEtiquetado1Click(main); });
    QObject::connect(toolbarMenu->addAction(QStringLiteral("&Limipar Cola de Impresión")),
                     &QAction::triggered, main, [] {
                         if (Form28) Form28->clearQueue();
                     });
    main->bindEntry(QStringLiteral("Cola Impresión de etiquetas"), [&ctx, main, toolbarMenu] {
        if (main->isSlave()) {
            ctx.prompter->message(QStringLiteral("En modo Esclavo no puedes utilizar esto..."));
            return;
        }
        toolbarMenu->popup(QCursor::pos());
    });

    if (LogGridViews* views = installGridViews(main)) {
        if (GridMenuAction* item = views->menuItem(zel::menuColaImpresion))
            QObject::connect(item, &QAction::triggered, main,
                             [main, views] { EnviaraColadeImpresin1Click(main, views->selectedRow()); });
    }
}
