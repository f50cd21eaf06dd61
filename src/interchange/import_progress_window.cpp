#include "interchange/import_progress_window.h"

#include "interchange/adif_reader.h"
#include "interchange/cabrillo_reader.h"
#include "interchange/import_preview_window.h"

#include <QVBoxLayout>

QString ficheroImportar;
TForm38* Form38 = nullptr;
TForm40* Form40 = nullptr;

using namespace zel;

namespace {

// Many rejected records make one message, not one dialog each.
void tellRejections(Prompter& prompter, const QStringList& rejections) {
    if (rejections.isEmpty()) return;
    const int shown = 30;
    QString text = rejections.mid(0, shown).join(QLatin1Char('\n'));
    if (rejections.size() > shown)
        text += QStringLiteral("\n... y ") + QString::number(rejections.size() - shown) +
                QStringLiteral(" contactos más con errores.");
    prompter.message(text, Prompter::Kind::Warning);
}

} // namespace

ImportProgressWindow::ImportProgressWindow(AppContext& ctx, TForm1* main, const QString& working,
                                           QWidget* parent)
    : QDialog(parent), ctx_(ctx), main_(main) {
    setWindowTitle(QStringLiteral("Importando"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Label1 = new QLabel(working, this);
    Label2 = new QLabel(this);
    Label3 = new QLabel(QStringLiteral("No cierres ninguna ventana hasta que termine el proceso."), this);
    Label3->setStyleSheet(QStringLiteral("color: red;"));
    ProgressBar1 = new QProgressBar(this);
    auto* l = new QVBoxLayout(this);
    l->addWidget(Label1);
    l->addWidget(Label2);
    l->addWidget(ProgressBar1);
    l->addWidget(Label3);
}

TForm38::TForm38(AppContext& ctx, TForm1* main, QWidget* parent)
    : ImportProgressWindow(ctx, main, QStringLiteral("Procesando"), parent) {
    Form38 = this;
    setObjectName(QStringLiteral("Form38"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    Label4 = new QLabel(QStringLiteral("0 QSOs"), this);
    layout()->addWidget(Label4);
}

TForm38::~TForm38() {
    if (Form38 == this) Form38 = nullptr;
}

void TForm38::FormShow() {
    if (!Form6 || Form6->isVisible()) return;
    ProgressBar1->setValue(0);
    show();
    const bool read = importar();
    close();
    if (read) Form6->showPreview();
}

bool TForm38::importar() {
    Result<AdifReadResult> read = readAdifFile(ficheroImportar);
    if (!read.ok()) {
        ctx_.prompter->message(read.error(), Prompter::Kind::Error);
        return false;
    }
    AdifReadResult& result = read.value();
    Label2->setText(QStringLiteral("Se han encontrado ") + QString::number(result.found) +
                    QStringLiteral(" contactos..."));
    ProgressBar1->setRange(0, std::max(result.found, 1));
    ProgressBar1->setValue(std::min(result.records, result.found));
    Label4->setText(QString::number(ProgressBar1->value()) + QStringLiteral(" QSOs"));
    Form6->setReadSummary(result.records, result.rejections, result.changes);
    Form6->setRows(std::move(result.rows));
    tellRejections(*ctx_.prompter, result.rejections);
    return true;
}

TForm40::TForm40(AppContext& ctx, TForm1* main, QWidget* parent)
    : ImportProgressWindow(ctx, main, QStringLiteral("Procesando espere..."), parent) {
    Form40 = this;
    setObjectName(QStringLiteral("Form40"));
}

TForm40::~TForm40() {
    if (Form40 == this) Form40 = nullptr;
}

void TForm40::FormShow() {
    if (!Form10 || Form10->isVisible()) return;
    show();
    // The progress window stays behind the preview until the preview closes it.
    if (importacabrillo())
        Form10->showPreview();
    else
        close();
}

bool TForm40::importacabrillo() {
    const ImportFileText file = readImportFile(ficheroImportar);
    if (!file.ok) {
        ctx_.prompter->message(file.error, Prompter::Kind::Error);
        return false;
    }
    CabrilloReadResult result = parseCabrillo(file.text);
    Label2->setText(QStringLiteral("Se han encontrado ") + QString::number(result.found) +
                    QStringLiteral(" contactos..."));
    ProgressBar1->setRange(0, std::max(result.found, 1));
    ProgressBar1->setValue(result.found);
    Form10->setReadSummary(result.found, result.rejections, result.changes);
    Form10->setRows(std::move(result.rows));
    tellRejections(*ctx_.prompter, result.rejections);
    return true;
}
