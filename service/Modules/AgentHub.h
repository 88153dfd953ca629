#pragma once
// Agents that are online, and the requests the user's devices send them: each
// request is routed to the agent's channel and its one answer kept for the
// device. File answers arrive over HTTP and are stored under <data>/agent-answers.
#include "service/Core/OpCall.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class ClientSession;

class AgentHub : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultAnswerWithinMs = 60000;
    static constexpr qint64 kMaxFileAnswerSize = qint64(8) * 1024 * 1024 * 1024;

    explicit AgentHub(const QString& folder, QObject* parent = nullptr);
    ~AgentHub() override;

    void setOnline(const QString& userId, const QString& uniqueId, ClientSession* session);
    void setOffline(const QString& userId, const QString& uniqueId);
    // The agent's channel while it is online and still signed in as its user.
    ClientSession* onlineSession(const QString& userId, const QString& uniqueId) const;

    struct Query {
        QString kind;
        QString parentPath;
        quint64 width = 0;
        quint64 height = 0;
        int answerWithinMs = kDefaultAnswerWithinMs;
    };
    // Sends a device request to the online agent; empty when it is not online.
    QString send(const QString& userId, const QString& uniqueId, const Query& query);

    // An answer from the agent's side; 0 or a wire failure code.
    qint32 answer(const ClientSession* from, const QString& requestId, const QJsonObject& answer);

    // A file answer over HTTP: 0 when the request takes one now.
    qint32 beginFile(const QString& requestId, const QByteArray& key);
    QString filePathFor(const QString& requestId) const;
    void finishFile(const QString& requestId, qint64 size, const QString& md5, const QString& mimeType);
    void failFile(const QString& requestId);

    // Answers `call` with the request's state once answered or after waitMs.
    void reportWhenAnswered(const QString& requestId, const OpCall& call, int waitMs);

    static bool validRequestId(const QString& id);
    static bool validKind(const QString& kind);

private:
    struct DeviceRequest {
        QString requestId;
        QString userId;
        QString uniqueId;
        QByteArray keyDigest;
        enum class State { Pending,
                           Receiving,
                           Answered } state
            = State::Pending;
        QJsonObject answer;
        QList<OpCall> waiters;
        std::unique_ptr<QTimer> timeout;
    };

    void settle(DeviceRequest& request, const QJsonObject& answer);
    static QJsonObject report(const DeviceRequest& request);
    void purgeOld();
    static QString key(const QString& userId, const QString& uniqueId) { return userId + QLatin1Char('\n') + uniqueId; }

    QString m_folder;
    QHash<QString, QPointer<ClientSession>> m_online;
    QHash<QString, std::shared_ptr<DeviceRequest>> m_requests;
    QList<QString> m_order;
};
