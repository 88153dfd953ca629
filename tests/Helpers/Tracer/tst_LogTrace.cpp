// Runs the probe from a bundle-like layout: <root>/bin/probe, the tracer in
// <root>/lib/ravelo/ (first place) and/or beside the executable (second place).
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    QStringList results;
    QStringList lines;
};

// An empty path leaves that place without a tracer. The results are the probe's output split at
// spaces: six return values, then the path of the tracer it loaded, if any. Both lists are filled
// before the return, because the temporary folder and the trace file go away with it.
Run runProbe(const QString& firstPlace, const QString& secondPlace)
{
    QTemporaryDir root;
    root.setAutoRemove(true);
    QDir().mkpath(root.path() + "/bin");
    QDir().mkpath(root.path() + "/lib/ravelo");
    const QString probe = root.path() + "/bin/probe";
    // QFile::copy carries the permissions over, so the copy can be executed. It has to run from
    // this bin folder because the tracer is looked for relative to the executable.
    QFile::copy(PROBE_PATH, probe);
    if (!firstPlace.isEmpty())
        QFile::copy(firstPlace, root.path() + "/lib/ravelo/plztracer.bundle");
    if (!secondPlace.isEmpty())
        QFile::copy(secondPlace, root.path() + "/bin/plztracer.bundle");

    const QString out = root.path() + "/trace.txt";
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RAVELO_TEST_TRACER_OUT", out);
    process.setProcessEnvironment(env);
    process.start(probe, {});
    process.waitForFinished(10000);
    Run run;
    // Trimming removes the line end and, when the printed tracer path is empty, the space before
    // it as well, so that such a run gives exactly six results.
    run.results = QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(u' ');
    QFile file(out);
    // Without a tracer nobody creates the file; the open fails and the lines stay empty, which is
    // what the test without a tracer expects.
    if (file.open(QIODevice::ReadOnly))
        run.lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

}  // namespace

class tst_LogTrace : public QObject {
    Q_OBJECT
private slots:
    void linesReachTheNarrowSinkAsPlainText();
    void firstPlaceWins();
    void secondPlaceIsTriedWhenFirstIsMissing();
    void tracerWithoutWideSinkStillGetsEveryLine();
    void noTracerMeansEveryCallReturnsZero();
    void loadingModulesKeepsTheOneTracer();
};

void tst_LogTrace::linesReachTheNarrowSinkAsPlainText()
{
    const Run run = runProbe(TRACER_FULL_PATH, {});
    // Four narrow calls and one wide call write a line each; the crash report call writes none.
    QCOMPARE(run.lines.size(), 5);
    for (int i = 0; i < 4; ++i) {
        const QStringList fields = run.lines.at(i).split(u'|');
        QCOMPARE(fields.at(0), QStringLiteral("full"));
        QCOMPARE(fields.at(1), QStringLiteral("A"));  // empty module name
        // The text reaches the sink fully built and is passed as the argument of a plain "%s", so
        // per-cent signs in it are not read as a format again.
        QCOMPARE(fields.at(2), QStringLiteral("%s"));
    }
    // The 8 is the line of the first PZ_LOG call in tracer_probe.cpp; adding or removing lines
    // above that call changes it.
    QVERIFY(run.lines.at(0).endsWith(" [line# 8] : >state = 2"));
    QVERIFY(run.lines.at(0).contains("int main()"));
    // Per-cent signs inside an argument pass literally.
    QVERIFY(run.lines.at(1).endsWith(": >name [100% %d %@ done]"));
    QVERIFY(run.lines.at(2).endsWith(": *** ERROR ****** >failed [x]< *************"));
    QVERIFY(run.lines.at(3).endsWith(QString::fromUtf8(": >text [Grüße]")));
    QCOMPARE(run.lines.at(4), QStringLiteral("full|W|wide|wide line"));
    // 42 comes from the narrow sink, 43 from the wide one and 7 from the crash report function.
    // The seventh result, the tracer's path, differs on each run and is left out.
    QCOMPARE(run.results.mid(0, 6), (QStringList{"42", "42", "42", "42", "43", "7"}));
}

void tst_LogTrace::firstPlaceWins()
{
    // The two tracers are built with different tags, so the start of each line shows which of them
    // was loaded.
    const Run run = runProbe(TRACER_FULL_PATH, TRACER_NARROW_PATH);
    QVERIFY(!run.lines.isEmpty());
    for (const QString& line : run.lines)
        QVERIFY2(line.startsWith("full|"), qPrintable(line));
    QVERIFY(run.results.last().endsWith("/lib/ravelo/plztracer.bundle"));
}

