// Text files in Windows-1252 with CR LF, the atomic save helper and the program folder.
#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "platform/prompter.h"
#include "platform/text_codec.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zel::test::readAll;
using zel::test::writeBytes;

namespace {

// Restores an environment variable when the test leaves.
class EnvGuard {
  public:
    explicit EnvGuard(const char* name)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {}
    ~EnvGuard() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT
  private slots:
    void codecRoundTrip_data();
    void codecRoundTrip();
    void everyByteSurvivesARoundTrip();
    void charactersOutsideTheCodePage();
    void foldToWhatTheFileHolds_data();
    void foldToWhatTheFileHolds();
    void lineEnds_data();
    void lineEnds();
    void writtenFileIsCp1252WithCrLf();
    void atomicSaveReplacesOrKeepsTheOldFile();

    void homeChoice_data();
    void homeChoice();
    void ensureHomeCreatesPrivateHomeAndLogs();
    void dataFileLookupOrder();
    void namesMatchWithoutCase();
    void bareFileNames_data();
    void bareFileNames();
    void fileDialogStart_data();
    void fileDialogStart();
};

void TestPlatform::codecRoundTrip_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("EA1ABC 59 7.042") << QStringLiteral("EA1ABC 59 7.042");
    QTest::newRow("accents") << QByteArray("Jos\xe9 Pe\xf1"
                                           "a, Le\xf3n, \xc1vila, \xdc")
                             << QStringLiteral("José Peña, León, Ávila, Ü");
    QTest::newRow("euro and typographic")
        << QByteArray("\x80 5 \x93QSL\x94 \x85 \x96") << QStringLiteral("€ 5 “QSL” … –");
    QTest::newRow("acute accent of the splash") << QByteArray("QSL\xb4s") << QStringLiteral("QSL´s");
    // The five bytes the code page leaves undefined come back as the same bytes.
    QTest::newRow("undefined bytes") << QByteArray("\x81\x8d\x8f\x90\x9d")
                                     << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestPlatform::codecRoundTrip() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(text::decodeCp1252(bytes), text);
    bool lossless = false;
    QCOMPARE(text::encodeCp1252(text, &lossless), bytes);
    QVERIFY(lossless);
}

void TestPlatform::everyByteSurvivesARoundTrip() {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    bool lossless = false;
    QCOMPARE(text::encodeCp1252(text::decodeCp1252(all), &lossless), all);
    QVERIFY(lossless);
}

void TestPlatform::charactersOutsideTheCodePage() {
    bool lossless = true;
    // A character outside the code page is folded like every value of the log: Greek is
    // transliterated, anything else one visible '?', a surrogate pair included.
    QCOMPARE(text::encodeCp1252(QStringLiteral("Ω東😀é"), &lossless), QByteArray("O??\xe9"));
    QVERIFY(!lossless);
    // Our own UTF-8 text is read as UTF-8, a Windows file as its code page.
    QCOMPARE(text::decodeUtf8OrCp1252(QStringLiteral("Ω é").toUtf8()), QStringLiteral("Ω é"));
    QCOMPARE(text::decodeUtf8OrCp1252(QByteArray("Jos\xe9")), QStringLiteral("José"));
}

void TestPlatform::foldToWhatTheFileHolds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::addColumn<QString>("upper");
    QTest::newRow("fits") << QStringLiteral("Muñoz José Ç € Œ ß") << QStringLiteral("Muñoz José Ç € Œ ß")
                          << QStringLiteral("MUÑOZ JOSÉ Ç € Œ SS");
    QTest::newRow("polish") << QStringLiteral("Łukasz Żółć") << QStringLiteral("Lukasz Zólc")
                            << QStringLiteral("LUKASZ ZÓLC");
    QTest::newRow("marks") << QStringLiteral("č ś ą ę ő ű ș ț ğ İ") << QStringLiteral("c s a e o u s t g I")
                           << QStringLiteral("C S A E O U S T G I");
    QTest::newRow("undecomposed") << QStringLiteral("Đorđe ı ħ Ŧ") << QStringLiteral("Dorde i h T")
                                  << QStringLiteral("DORDE I H T");
    QTest::newRow("kept mark") << QStringLiteral("ǘ") << QStringLiteral("ü") << QStringLiteral("Ü");
    QTest::newRow("apart marks") << QStringLiteral("Jose\u0301") << QStringLiteral("José")
                                 << QStringLiteral("JOSÉ");
    QTest::newRow("cyrillic") << QStringLiteral("Дмитрий Щукин") << QStringLiteral("Dmitrii Shchukin")
                              << QStringLiteral("DMITRII SHCHUKIN");
    QTest::newRow("cyrillic capitals") << QStringLiteral("ЖУКОВ Жуков") << QStringLiteral("ZHUKOV Zhukov")
                                       << QStringLiteral("ZHUKOV ZHUKOV");
    QTest::newRow("ukrainian") << QStringLiteral("Їжак Ґанок") << QStringLiteral("Izhak Ganok")
                               << QStringLiteral("IZHAK GANOK");
    QTest::newRow("greek") << QStringLiteral("Γιώργος ΘΕΟΣ") << QStringLiteral("Giorgos THEOS")
                           << QStringLiteral("GIORGOS THEOS");
    QTest::newRow("other scripts") << QStringLiteral("東京 😀 a") << QStringLiteral("?? ? a")
                                   << QStringLiteral("?? ? A");
    QTest::newRow("signs") << QStringLiteral("ﬁ −5 ‐") << QStringLiteral("fi -5 -")
                           << QStringLiteral("FI -5 -");
}

