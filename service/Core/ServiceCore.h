#pragma once
// The service without its network side: store, operations and connected
// clients. Tests may run it in-process; ServiceServer puts it on a port.
#include "service/Wire/ClientSession.h"
#include "service/Core/ServiceDispatcher.h"
#include "service/Core/ServiceFaults.h"
#include "service/Modules/SignInBrake.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class AccountStore;
class BoardActions;
class ConnectionLog;
class ContentStore;
class CrashReportStore;
class HttpRoute;
class LocalChannel;
class PictureStore;
class ServiceDatabase;
class ServiceModule;
class TokenStore;

class ServiceCore : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString dataFolder;
        bool testControl = false;
        // Empty: the demo account exists but cannot sign in.
        QString demoPassword;
        SignInBrake::Policy signInBrake;
        // Anonymous crash reports taken per hour, from one client (its
        // X-Client-App) and in all.
        int crashReportsPerClient = 10;
        int crashReportsInAll = 100;
        // Crash reports kept at most, newest first, in number and in bytes;
        // older ones go as new ones come.
        int crashReportsKept = 50;
        qint64 crashReportBytesKept = 32 * 1024 * 1024;
    };
    static constexpr const char* kDemoEmail = "demo@ravelo.test";

    explicit ServiceCore(Options options, QObject* parent = nullptr);
    ~ServiceCore() override;

    bool start(QString* error = nullptr);
    const Options& options() const { return m_options; }

    ServiceDatabase& database() { return *m_db; }
    AccountStore& accounts() { return *m_accounts; }
    TokenStore& tokens() { return *m_tokens; }
    CrashReportStore& crashReports() { return *m_crashReports; }
    ConnectionLog& connectionLog() { return *m_connectionLog; }
    ContentStore& content() { return *m_content; }
    PictureStore& pictures() { return *m_pictures; }
    ServiceFaults& faults() { return m_faults; }
    SignInBrake& signInBrake() { return m_signInBrake; }
    ServiceDispatcher& dispatcher() { return m_dispatcher; }
    // Binders, chats, meets and everything in them (pages: boards().addPage).
    BoardActions& boards() { return *m_boards; }

    // Takes ownership of the channel.
    ClientSession* attach(ClientChannel* channel, ClientSession::Role role);
    QList<ClientSession*> sessionsOf(const QString& userId) const;
    QList<ClientSession*> sessions() const;
    // Sends to every signed-in channel of the user; returns how many.
    int sendToUser(const QString& userId, const QByteArray& text);

    // An in-process client (tests): `deliver` gets what the service sends, `drop`
    // tells the client the service hung up. The client feeds the returned channel.
    LocalChannel* openLocalChannel(std::function<void(const QByteArray&)> deliver, std::function<void()> drop,
                                   ClientSession::Role role = ClientSession::Role::Client);

    // HTTP routes the modules registered, for ServiceServer.
    void addRoute(std::unique_ptr<HttpRoute> route);
    const std::vector<std::unique_ptr<HttpRoute>>& routes() const { return m_routes; }

private:
    void onMessage(ClientSession* session, const QByteArray& text);
    void seedDemoAccount();

    Options m_options;
    std::unique_ptr<ServiceDatabase> m_db;
    std::unique_ptr<AccountStore> m_accounts;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<CrashReportStore> m_crashReports;
    std::unique_ptr<ConnectionLog> m_connectionLog;
    std::unique_ptr<ContentStore> m_content;
    std::unique_ptr<PictureStore> m_pictures;
    std::unique_ptr<BoardActions> m_boards;
    ServiceFaults m_faults;
    SignInBrake m_signInBrake;
    ServiceDispatcher m_dispatcher;
    std::vector<std::unique_ptr<ServiceModule>> m_modules;
    std::vector<std::unique_ptr<HttpRoute>> m_routes;
    QList<ClientSession*> m_sessions;
};
