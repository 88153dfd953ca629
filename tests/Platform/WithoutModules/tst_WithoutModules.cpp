// Signature checks, the keychain, PDF pages, sounds, the preview player and
// the microphone with their modules nowhere to be found (the test's module
// path names an empty place).
#include "ModuleEntries/CryptoEntries.h"
#include "ModuleEntries/KeychainEntries.h"
#include "ModuleEntries/MediaEntries.h"
#include "Modules/PZPdfModule.h"
#include "Platform/Keychain.h"
#include "Platform/ModuleLoader.h"
#include "Platform/MoviePlayback.h"
#include "Platform/Recording/AudioInput.h"
#include "Platform/SignatureCheck.h"
#include "Platform/Sound.h"

#include <QtTest>

// Each test makes a call that needs a module, expects it to fail, and looks for the module's file
// name in the reason. The file name is what tells a load failure from an ordinary one.
class tst_WithoutModules : public QObject {
    Q_OBJECT

private slots:
    void signatureCheckFailsWithTheReason()
    {
        QString reason;
        // The data, signature and key are filler that could not verify anyway, so the false result
        // proves little by itself. The check of the reason below is what ties it to the module.
        QVERIFY(!SignatureCheck::verifyData("data", QByteArray(64, 'x'), QByteArray(32, 'k'), &reason));
        QVERIFY2(reason.contains(ModuleLoader::fileName(QString::fromLatin1(kCryptoModule))), qPrintable(reason));
    }

    void keychainFailsWithTheReason_data()
    {
        // The number picks the keychain call in the switch of the test function: 0 stores, 1
        // reads, and 2 falls to the default branch and removes.
        QTest::addColumn<int>("request");
        QTest::newRow("store") << 0;
        QTest::newRow("read") << 1;
        QTest::newRow("remove") << 2;
    }
    void keychainFailsWithTheReason()
    {
        QFETCH(int, request);
        const QString service = QStringLiteral("ravelo-test"), account = QStringLiteral("someone");
        QString error;
        switch (request) {
        case 0:
            QVERIFY(!Keychain::setPassword(service, account, QStringLiteral("secret"), &error));
            break;
        case 1:
            QVERIFY(!Keychain::password(service, account, &error));
            break;
        default:
            QVERIFY(!Keychain::deletePassword(service, account, &error));
            break;
        }
        QVERIFY2(error.contains(ModuleLoader::fileName(QString::fromLatin1(kKeychainModule))), qPrintable(error));
        // The general reason has to be the same text that the failed call gave, whichever of the
        // three requests was made.
        QCOMPARE(Keychain::unavailableReason(), error);
    }

    void pdfPageIsNotDrawn()
    {
        // Set by the size callback, to show whether rendering got as far as asking for an image
        // size.
        bool asked = false;
        // The path names a text file, not a PDF. Getting NoModule rather than some other result
        // shows that the lack of the module is reported ahead of any trouble with the content.
        const PZPdfModule::Page page = PZPdfModule::renderPage(QStringLiteral(RAVELO_SOURCE_DIR "/README.md"), 1,
                                                               [&](const QSizeF&) {
                                                                   asked = true;
                                                                   return QSize(10, 10);
                                                               });
        QCOMPARE(page.result, PZPdfModule::Result::NoModule);
        QVERIFY(page.image.isNull());
        QVERIFY(!asked);
        QVERIFY2(page.error.contains(ModuleLoader::fileName(QString::fromLatin1(kPdfModule))),
                 qPrintable(page.error));
    }

    void soundIsSilentWithTheReason()
    {
        Sound sound(QStringLiteral("1356"), QStringLiteral("wav"));
        // The sound resource is found without the module, so the failure of play() below can't be
        // put down to an absent file.
        QVERIFY(!sound.resourcePath().isEmpty());
        QVERIFY(!sound.play());
        QVERIFY(!sound.isPlaying());
        const QString media = ModuleLoader::fileName(QString::fromLatin1(kMediaModule));
        QVERIFY2(sound.unavailableReason().contains(media), qPrintable(sound.unavailableReason()));
        QString reason;
        // The static call has no object to ask afterwards, so it hands the reason back through its
        // last argument.
        QVERIFY(!Sound::playOnce(QStringLiteral("1356"), QStringLiteral("wav"), &reason));
        QVERIFY2(reason.contains(media), qPrintable(reason));
    }

    void playerAndMicrophoneFailWithTheReason()
    {
        const QString media = ModuleLoader::fileName(QString::fromLatin1(kMediaModule));
        QString error;
        QVERIFY(!MoviePlayback::create(&error));
        QVERIFY2(error.contains(media), qPrintable(error));
        AudioInput input;
        // Both failures name the same module. Without clearing, text left by the player would let
        // the microphone's check pass even if start() wrote nothing.
        error.clear();
        QVERIFY(!input.start({}, &error));
        QVERIFY2(error.contains(media), qPrintable(error));
    }
};

// Runs with a core application only, so the test needs no display.
QTEST_GUILESS_MAIN(tst_WithoutModules)
#include "tst_WithoutModules.moc"
