// ravelo-service: the local stand-in of the collaboration service.
#include "service/Driver/ActCommand.h"
#include "service/Http/ServiceServer.h"
#include "service/ServiceAssembly.h"
#include "service/Wire/ServiceLog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ravelo-service"));
    // Writing to a socket or pipe whose other end is closed then fails with an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // `act`: drive a running service instead of being one.
    if (argc > 1 && qstrcmp(argv[1], "act") == 0)
        return ActCommand::run(app.arguments().mid(2));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local collaboration service for Ravelo"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (0 picks a free one)."),
                                        QStringLiteral("port"), QStringLiteral("8460"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Data folder."), QStringLiteral("folder"),
                                        QDir::home().filePath(QStringLiteral(".local/share/ravelo-service")));
    const QCommandLineOption controlOption(QStringLiteral("test-control"), QStringLiteral("Open the test driver at /control."));
    const QCommandLineOption demoOption(QStringLiteral("demo-password"),
                                        QStringLiteral("Password of demo@ravelo.test (else RAVELO_DEMO_PASSWORD)."),
                                        QStringLiteral("password"));
    parser.addOptions({portOption, dataOption, controlOption, demoOption});
    // Ends the process itself on --help or an unknown option, which is why `act` has to be handled
    // before this parser runs.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The range check protects the quint16 cast below: 65536 would be cut to 0 and pick a free
    // port without a word. Bad usage exits with 2, a failed start with 1.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "ravelo-service: bad --port\n");
        return 2;
    }

    ServiceAssembly::Options options;
    options.dataFolder = parser.value(dataOption);
    options.testControl = parser.isSet(controlOption);
    // The option wins whenever it is given, even with an empty value; the environment is read only
    // without it.
    options.demoPassword = parser.isSet(demoOption) ? parser.value(demoOption) : qEnvironmentVariable("RAVELO_DEMO_PASSWORD");

    ServiceAssembly service(options);
    QString error;
    // The data folder is opened before the server listens, so no client can connect to a service
    // without its data.
    if (!service.start(&error)) {
        std::fprintf(stderr, "ravelo-service: cannot open the data folder: %s\n", qPrintable(error));
        return 1;
    }
    // Declared after service, whose core and routes it is given, so it is destroyed before them.
    ServiceServer server(service.core(), service.routes());
    if (!server.listen(quint16(port), &error)) {
        std::fprintf(stderr, "ravelo-service: cannot listen: %s\n", qPrintable(error));
        return 1;
    }
    // The port comes from the server, since with --port 0 the parsed value is only 0. The flush
    // matters when stdout is a pipe: the line would otherwise sit in the buffer while a reader
    // waits for it.
    std::printf("listening on %u\n", unsigned(server.port()));
    std::fflush(stdout);
    ServiceLog::write(options.testControl ? QStringLiteral("test driver open at /control") : QStringLiteral("ready"));
    return app.exec();
}