void tst_LogTrace::secondPlaceIsTriedWhenFirstIsMissing()
{
    const Run run = runProbe({}, TRACER_FULL_PATH);
    QCOMPARE(run.lines.size(), 5);
    QVERIFY(run.results.last().endsWith("/bin/plztracer.bundle"));
}

void tst_LogTrace::tracerWithoutWideSinkStillGetsEveryLine()
{
    const Run run = runProbe(TRACER_NARROW_PATH, {});
    // One line fewer than with the full tracer: the wide call finds no sink and its text is not
    // sent to the narrow one instead.
    QCOMPARE(run.lines.size(), 4);
    for (const QString& line : run.lines)
        QVERIFY(line.startsWith("narrow|A|%s|"));
    // No wide sink and no crash-report symbol: those calls answer 0.
    QCOMPARE(run.results.mid(0, 6), (QStringList{"42", "42", "42", "42", "0", "0"}));
}

void tst_LogTrace::noTracerMeansEveryCallReturnsZero()
{
    const Run run = runProbe({}, {});
    QVERIFY(run.lines.isEmpty());
    // Compares the whole list rather than the first six, so it also fails if the probe still names
    // a tracer path.
    QCOMPARE(run.results, (QStringList{"0", "0", "0", "0", "0", "0"}));
}

void tst_LogTrace::loadingModulesKeepsTheOneTracer()
{
    // Two modules that link the log, each under several names (each copy is
    // loaded and started as a module of its own), loaded while a thread logs.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir().mkpath(root.filePath("bin")));
    const QString loader = root.filePath("bin/loader");
    QVERIFY(QFile::copy(LOADER_PATH, loader));
    QVERIFY(QFile::copy(TRACER_FULL_PATH, root.filePath("bin/plztracer.bundle")));
    QStringList modules;
    for (int copy = 0; copy < 10; ++copy) {
        for (const QString& source : {QStringLiteral(MODULE_ONE_PATH), QStringLiteral(MODULE_TWO_PATH)}) {
            // The running number keeps the names apart: the first round gives module-0 and
            // module-1, the last module-18 and module-19. Under one shared name the second copy
            // would fail, as QFile::copy does not overwrite.
            modules << root.filePath(QStringLiteral("module-%1-%2.so").arg(modules.size()).arg(QFileInfo(source).baseName()));
            QVERIFY(QFile::copy(source, modules.last()));
        }
    }
    const QString out = root.filePath("trace.txt");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RAVELO_TEST_TRACER_OUT", out);
    process.setProcessEnvironment(env);
    process.start(loader, modules);
    QVERIFY(process.waitForFinished(60000));
    // The loader exits with 2 when a module cannot be loaded or lacks its function, so the counts
    // below are read only after a full run.
    QCOMPARE(process.exitCode(), 0);
    const QStringList results = QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(u' ');
    QCOMPARE(results.size(), 4);
    // The loader prints lines written, lines lost, module lines lost and tracer opens, in this
    // order.
    const int written = results.at(0).toInt();
    // The thread goes on to at least 2000 lines even when the modules are loaded sooner.
    QVERIFY(written >= 2000);
    // Opened at the start only: a module that opens it again leaves a gap
    // in which a line finds no tracer, however seldom one falls into it.
    QCOMPARE(results.at(3), QStringLiteral("1"));
    // No call found the tracer gone, the thread's or a module's.
    QCOMPARE(results.at(1), QStringLiteral("0"));
    QCOMPARE(results.at(2), QStringLiteral("0"));

    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QHash<QString, int> seen;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        ++seen[line.section(u'>', -1)];
    // A lost line would count 0 here and one written twice would count 2.
    for (int n = 0; n < written; ++n)
        QVERIFY2(seen.value(QStringLiteral("line %1").arg(n)) == 1, qPrintable(QStringLiteral("line %1").arg(n)));
    for (const QString& module : std::as_const(modules))
        QCOMPARE(seen.value(QStringLiteral("module [%1] loaded").arg(module)), 1);
    // With every expected text found once, an equal total means there are no others. Two lines run
    // together or cut short would add a key of their own.
    QCOMPARE(seen.size(), written + int(modules.size()));
}

QTEST_GUILESS_MAIN(tst_LogTrace)
#include "tst_LogTrace.moc"
