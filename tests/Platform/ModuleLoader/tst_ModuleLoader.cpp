// The module loader: a copy of this test, laid out as the program is installed
// (bin/ and lib/ravelo/), as the build keeps it (the module beside it) or with
// the module in a folder RAVELO_MODULE_PATH names, finds the module and calls
// its entry; without the module, or without the entry, it says why. A module
// is mapped only once it is asked for.
#include "Platform/ModuleLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {
const char kChildEnv[] = "RAVELO_TEST_LOADER_CHILD";
const QString kModule = QStringLiteral("ravelo-testmodule");

bool mapped(const QString& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(ModuleLoader::fileName(name).toUtf8());
}

// The child: calls the entry and prints what it got.
int child()
{
    QString error;
    using Answer = int();
    Answer* answer = ModuleLoader::function<Answer>(kModule, "ravelo_test_answer", &error);
    if (answer)
        std::printf("answer %d\n", answer());
    else
        std::printf("error %s\n", qPrintable(error));
    return 0;
}
}  // namespace

class tst_ModuleLoader : public QObject {
    Q_OBJECT
private slots:
    void findsTheModule_data();
    void findsTheModule();
    void loadsOnlyWhenAsked();
    void missingEntryIsAnError();
};

void tst_ModuleLoader::findsTheModule_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("expected");
    QTest::newRow("installed") << "lib/ravelo" << false << "answer 42";
    QTest::newRow("beside the program") << "bin" << false << "answer 42";
    QTest::newRow("named folder") << "elsewhere" << true << "answer 42";
    QTest::newRow("nowhere") << QString() << false << "error the module ravelo-testmodule.so is in none of";
}

void tst_ModuleLoader::findsTheModule()
{
    QFETCH(QString, folder);
    QFETCH(bool, named);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath("bin"));
    const QString program = root.filePath("bin/tst_ModuleLoader");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    if (!folder.isEmpty()) {
        QVERIFY(QDir(root.path()).mkpath(folder));
        QVERIFY(QFile::copy(QStringLiteral(TEST_MODULE_PATH), root.filePath(folder + "/ravelo-testmodule.so")));
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildEnv), "1");
    if (named)
        env.insert("RAVELO_MODULE_PATH", root.filePath("nothing-here") + ":" + root.filePath(folder));
    else
        env.remove("RAVELO_MODULE_PATH");
    process.setProcessEnvironment(env);
    process.start(program, {});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    QVERIFY2(out.startsWith(expected), qPrintable(out));
}

void tst_ModuleLoader::loadsOnlyWhenAsked()
{
    qputenv("RAVELO_MODULE_PATH", QFileInfo(QStringLiteral(TEST_MODULE_PATH)).absolutePath().toUtf8());
    QVERIFY(!ModuleLoader::isLoaded(kModule));
    QVERIFY(!mapped(kModule));
    using Answer = int();
    Answer* answer = ModuleLoader::function<Answer>(kModule, "ravelo_test_answer");
    QVERIFY(answer);
    QCOMPARE(answer(), 42);
    QVERIFY(ModuleLoader::isLoaded(kModule));
    QVERIFY(mapped(kModule));
    // Asked again, the same module answers.
    QVERIFY(ModuleLoader::function<Answer>(kModule, "ravelo_test_answer") == answer);
}

void tst_ModuleLoader::missingEntryIsAnError()
{
    qputenv("RAVELO_MODULE_PATH", QFileInfo(QStringLiteral(TEST_MODULE_PATH)).absolutePath().toUtf8());
    QString error;
    QVERIFY(!ModuleLoader::entry(kModule, "ravelo_no_such_entry", &error));
    QVERIFY2(error.contains("ravelo_no_such_entry"), qPrintable(error));
}

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet(kChildEnv)) {
        QCoreApplication app(argc, argv);
        return child();
    }
    QCoreApplication app(argc, argv);
    tst_ModuleLoader test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ModuleLoader.moc"
