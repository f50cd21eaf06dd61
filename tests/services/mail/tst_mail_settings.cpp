// The mail account: its five keys, and the dialog and menu entry that edit them.
#include "logbook/main_window.h"
#include "services/mail/mail_dialog.h"
#include "services/mail/mail_settings.h"
#include "services/mail/mail_wiring.h"
#include "support/test_app.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace zel;

class TestMailSettings : public QObject {
    Q_OBJECT
  private slots:
    void copyFlagReading_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("one") << "1" << true;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("missing") << QString() << false;
        QTest::newRow("not a number") << "si" << false;
        QTest::newRow("other number") << "2" << false;
    }
    void copyFlagReading() {
        QFETCH(QString, stored);
        QFETCH(bool, ticked);
        test::TestApp app;
        if (!stored.isNull()) app.settings.write(QStringLiteral("RecibirCopiaSMTP"), stored);
        QCOMPARE(loadMailSettings(app.settings).sendCopyToSelf, ticked);
    }

    // Guardar writes every key as it stands, the box as "1"; reopening shows it again.
    void saveAndReopen() {
        test::TestApp app;
        TForm55 dialog(app.ctx, nullptr);
        dialog.modalRunner = [](TForm55& d) {
            d.Edit1->setText(QStringLiteral("smtp.example.org"));
            QTest::keyClicks(d.Edit2, QStringLiteral("5a87"));
            QTest::keyClicks(d.Edit3, QStringLiteral("EA4ZZ@Example.ORG"));
            d.Edit4->setText(QStringLiteral("s3cr;et"));
            d.CheckBox1->setChecked(true);
            d.SpeedButton1->click();
        };
        dialog.openModal();
        QCOMPARE(app.keyOnDisk(QStringLiteral("SMTP")), QStringLiteral("smtp.example.org"));
        QCOMPARE(app.keyOnDisk(QStringLiteral("PuertoSMTP")), QStringLiteral("587"));
        QCOMPARE(app.keyOnDisk(QStringLiteral("CorreoSMTP")), QStringLiteral("ea4zz@example.org"));
        QCOMPARE(app.keyOnDisk(QStringLiteral("PasswordSMTP")), QStringLiteral("s3cr;et"));
        QCOMPARE(app.keyOnDisk(QStringLiteral("RecibirCopiaSMTP")), QStringLiteral("1"));

        // Submission on 2525 is typed whole; Cerrar leaves the keys alone.
        dialog.modalRunner = [](TForm55& d) {
            QVERIFY(d.CheckBox1->isChecked());
            QCOMPARE(d.Edit3->text(), QStringLiteral("ea4zz@example.org"));
            d.Edit2->clear();
            QTest::keyClicks(d.Edit2, QStringLiteral("2525"));
            QCOMPARE(d.Edit2->text(), QStringLiteral("2525"));
            QTest::keyClicks(d.Edit2, QStringLiteral("59"));
            QCOMPARE(d.Edit2->text(), QStringLiteral("25255"));
            d.CheckBox1->setChecked(false);
            d.SpeedButton2->click();
        };
        dialog.openModal();
        QCOMPARE(app.keyOnDisk(QStringLiteral("PuertoSMTP")), QStringLiteral("587"));
        QCOMPARE(app.keyOnDisk(QStringLiteral("RecibirCopiaSMTP")), QStringLiteral("1"));
    }

    void portKeepsFiveDigits() {
        QCOMPARE(normalizedMailPort(QStringLiteral("4a6 5")), QStringLiteral("465"));
        QCOMPARE(normalizedMailPort(QStringLiteral("2 5a25 876")), QStringLiteral("25258"));
        QCOMPARE(normalizedMailPort(QString()), QString());
    }

    // The menu entry tells the notice first, then opens the dialog with the stored keys.
    void menuEntryShowsNoticeThenDialog() {
        test::TestApp app;
        app.settings.write(QStringLiteral("SMTP"), QStringLiteral("mail.example.net"));
        auto main = std::make_unique<TForm1>(app.ctx);
        auto dialog = std::make_unique<TForm55>(app.ctx, main.get());
        installMail(app.ctx, main.get());
        QStringList seen;
        dialog->modalRunner = [&](TForm55& d) {
            seen = app.prompter.texts();
            seen << d.Edit1->text();
        };
        QAction* entry = main->entries.value(QStringLiteral("&Correo"));
        QVERIFY(entry && entry->isEnabled());
        entry->trigger();
        QCOMPARE(seen, QStringList({QStringLiteral("Antes de enviar una QSL por correo, asegúrate que el "
                                                   "corresponsal acepta este tipo de confirmación."),
                                    QStringLiteral("mail.example.net")}));
    }
};

QTEST_MAIN(TestMailSettings)
#include "tst_mail_settings.moc"
