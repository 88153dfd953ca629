#pragma once
// The wire side of device requests: turns "agent.request" events into request
// objects, sends their one answer back ("agent.answer", or the file over HTTP
// with progress) and answers for the app when it leaves a request unanswered.
#include "SDK/QoAgentRequest.h"
#include "SDK/QoAgentResponder.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QTimer;

class QoAgentTransport : public QObject, public QoAgentResponder {
    Q_OBJECT
public:
    // Code sent to the device when the app gave no answer in time.
    static constexpr qint32 kNoAnswerCode = 408;

    using Completed = std::function<void(const QoAgentRequestPtr&)>;
    using Failed = std::function<void(const QoAgentRequestPtr&, qint32 code, const QString& message)>;

    QoAgentTransport();
    ~QoAgentTransport() override;

    // Reports of file answers; run on the main thread when the upload ends.
    void setFileReports(Completed completed, Failed failed);

    // The request of an event, wired to answer through `self`; null when malformed.
    static QoAgentRequestPtr accept(const std::shared_ptr<QoAgentTransport>& self, const QJsonObject& event);

    void sendListing(const QoAgentRequest& request) override;
    void sendError(const QoAgentRequest& request, qint32 code, const QString& message) override;
    void sendFile(const QoAgentRequest& request, const QString& filePath, const QString& mimeType) override;
    void sendUploadProgress(const QoAgentRequest& request) override;

private:
    struct Pending {
        QoAgentRequestPtr request;
        QString uploadKey;
        QTimer* timer = nullptr;
    };
    struct Progress {
        qint64 sent = 0;
        qint64 total = 0;
        QString state;
    };

    Pending release(const QString& requestId);
    void post(const QString& requestId, const QJsonObject& answer);
    void fail(const QoAgentRequestPtr& request, qint32 code, const QString& message);

    QHash<QString, Pending> m_pending;
    // By the device's path: what it asks about when it queries progress.
    QHash<QString, Progress> m_progress;
    QNetworkAccessManager* m_network = nullptr;
    Completed m_completed;
    Failed m_failed;
};
