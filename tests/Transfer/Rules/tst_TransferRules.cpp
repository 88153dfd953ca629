// Window stacking, progress shares and the names of downloaded files.
#include "Transfer/PZDownloadFileName.h"
#include "Transfer/PZProgressWindowStack.h"
#include "Transfer/PZTransferProgress.h"
#include "Transfer/PZUnfinishedUploads.h"

#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <QtTest>

// Checks rules that need neither a service nor a visible window: where progress windows stand, how
// byte counts become a share of the whole, and how a suggested name becomes a file in a folder.
// The last test follows a kept recording through the notice about unfinished uploads. A slot with
// a partner ending in _data runs once for each row of that partner, so the column names and types
// there must match the QFETCH lines. The slots share no state; those that write files make a
// temporary folder of their own.
class tst_TransferRules : public QObject {
    Q_OBJECT
private slots:
    // The count includes the window being placed. Slots lie 94 pixels apart, the height of 84 plus
    // a gap of 10, and y grows upwards, so a later window has a smaller y.
    void placement_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QRect>("start");
        QTest::addColumn<QRect>("target");
        // Screen 1920x1080, window 340x84: x = 1920 - 340 - 15, top slot y = 930.
        QTest::newRow("first") << 1 << QRect(1565, 930, 340, 84) << QRect(1565, 930, 340, 84);
        // From the second window on, the start lies one slot below the target: this one rises from
        // 742 to 836. The first window starts where it stays.
        QTest::newRow("second") << 2 << QRect(1565, 930 - 188, 340, 84) << QRect(1565, 930 - 94, 340, 84);
        QTest::newRow("third") << 3 << QRect(1565, 930 - 282, 340, 84) << QRect(1565, 930 - 188, 340, 84);
    }
    void placement()
    {
        QFETCH(int, count);
        QFETCH(QRect, start);
        QFETCH(QRect, target);
        const auto p = PZProgressWindowStack::placeWindow(QSize(1920, 1080), QSize(340, 84), count);
        QCOMPARE(p.start, start);
        QCOMPARE(p.target, target);
    }

    void closingTheGap_data()
    {
        QTest::addColumn<int>("removed");
        QTest::addColumn<QList<int>>("ys");
        // Slots at 930, 836, 742, 648: whichever goes, the rest end up in the top slots.
        QTest::newRow("first") << 0 << QList<int>{930, 836, 742};
        // The index counts from 0: taking out 1 leaves 930, 742 and 648, and the last two each
        // rise by 94 to 836 and 742.
        QTest::newRow("middle") << 1 << QList<int>{930, 836, 742};
        QTest::newRow("third") << 2 << QList<int>{930, 836, 742};
        // Nothing has to move when the lowest window goes.
        QTest::newRow("last") << 3 << QList<int>{930, 836, 742};
    }
    void closingTheGap()
    {
        QFETCH(int, removed);
        QFETCH(QList<int>, ys);
        QList<QRect> frames;
        // placeWindow counts from 1 and the list from 0, so the frame made for n stands at index n
        // - 1.
        for (int n = 1; n <= 4; ++n)
            frames.append(PZProgressWindowStack::placeWindow(QSize(1920, 1080), QSize(340, 84), n).target);
        const QList<QRect> after = PZProgressWindowStack::closeGap(frames, removed);
        // A failed QCOMPARE leaves the slot, so the loop below does not read past a list that came
        // back too short.
        QCOMPARE(after.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(after.at(i).y(), ys.at(i));
            QCOMPARE(after.at(i).x(), 1565);
        }
    }

    // Both directions use the same sum, screen height minus y minus window height, so one undoes
    // the other: 1080 - 930 - 84 = 66 and 1080 - 66 - 84 = 930. x stays as it is.
    void screenFramesAreTopLeft()
    {
        // The top slot lies 150 - 84 = 66 pixels below the top of the screen.
        const QRect top = PZProgressWindowStack::toScreen(QRect(1565, 930, 340, 84), 1080);
        QCOMPARE(top, QRect(1565, 66, 340, 84));
        QCOMPARE(PZProgressWindowStack::fromScreen(top, 1080), QRect(1565, 930, 340, 84));
    }

    void pageAndFileProgress_data()
    {
        QTest::addColumn<double>("done");
        QTest::addColumn<qint64>("completed");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("files");
        QTest::addColumn<qint64>("requests");
        QTest::addColumn<double>("expected");  // -1: no value
        // One third is done already, and half of one request out of three adds 0.5 / 3, which
        // makes 0.5.
        QTest::newRow("half of the second of three pages") << 1.0 / 3 << qint64(50) << qint64(100) << qint64(0) << qint64(3) << 0.5;
        QTest::newRow("unknown completed") << 0.0 << qint64(-1) << qint64(100) << qint64(0) << qint64(3) << -1.0;
        QTest::newRow("unknown total") << 0.0 << qint64(10) << qint64(-1) << qint64(0) << qint64(3) << -1.0;
        // A total of zero gives no value at all, not the 0.25 reached before: there is nothing to
        // divide by.
        QTest::newRow("total of zero bytes") << 0.25 << qint64(0) << qint64(0) << qint64(0) << qint64(2) << -1.0;
        QTest::newRow("zero-byte file") << 0.25 << qint64(0) << qint64(0) << qint64(2) << qint64(2) << -1.0;
        // A finished file counts as one part of files times requests: 0.25 + 1 / (2 * 2) = 0.5.
        QTest::newRow("file of two files, two binders") << 0.25 << qint64(100) << qint64(100) << qint64(2) << qint64(2) << 0.5;
        // The plain sum would be 0.9 + 1 / 1 = 1.9; the result is held at 1.
        QTest::newRow("never above the whole") << 0.9 << qint64(100) << qint64(100) << qint64(0) << qint64(1) << 1.0;
    }
    void pageAndFileProgress()
    {
        QFETCH(double, done);
        QFETCH(qint64, completed);
        QFETCH(qint64, total);
        QFETCH(qint64, files);
        QFETCH(qint64, requests);
        QFETCH(double, expected);
        // A row with 0 files is one for pageProgress, which takes no file count; the other rows go
        // to fileProgress.
        const std::optional<double> value = files == 0
            ? PZTransferProgress::pageProgress(done, completed, total, requests)
            : PZTransferProgress::fileProgress(done, completed, total, files, requests);
        // A real share is not negative, so -1 can stand for an empty optional in a column of plain
        // doubles.
        if (expected < 0) {
            QVERIFY(!value);
            return;
        }
        // This has to come before the next line, which reads the value: a failure here ends the
        // slot.
        QVERIFY(value);
        QVERIFY2(qAbs(*value - expected) < 1e-9, qPrintable(QString::number(*value)));
    }

    void downloadProgress()
    {
        // 1000 bytes in chunks of 400, 400, 200: 0.4, 0.8, then no new value.
        QCOMPARE(PZTransferProgress::downloadProgress(400, 1000).value_or(-1), double(0.4f));
        // The share has only float precision, so the expected number is narrowed as well; 0.8 as a
        // double would differ by more than QCOMPARE allows. An empty result turns into -1 and
        // fails.
        QCOMPARE(PZTransferProgress::downloadProgress(800, 1000).value_or(-1), double(0.8f));
        // Reaching the whole gives no value, and neither does an unknown total or a total of zero.
        QVERIFY(!PZTransferProgress::downloadProgress(1000, 1000));
        QVERIFY(!PZTransferProgress::downloadProgress(400, -1));
        QVERIFY(!PZTransferProgress::downloadProgress(0, 0));
    }

    void plainName_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("plain");
        QTest::newRow("plain") << "report.pdf"
                               << "report.pdf";
        QTest::newRow("folders") << "a/b/report.pdf"
                                 << "report.pdf";
        // Both the folders and the leading dot go, so the result is neither outside the folder nor
        // a hidden file.
        QTest::newRow("climbing") << "../../.bashrc"
                                  << "bashrc";
        // Without its dots nothing is left of the name, so the fixed fallback steps in.
        QTest::newRow("only dots") << ".."
                                   << "download";
        // A backslash separates folders here even on systems that allow it inside a file name.
        QTest::newRow("backslashes") << "..\\..\\win.ini"
                                     << "win.ini";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "passwd";
        QTest::newRow("leading dots") << "...hidden"
                                      << "hidden";
        // Control characters are dropped, with nothing put in their place.
        QTest::newRow("control characters") << QStringLiteral("bad\nname\t\u0007.txt") << "badname.txt";
        // U+202E makes the text after it run from right to left, so this name would be shown as
        // photoexe.jpg although it ends in .exe.
        QTest::newRow("direction override") << QStringLiteral("photo\u202Egpj.exe") << "photogpj.exe";
        QTest::newRow("empty") << ""
                               << "download";
        // The name is what follows the last slash, here nothing; "folder" is not used instead.
        QTest::newRow("trailing slash") << "folder/"
                                        << "download";
        QTest::newRow("keeps spaces and unicode") << QStringLiteral("Résumé final.docx") << QStringLiteral("Résumé final.docx");
    }
    void plainName()
    {
        QFETCH(QString, suggested);
        QFETCH(QString, plain);
        QCOMPARE(PZDownloadFileName::plainName(suggested), plain);
    }

    void suggestedName_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("quoted") << QByteArray("attachment; filename=\"a b.pdf\"") << "http://h/x"
                                << "a b.pdf";
        QTest::newRow("bare") << QByteArray("attachment; filename=a.pdf") << "http://h/x"
                              << "a.pdf";
        // The extended form wins although the plain one stands before it. Its percent codes are
        // UTF-8 bytes: %C3%A9 is é.
        QTest::newRow("extended first") << QByteArray("attachment; filename=\"x.pdf\"; filename*=UTF-8''r%C3%A9sum%C3%A9.pdf")
                                        << "http://h/x" << QStringLiteral("résumé.pdf");
        // A header without a file name leaves the last part of the URL's path, without the query.
        QTest::newRow("from the URL") << QByteArray("attachment") << "http://h/files/doc.txt?sig=1"
                                      << "doc.txt";
    }
    void suggestedName()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(PZDownloadFileName::suggestedName(header, QUrl(url)), name);
    }

    // A taken name is passed over by counting up from 2, and what holds that name stays untouched.
    void existingFilesAreNeverOpened()
    {
        QTemporaryDir dir;
        QFile first(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(first.open(QIODevice::WriteOnly));
        first.write("keep");
        first.close();
        // The link points at nothing, so an ordinary test for existence, which follows links,
        // would call this name free. Opening it for writing would then create the file "nowhere".
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("a (2).txt"))));
        // The climbing part must go as well: the new file has to lie in dir, not beside it.
        auto made = PZDownloadFileName::createUnique(dir.path(), QStringLiteral("../a.txt"));
        QVERIFY(made);
        QCOMPARE(QFileInfo(made->fileName()).fileName(), QStringLiteral("a (3).txt"));
        QCOMPARE(QFileInfo(made->fileName()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        QFile kept(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep"));
        // Had the link been followed, its target would exist by now.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));
    }

    // The limit of 255 counts the bytes of the encoded name, not its characters, so the rows
    // differ in bytes per letter.
    void longNamesFit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");       // what the fitted name must end in
        const QString e = QStringLiteral("e\u0301");  // a letter of two code points
        QTest::newRow("short stays") << QStringLiteral("report.pdf") << QStringLiteral(".pdf");
        QTest::newRow("ascii") << QString(300, QLatin1Char('a')) + QStringLiteral(".pdf") << QStringLiteral(".pdf");
        QTest::newRow("two-byte letters") << QString(200, QChar(0x00e9)) + QStringLiteral(".txt") << QStringLiteral(".txt");
        // Each letter takes two QChars and four bytes: 200 QChars but 404 bytes with the
        // extension. A cut between the two QChars would leave half a letter.
        QTest::newRow("four-byte letters") << QString::fromUcs4(std::u32string(100, U'\U0001F600').c_str()) + QStringLiteral(".png")
                                           << QStringLiteral(".png");
        // One byte for the e and two for the accent make 100 * 3 + 4 = 304 bytes.
        QTest::newRow("combined letters") << e.repeated(100) + QStringLiteral(".doc") << QStringLiteral(".doc");
        // An extension that is too long by itself cannot be kept whole, so the name is cut as if
        // it had none.
        QTest::newRow("long extension dropped") << QStringLiteral("a.") + QString(300, QLatin1Char('x')) << QString();
        // 90 characters look short but take three bytes each, 270 in all.
        QTest::newRow("no extension") << QString(90, QChar(0x4e2d)) << QString();
    }

    void longNamesFit()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        const QString fitted = PZDownloadFileName::fitName(name);
        QVERIFY(QFile::encodeName(fitted).size() <= 255);
        QVERIFY(!fitted.isEmpty());
        QVERIFY2(fitted.endsWith(extension), qPrintable(fitted.right(10)));
        // A name that fits must come back unchanged; one that was cut must still use more than 200
        // bytes, so that no more is lost than needed.
        if (QFile::encodeName(name).size() <= 255)
            QCOMPARE(fitted, name);
        else
            QVERIFY(QFile::encodeName(fitted).size() > 200);
        // Only whole letters: the cut is a letter boundary of the original.
        const QString stem = fitted.left(fitted.size() - extension.size());
        QVERIFY(name.startsWith(stem));
        // The boundaries are taken from the full name, since the end of the cut stem would count
        // as a boundary wherever it fell.
        QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, name);
        letters.setPosition(stem.size());
        QVERIFY(letters.isAtBoundary());

        // Saved for real, twice: the second copy's number fits too.
        QTemporaryDir dir;
        auto first = PZDownloadFileName::createUnique(dir.path(), name);
        auto second = PZDownloadFileName::createUnique(dir.path(), name);
        QVERIFY(first && second);
        QCOMPARE(QFileInfo(first->fileName()).fileName(), fitted);
        const QString other = QFileInfo(second->fileName()).fileName();
        // The number goes before the extension and adds four bytes, which the stem must make room
        // for.
        QVERIFY(other.contains(QStringLiteral(" (2)")));
        QVERIFY(other.endsWith(extension));
        QVERIFY(QFile::encodeName(other).size() <= 255);
    }

    // User name, password, query and fragment can all carry secrets, so only scheme, host and path
    // remain.
    void loggedURLsHaveNoQuery()
    {
        const QString logged = PZDownloadFileName::urlForLog(QUrl(QStringLiteral("https://u:p@h/files/a.pdf?token=secret#frag")));
        QCOMPARE(logged, QStringLiteral("https://h/files/a.pdf"));
    }

    // A recording's movie kept at the start under its new name is told of once:
    // with its upload when the service lacks it, as a kept movie when it holds it.
    void aKeptRecordingIsToldOfOnce_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("the service lacks the upload") << false;
        QTest::newRow("the service holds the upload") << true;
    }
    void aKeptRecordingIsToldOfOnce()
    {
        QFETCH(bool, held);
        using U = PZUnfinishedUploads;
        const QString guid = QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000AA.mov");
        const QString kept = QStringLiteral("/home/u/Videos/recording 2026-12-20 10.00.00.mov");
        const QString other = QStringLiteral("/home/u/Videos/recording 2026-12-20 11.00.00.mov");
        QList<U::Upload> uploads(2);
        uploads[0].kind = U::Kind::Recording;
        uploads[0].names = {guid};
        uploads[0].binders = {QStringLiteral("Plans")};
        uploads[1].names = {QStringLiteral("report.pdf")};
        // This fills in keptAs on the upload with the same file name and returns the movies no
        // upload claims. It must run before the list is copied below, or the copies would lack the
        // path.
        const QStringList unclaimed = U::noteKeptMovies(
            uploads, {{guid, kept}, {QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000BB.mov"), other}});
        QCOMPARE(unclaimed, QStringList{other});
        QCOMPARE(uploads[0].keptAs, kept);
        QVERIFY(uploads[1].keptAs.isEmpty());

        // Stands in for the service's answer: an upload it holds drops out of the unfinished ones.
        const QList<U::Upload> left = held ? QList<U::Upload>{uploads[1]} : uploads;
        // A kept movie whose upload dropped out is reported here; otherwise the notice names it,
        // so the user hears of it by one way only.
        QCOMPARE(U::keptMoviesNotIn(uploads, left), held ? QStringList{kept} : QStringList());
        const QString notice = U::noticeText(left);
        QCOMPARE(notice.contains(kept), !held);
        QVERIFY(!notice.contains(guid));
        // The recording comes first in the list, so its sentence is the first line of the notice.
        if (!held)
            QCOMPARE(notice.section(QLatin1Char('\n'), 0, 0),
                     QStringLiteral("The upload of your screen recording to \u201CPlans\u201D did not finish. It was saved "
                                    "as \u201C%1\u201D: choose Upload File... in the menu to send it from there.")
                         .arg(kept));
    }
};

// A core application is enough, since the window rules work on plain rectangles.
QTEST_GUILESS_MAIN(tst_TransferRules)
#include "tst_TransferRules.moc"
