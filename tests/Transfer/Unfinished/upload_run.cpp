// A run of the application's upload path that the test kills: signs in on its
// own data folder, sends one file into one binder through the transfer
// manager and waits. It prints "signed in" and then "sending" once the upload
// is under way, and the SDK's log lines ("upload: every byte is sent, ..." once
// the network has taken the body's last byte); nothing it does ends the run.
//
// Arguments: data folder, e-mail, password, file, binder id, binder name.
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkLog.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/SdkRecorder.h"
#include "Transfer/PZUploadRequestManager.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        std::fprintf(stderr, "usage: upload_run DATA EMAIL PASSWORD FILE BINDER_ID BINDER_NAME\n");
        return 2;
    }
    SdkLog::setHandler([](const QString& line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    });
    SdkRecorder recorder;
    RiZevadoRED session(QStringLiteral("Ravelo Mac/2.1/305"), args.at(1), &recorder);
    UserRegisterLoginModel login(&recorder);
    PZUploadRequestManager manager;
    manager.setSession(&session);
    bool sent = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (sent || session.userState() != 2)
            return;
        sent = true;
        std::printf("signed in\n");
        manager.uploadFiles({QUrl::fromLocalFile(args.at(4))},
                            {CUserBoard::fromJson({{"id", args.at(5)}, {"name", args.at(6)}})});
        std::printf("sending\n");
        std::fflush(stdout);
    });
    poll.start(20);
    login.loginUserWithEmail(args.at(2), args.at(3));
    return app.exec();
}