void TestPlatform::foldToWhatTheFileHolds() {
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QFETCH(QString, upper);
    QCOMPARE(text::foldToWindows1252(text), folded);
    QCOMPARE(text::upperForLog(text), upper);
    // What the file holds reads back as the folded text: the screen shows what is saved.
    QCOMPARE(text::decodeCp1252(text::encodeCp1252(text)), folded);
    QVERIFY(text::fitsWindows1252(folded));
    QCOMPARE(text::fitsWindows1252(text), text == folded);
}

void TestPlatform::lineEnds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\xe9\r\nc\r\n") << QStringList{"a", "bé", "c"};
    QTest::newRow("LF only") << QByteArray("a\nb\xe9\nc\n") << QStringList{"a", "bé", "c"};
    QTest::newRow("no final line end") << QByteArray("a\r\nb\xe9\r\nc") << QStringList{"a", "bé", "c"};
    QTest::newRow("lone CR") << QByteArray("a\rb\xe9\rc") << QStringList{"a", "bé", "c"};
    QTest::newRow("mixed") << QByteArray("a\nb\xe9\r\nc") << QStringList{"a", "bé", "c"};
    QTest::newRow("empty lines kept") << QByteArray("a\r\n\r\nc\r\n") << QStringList{"a", "", "c"};
    QTest::newRow("last line empty") << QByteArray("a\r\n\r\n") << QStringList{"a", ""};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestPlatform::lineEnds() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    QVERIFY(writeBytes(path, bytes));
    const auto read = text::readLines(path);
    QVERIFY(read.ok);
    QCOMPARE(read.lines, lines);
    // Whatever the reader accepted, the writer puts CR LF after every line.
    QString expected;
    for (const QString& l : lines)
        expected += l + "\r\n";
    QCOMPARE(text::encodeLines(lines), text::encodeCp1252(expected));
}

void TestPlatform::writtenFileIsCp1252WithCrLf() {
    QTemporaryDir dir;
    const QString path = dir.filePath("lista.txt");
    QString error;
    QVERIFY(text::writeLines(path, {"José", "€", ""}, &error));
    QCOMPARE(readAll(path), QByteArray("Jos\xe9\r\n\x80\r\n\r\n"));
    QVERIFY(!text::readLines(dir.filePath("missing.txt")).ok);
}

void TestPlatform::atomicSaveReplacesOrKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("data.zlg");
    QVERIFY(saveAtomically(path, "old"));
    QVERIFY(saveAtomically(path, "new content", nullptr, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(readAll(path), QByteArray("new content"));
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    // A target that cannot be replaced (a folder stands in its place) fails, says why,
    // and leaves no file of ours behind.
    QVERIFY(QDir(dir.path()).mkdir("taken"));
    QString error;
    QVERIFY(!saveAtomically(dir.filePath("taken"), "x", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(dir.filePath("taken")).isDir());
    // A folder that does not exist fails too.
    error.clear();
    QVERIFY(!saveAtomically(dir.filePath("nowhere/data.zlg"), "x", &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.zlg"});
}

void TestPlatform::homeChoice_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("zelHome");
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("expected"); // relative to the temporary folder; "~" = $HOME
    QTest::newRow("--home wins") << QStringList{"zel", "--home", "@/a"} << "@/b"
                                 << "@/c"
                                 << "@/a";
    QTest::newRow("ZEL_HOME next") << QStringList{"zel"} << "@/b"
                                   << "@/c"
                                   << "@/b";
    QTest::newRow("XDG data home") << QStringList{"zel"} << ""
                                   << "@/c"
                                   << "@/c/zel-ridevav";
    QTest::newRow("no XDG: ~/.local/share") << QStringList{"zel"} << ""
                                            << ""
                                            << "~/.local/share/zel-ridevav";
    QTest::newRow("--home without a folder") << QStringList{"zel", "--home"} << "@/b"
                                             << ""
                                             << "@/b";
}

void TestPlatform::homeChoice() {
    QFETCH(QStringList, args);
    QFETCH(QString, zelHome);
    QFETCH(QString, xdg);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    auto fill = [&](QString s) { return s.replace("@", dir.path()).replace("~", QDir::homePath()); };
    for (QString& a : args)
        a = fill(a);
    EnvGuard g1("ZEL_HOME"), g2("XDG_DATA_HOME");
    qputenv("ZEL_HOME", fill(zelHome).toLocal8Bit());
    qputenv("XDG_DATA_HOME", fill(xdg).toLocal8Bit());
    const AppPaths paths = AppPaths::fromArguments(args);
    QCOMPARE(paths.home(), QDir(fill(expected)).absolutePath());
    QCOMPARE(paths.settingsFile(), paths.home() + "/config.ini");
}

void TestPlatform::ensureHomeCreatesPrivateHomeAndLogs() {
    QTemporaryDir dir;
    const AppPaths paths(dir.filePath("x/zel-ridevav"));
    QString error;
    QVERIFY(paths.ensureHome(&error));
    QVERIFY(QFileInfo(paths.logsDir()).isDir());
    QCOMPARE(paths.logsDir(), paths.home() + "/logs");
    const auto perms = QFileInfo(paths.home()).permissions();
    QVERIFY(perms & QFile::ExeOwner);
    QCOMPARE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther | QFile::WriteOther),
             QFile::Permissions());
    // A home where a file stands cannot be used, and says so.
    QVERIFY(writeBytes(dir.filePath("file"), "x"));
    QVERIFY(!AppPaths(dir.filePath("file/sub")).ensureHome(&error));
    QVERIFY(error.startsWith("No se puede crear la carpeta"));
}

void TestPlatform::dataFileLookupOrder() {
    QTemporaryDir dir;
    const QString home = dir.filePath("home"), share = dir.filePath("share"), source = dir.filePath("source");
    for (const QString& d : {home, share, source})
        QVERIFY(QDir().mkpath(d));
    const AppPaths paths(home, {share, source});
    QVERIFY(writeBytes(source + "/cty.csv", "source"));
    QCOMPARE(paths.dataFile("cty.csv"), source + "/cty.csv");
    QVERIFY(writeBytes(share + "/CTY.CSV", "share"));
    QCOMPARE(paths.dataFile("cty.csv"), share + "/CTY.CSV");
    QVERIFY(writeBytes(home + "/Cty.Csv", "home"));
    QCOMPARE(paths.dataFile("cty.csv"), home + "/Cty.Csv");
    QCOMPARE(paths.dataFile("missing.dat"), QString());
}

void TestPlatform::namesMatchWithoutCase() {
    QTemporaryDir dir;
    const AppPaths paths(dir.path(), {});
    QCOMPARE(paths.homeFile("mi_log.zlb"), dir.path() + "/mi_log.zlb");
    QVERIFY(writeBytes(dir.filePath("MI_LOG.ZLB"), "x"));
    QCOMPARE(paths.homeFile("mi_log.zlb"), dir.path() + "/MI_LOG.ZLB");
    QCOMPARE(AppPaths::findNoCase(dir.path(), "Mi_Log.Zlb"), dir.path() + "/MI_LOG.ZLB");
    QCOMPARE(AppPaths::findNoCase(dir.path(), "mi_log.zlg"), QString());
    QVERIFY(QDir(dir.path()).mkdir("LOGS"));
    QCOMPARE(paths.logsDir(), dir.path() + "/LOGS");
}

void TestPlatform::bareFileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bare");
    QTest::newRow("plain") << "EA1ABC" << true;
    QTest::newRow("with dot") << "CONCURSO 2024.zlb" << true;
    QTest::newRow("accents") << "ÑANDÚ" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("slash") << "logs/EA1" << false;
    QTest::newRow("backslash") << "logs\\EA1" << false;
    QTest::newRow("parent") << ".." << false;
    QTest::newRow("dots inside") << "a..b" << false;
    QTest::newRow("leading dot") << ".oculto" << false;
    QTest::newRow("line break") << "a\nb" << false;
    QTest::newRow("tab") << "a\tb" << false;
    QTest::newRow("delete char") << QString("a") + QChar(0x7F) << false;
}

void TestPlatform::bareFileNames() {
    QFETCH(QString, name);
    QFETCH(bool, bare);
    QCOMPARE(isBareFileName(name), bare);
}

void TestPlatform::fileDialogStart_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("chosenBefore");
    QTest::addColumn<QString>("expected"); // HOME and LAST stand for the two folders
    QTest::newRow("nothing, first time") << "" << false << "HOME";
    QTest::newRow("nothing, after a choice") << "" << true << "LAST";
    QTest::newRow("bare name, first time") << "log.adi" << false << "HOME/log.adi";
    QTest::newRow("bare name, after a choice") << "log.adi" << true << "LAST/log.adi";
    QTest::newRow("absolute path") << "/srv/x/log.adi" << true << "/srv/x/log.adi";
}

// A file dialog never opens in the folder the program was started from.
void TestPlatform::fileDialogStart() {
    QFETCH(QString, given);
    QFETCH(bool, chosenBefore);
    QFETCH(QString, expected);
    QTemporaryDir home, last;
    const QString got = zel::fileDialogStart(given, chosenBefore ? last.path() : QString(), home.path());
    expected.replace(QLatin1String("HOME"), home.path()).replace(QLatin1String("LAST"), last.path());
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
