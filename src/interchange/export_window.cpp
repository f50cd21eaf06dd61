#include "interchange/export_window.h"

#include "contest/contest_parameters.h"
#include "entities/station_data.h"
#include "interchange/adif_export.h"
#include "interchange/cabrillo_export.h"
#include "interchange/csv_export.h"
#include "interchange/export_range.h"
#include "logbook/main_window.h"
#include "platform/gui/window_positions.h"
#include "platform/program_locale.h"
#include "platform/save_target.h"
#include "platform/text_codec.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

TForm9* Form9 = nullptr;

using namespace zel;

TForm9::TForm9(AppContext& ctx, TForm1* main, QWidget* parent) : QDialog(parent), ctx_(ctx), main_(main) {
    Form9 = this;
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Exportar Log"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setMaximumHeight(60);
    ComboBox2 = new QComboBox(this);
    ComboBox2->addItems({QStringLiteral("HIGH"), QStringLiteral("LOW"), QStringLiteral("QRP")});
    ComboBox3 = new QComboBox(this);
    ComboBox3->addItems({QStringLiteral("No utilizar"), QStringLiteral("FIXED"), QStringLiteral("MOBILE"),
                         QStringLiteral("PORTABLE"), QStringLiteral("ROVER"), QStringLiteral("ROVER-LIMITED"),
                         QStringLiteral("ROVER-UNLIMITED"), QStringLiteral("EXPEDICION"),
                         QStringLiteral("HQ"), QStringLiteral("SCHOOL")});
    ComboBox4 = new QComboBox(this);
    ComboBox4->addItems({QStringLiteral("No utilizar"), QStringLiteral("ONE"), QStringLiteral("TWO"),
                         QStringLiteral("LIMITED"), QStringLiteral("UNLIMITED"), QStringLiteral("SWL")});
    Edit2 = new QLineEdit(this);
    Edit3 = new QLineEdit(this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems({QStringLiteral("SSB"), QStringLiteral("CW"), QStringLiteral("RTTY"),
                         QStringLiteral("PSK"), QStringLiteral("FM"), QStringLiteral("AM"),
                         QStringLiteral("ROS"), QStringLiteral("FT8"), QStringLiteral("FT4"),
                         QStringLiteral("MIXED")});
    Edit1 = new QLineEdit(this);
    Edit1->setPlaceholderText(QStringLiteral("Ejemplo: 1-10"));
    Edit1->setToolTip(
        QStringLiteral("Introduce el rango entre los Numerales de los QSO's separados por un guión..."));
    CheckBox1 = new QCheckBox(QStringLiteral("Todo en CSV"), this);
    Memo2 = new QPlainTextEdit(this);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    SpeedButton3 = new QPushButton(QStringLiteral("Generar ADIF"), this);
    SpeedButton1 = new QPushButton(QStringLiteral("Generar Cabrillo"), this);
    SpeedButton5 = new QPushButton(QStringLiteral("Generar CSV"), this);
    SpeedButton2 = new QPushButton(QStringLiteral("&Guardar Fichero"), this);
    SpeedButton2->setEnabled(false);
    SpeedButton4 = new QPushButton(QStringLiteral("&Cerrar"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Comentarios (Soap Box)"), Memo1);
    form->addRow(QStringLiteral("POWER:"), ComboBox2);
    form->addRow(QStringLiteral("ESTACION:"), ComboBox3);
    form->addRow(QStringLiteral("TRANSMISOR:"), ComboBox4);
    form->addRow(QStringLiteral("CLUB:"), Edit2);
    form->addRow(QStringLiteral("CONCURSO:"), Edit3);
    form->addRow(QStringLiteral("MODO:"), ComboBox1);
    form->addRow(QStringLiteral("Rango de entradas a exportar:"), Edit1);
    form->addRow(QString(), CheckBox1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {SpeedButton3, SpeedButton1, SpeedButton5, SpeedButton2, SpeedButton4})
        buttons->addWidget(b);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Fichero Resultante"), this));
    right->addWidget(Memo2, 1);
    right->addWidget(
        new QLabel(QStringLiteral("Puedes editar el contenido del fichero antes de guardar"), this));
    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addLayout(right, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(buttons);
    resize(900, 520);

    connect(SpeedButton3, &QPushButton::clicked, this, &TForm9::SpeedButton3Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TForm9::SpeedButton1Click);
    connect(SpeedButton5, &QPushButton::clicked, this, &TForm9::SpeedButton5Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TForm9::SpeedButton2Click);
    connect(SpeedButton4, &QPushButton::clicked, this, &QDialog::reject);
}

TForm9::~TForm9() {
    if (Form9 == this) Form9 = nullptr;
}

void TForm9::openModal() {
    // Centred on the main window at every opening, frame included, so it never creeps down.
    zel::centreOver(this, main_);
    FormShow();
    exec();
}

void TForm9::FormShow() {
    Edit3->setText(main_->logName());
    Memo2->clear();
}

void TForm9::readRange() {
    const ExportRows rows = exportRowsFor(Edit1->text(), main_->logbook().grid().qsoCount());
    Edit1->setText(rows.cleanedText);
    firstRow_ = rows.first;
    lastRow_ = rows.last;
}

void TForm9::startGeneration(const QString& kind) {
    readRange();
    Memo2->clear();
    tipoExportado = kind;
    SpeedButton2->setEnabled(true);
}

void TForm9::SpeedButton3Click() {
    startGeneration(QStringLiteral("ADI"));
    const LogSession& session = main_->logbook().session();
    AdifExportHeader header;
    header.versionText = TForm1::GetAppVersion();
    header.logCall = session.stationCall();
    const QDateTime now = ctx_.clock->nowLocal();
    header.createdAt = spanishDateTimeText(now);
    header.stationCall = main_->stationCall();
    header.createdUtc = ctx_.clock->nowUtc();
    ExportRows rows{QString(), firstRow_, lastRow_};
    Memo2->setPlainText(adifExportLines(main_->logbook().grid(), rows, header).join(QLatin1Char('\n')));
}

void TForm9::SpeedButton1Click() {
    startGeneration(QStringLiteral("LOG"));
    const LogSession& session = main_->logbook().session();
    CabrilloExportOptions opt;
    opt.logCall = session.stationCall();
    opt.versionText = TForm1::GetAppVersion();
    opt.contest = main_->isContestLog();
    if (opt.contest) {
        const ContestParameters params = readContestParameters(session.header).params;
        opt.club = Edit2->text();
        opt.contestName = Edit3->text();
        opt.multiBand = params.multibanda == 1;
        opt.multiOperator = params.multioperador == 1;
        opt.entryBand = main_->entryPanel().band();
        opt.transmitter = ComboBox4->currentText();
        opt.station = ComboBox3->currentText();
        opt.power = ComboBox2->currentText();
        auto total = [this](int row) { return main_->scoreboard().cell(Scoreboard::kTotalColumn, row); };
        opt.scorePoints = total(1);
        opt.scoreMultipliers = total(2);
        opt.scoreFactor = main_->fc;
    }
    opt.modeIndex = ComboBox1->currentIndex();
    opt.operators = session.operators();
    const StationData station = loadStationData(*ctx_.settings);
    opt.name = station.name;
    opt.address = station.address;
    opt.state = station.state;
    opt.postalCode = station.zip;
    opt.country = station.country;
    opt.soapbox = Memo1->toPlainText();
    ExportRows rows{QString(), firstRow_, lastRow_};
    const CabrilloExportResult result = cabrilloExport(main_->logbook().grid(), rows, opt);
    Memo2->setPlainText(result.lines.join(QLatin1Char('\n')));
    if (!result.error.isEmpty()) ctx_.prompter->message(result.error, Prompter::Kind::Error);
}

void TForm9::SpeedButton5Click() {
    startGeneration(QStringLiteral("CSV"));
    ExportRows rows{QString(), firstRow_, lastRow_};
    Memo2->setPlainText(
        csvExportLines(main_->logbook().grid(), rows, CheckBox1->isChecked()).join(QLatin1Char('\n')));
}

void TForm9::SpeedButton2Click() {
    QString extension, filter, title;
    if (tipoExportado == QLatin1String("LOG")) {
        extension = QStringLiteral("log");
        filter = QStringLiteral("Fichero Cabrillo(*.log)|*.log");
        title = QStringLiteral("Guardar fichero Cabrillo");
    } else if (tipoExportado == QLatin1String("ADI")) {
        extension = QStringLiteral("adi");
        filter = QStringLiteral("Fichero ADIF(*.adi)|*.adi");
        title = QStringLiteral("Guardar fichero ADIF");
    } else if (tipoExportado == QLatin1String("CSV")) {
        extension = QStringLiteral("csv");
        filter = QStringLiteral("Fichero CSV(*.csv)|*.csv");
        title = QStringLiteral("Guardar fichero CSV");
    } else {
        return;
    }
    // An empty box (the window shown again) is nothing to export: an empty file saved
    // over an earlier export would lose it.
    const QString text = resultText();
    if (text.trimmed().isEmpty()) {
        ctx_.prompter->message(QStringLiteral("El fichero resultante está vacío: genere el ADIF, el "
                                              "Cabrillo o el CSV antes de guardarlo."),
                               Prompter::Kind::Warning);
        return;
    }
    // Not replacing an existing file keeps the window open with the text, edits included.
    const QString path = zel::chooseSaveTarget(*ctx_.prompter, title, filter, extension,
                                               QStringLiteral("¿Sobreinscribir archivo?..."));
    if (path.isEmpty()) return;
    // Every line ends in CR LF, the last included, whatever the box holds.
    QString error;
    const QStringList lines = text.isEmpty() ? QStringList() : text::splitLines(text);
    if (!text::writeLines(path, lines, &error)) {
        ctx_.prompter->message(QStringLiteral("No se pudo guardar el fichero ") + path +
                                   QStringLiteral(": ") + error,
                               Prompter::Kind::Error);
        return;
    }
    accept();
}

QString TForm9::resultText() const {
    // The box's plain text turns a non-breaking space into a blank; the document's raw
    // text keeps every character, with its own marks between the lines.
    QString text = Memo2->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}
