/*
 * Lists the log books in the logs folder and lets the user open, create or delete one; the dialog
 * closes only after a log was opened or created. Each non-spontaneous show centres it over the
 * main window and rereads the list, which leaves the open button off until a row is picked.
 * Opening goes through the main window's `openLogFile`, creation through the `Form4` dialog, and
 * deletion refuses the log that is open at the moment.
 */
#include "logbook/open_log_dialog.h"

#include "logbook/log_dialog.h"
#include "logbook/log_opening.h"
#include "logbook/main_window.h"
#include "platform/gui/window_positions.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QShowEvent>
#include <QVBoxLayout>

TForm19* Form19 = nullptr;

TForm19::TForm19(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QDialog(parent ? parent : main), ctx_(ctx), main_(main) {
    Form19 = this;
    setObjectName(QStringLiteral("Form19"));
    setWindowTitle(QStringLiteral("Abrir Libro de Guardia"));
    auto* l = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Selecciona el log a abrir"), this);
    ListBox1 = new QListWidget(this);
    CrearNuevoLog = new QPushButton(QStringLiteral("C&rear nuevo log"), this);
    AbrirLog = new QPushButton(QStringLiteral("&Abrir Log"), this);
    ImportaNube = new QPushButton(QStringLiteral("Importa Nube"), this);
    ImportaPC = new QPushButton(QStringLiteral("Importa PC"), this);
    ImportaMaster = new QPushButton(QStringLiteral("Importa Master"), this);
    Eliminar = new QPushButton(QStringLiteral("&Eliminar"), this);
    Eliminar->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
    // The two import buttons stay shown but disabled, and the master import is hidden; nothing
    // here connects any of the three.
    ImportaNube->setEnabled(false);
    ImportaPC->setEnabled(false);
    ImportaMaster->setVisible(false);
    l->addWidget(Label1, 0, 0, 1, 2);
    l->addWidget(ListBox1, 1, 0, 6, 1);
    l->addWidget(CrearNuevoLog, 1, 1);
    l->addWidget(AbrirLog, 2, 1);
    l->addWidget(ImportaNube, 3, 1);
    l->addWidget(ImportaPC, 4, 1);
    l->addWidget(ImportaMaster, 5, 1);
    l->addWidget(Eliminar, 6, 1);
    // Single-shot, five seconds; on timeout the notifier's messages are hidden. Nothing in this
    // file starts it.
    Timer1.setInterval(5000);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &TForm19::Timer1Timer);
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    // Double-click and the open button share one path, and the dialog is accepted only on success,
    // so a log that fails to open leaves it up for another choice.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] {
        if (AbrirLogClick()) accept();
    });
    connect(AbrirLog, &QPushButton::clicked, this, [this] {
        if (AbrirLogClick()) accept();
    });
    connect(CrearNuevoLog, &QPushButton::clicked, this, &TForm19::CrearNuevoLogClick);
    connect(Eliminar, &QPushButton::clicked, this, &TForm19::EliminarClick);
    resize(460, 320);
}

void TForm19::showEvent(QShowEvent* e) {
    // Spontaneous shows come from the window system, such as a restore from minimised; they keep
    // the dialog's position and its list as they were.
    if (e->spontaneous()) {
        QDialog::showEvent(e);
        return;
    }
    // Centred on the main window at every opening; left to itself the dialog reopened a
    // title bar lower each time.
    zel::centreOver(this, main_);
    FormShow();
    QDialog::showEvent(e);
}

void TForm19::FormShow() {
    AbrirLog->setEnabled(false);
    refreshList();
}

void TForm19::refreshList() {
    ListBox1->clear();
    ListBox1->addItems(zel::listLogFiles(ctx_.paths->logsDir()));
    // A cleared list has no selection, so opening stays off until `ListBox1Click` sees a current
    // item.
    AbrirLog->setEnabled(false);
}

void TForm19::ListBox1Click() {
    AbrirLog->setEnabled(ListBox1->currentItem() != nullptr);
}

bool TForm19::AbrirLogClick() {
    QListWidgetItem* it = ListBox1->currentItem();
    if (!it) return false;
    setCursor(Qt::WaitCursor);
    if (Form4) Form4->limpio = 1;
    const QString path = ctx_.paths->logsDir() + QLatin1Char('/') + it->text();
    // On false the dialog is not accepted, so the user can pick again.
    const bool ok = main_->openLogFile(path);
    unsetCursor();
    return ok;
}

void TForm19::CrearNuevoLogClick() {
    if (!Form4) return;
    Form4->prepareNew();
    // The callback reads the list each time it is called, not a copy made now, so it reflects the
    // list as it stands at that moment.
    Form4->existingLogs = [this] {
        QStringList out;
        for (int i = 0; i < ListBox1->count(); ++i)
            out << ListBox1->item(i)->text();
        return out;
    };
    // When the creation dialog is accepted, this one closes as well.
    if (Form4->exec() == QDialog::Accepted) accept();
}

void TForm19::EliminarClick() {
    QListWidgetItem* it = ListBox1->currentItem();
    if (!it) {
        ctx_.prompter->message(QStringLiteral("Antes selecciona un log..."));
        return;
    }
    const QString headerPath = ctx_.paths->logsDir() + QLatin1Char('/') + it->text();
    // "In use" compares the files themselves, whatever the letter case of the names.
    const QString openHeader = main_->logbook().session().headerPath;
    // An empty path means no log is open, so any log may be deleted; otherwise both paths are
    // resolved to their canonical files before comparing.
    if (!openHeader.isEmpty() &&
        QFileInfo(openHeader).canonicalFilePath() == QFileInfo(headerPath).canonicalFilePath()) {
        ctx_.prompter->message(QStringLiteral("No puedes eliminar el log porque lo estas utilizando..."));
        return;
    }
    if (!ctx_.prompter->destructiveQuestion(
            QStringLiteral("Estas a punto de eliminar un log, ¿seguro que deseas continuar?...")))
        return;
    const QFileInfo fi(headerPath);
    // The data file shares the header's complete base name with ".zlg" and is found regardless of
    // letter case: "my.log.zlb" gives "my.log.zlg".
    QString dataPath =
        zel::AppPaths::findNoCase(fi.absolutePath(), fi.completeBaseName() + QStringLiteral(".zlg"));
    QFile::remove(headerPath);
    // When no data file is found, only the header is removed.
    if (!dataPath.isEmpty()) QFile::remove(dataPath);
    // Rereading from disk drops the deleted name and switches the open button off again.
    refreshList();
}

void TForm19::Timer1Timer() {
    Timer1.stop();
    if (ctx_.notifier) ctx_.notifier->hideAll();
}
