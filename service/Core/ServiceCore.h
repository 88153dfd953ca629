#pragma once
// The service object without its modules or network side: the stores, the
// dispatcher and the connected clients. ServiceAssembly installs the modules;
// ServiceServer puts it on a port.
#include "service/Wire/ClientSession.h"
#include "service/Core/ServiceDispatcher.h"
#include "service/Core/PushLog.h"
#include "service/Core/ServiceFaults.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class AccountStore;
class BoardActions;
class ConnectionLog;
class ContentStore;
class CrashReportStore;
class PictureStore;
class ServiceDatabase;
class TokenStore;

class ServiceCore : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString dataFolder;
        bool testControl = false;
        // Anonymous crash reports taken per hour, from one client (its
        // X-Client-App) and in all.
        int crashReportsPerClient = 10;
        int crashReportsInAll = 100;
        // Crash reports kept at most, newest first, in number and in bytes;
        // older ones go as new ones come.
        int crashReportsKept = 50;
        qint64 crashReportBytesKept = 32 * 1024 * 1024;
    };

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
    ServiceDispatcher& dispatcher() { return m_dispatcher; }
    // Binders, chats, meets and everything in them (pages: boards().addPage).
    BoardActions& boards() { return *m_boards; }

    // Takes ownership of the channel.
    ClientSession* attach(ClientChannel* channel, ClientSession::Role role);
    // Hangs up on every client; the owner does so before its modules go.
    void endSessions();
    QList<ClientSession*> sessionsOf(const QString& userId) const;
    QList<ClientSession*> sessions() const;
    // Sends to every signed-in channel of the user; returns how many.
    int sendToUser(const QString& userId, const QByteArray& text);
    // Numbers a push (its payload as JSON text), keeps it for a client that
    // misses it and sends it to the user's signed-in channels; returns how many.
    int pushToUser(const QString& userId, QByteArrayView payloadJson);
    PushLog& pushes() { return m_pushes; }

private:
    void onMessage(ClientSession* session, const QByteArray& text);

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
    ServiceDispatcher m_dispatcher;
    PushLog m_pushes;
    QList<ClientSession*> m_sessions;
};
