#pragma once
// One request of the user's device to this computer's agent: what is asked,
// the listing entries the app adds, and the one answer it gets.
#include "SDK/QoAgentResponder.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <memory>

class QoAgentRequest;
using QoAgentRequestPtr = std::shared_ptr<QoAgentRequest>;

class QoAgentRequest {
public:
    enum class RequestKind { ListFolder,
                             PreviewFile,
                             UploadResource,
                             QueryUploadProgress,
                             DownloadFile };

    struct Entry {
        enum class Type { Drive,
                          Folder,
                          File };
        Type type = Type::File;
        QString name;
        quint64 count = 0;
        qint64 length = 0;
        quint64 modified = 0;  // seconds since 1970
        bool previewable = false;

        QJsonObject toJson() const;
        bool operator==(const Entry& other) const = default;
    };

    QoAgentRequest(const QString& requestId, RequestKind kind);

    // Null for an object without a "request_id" or with an unknown "kind".
    static QoAgentRequestPtr fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    static QString kindName(RequestKind kind);

    QString requestId() const { return m_requestId; }
    RequestKind requestKind() const { return m_kind; }
    QString getParentPath() const { return m_parentPath; }
    quint64 getWidth() const { return m_width; }
    quint64 getHeight() const { return m_height; }

    void addDrive(const QString& nameColonPath);
    void addFolder(const QString& name, quint64 count, quint64 modified);
    void addFile(const QString& name, qint64 length, quint64 modified, bool previewable);
    // In the order added; read by the transport and tests, not by the app.
    QList<Entry> entries() const { return m_entries; }
    QJsonObject listingJson() const;

    void setResponder(const std::weak_ptr<QoAgentResponder>& responder) { m_responder = responder; }
    // Each answers through the responder unless the request was answered already
    // or the responder is gone; true when this call answered.
    bool answerListing();
    bool answerError(qint32 code, const QString& message);
    bool answerFile(const QString& filePath, const QString& mimeType = QString());
    bool answerUploadProgress();
    bool isAnswered() const { return m_answered; }

private:
    std::shared_ptr<QoAgentResponder> takeResponder();

    const QString m_requestId;
    const RequestKind m_kind;
    QString m_parentPath;
    quint64 m_width = 0;
    quint64 m_height = 0;
    QList<Entry> m_entries;
    std::weak_ptr<QoAgentResponder> m_responder;
    bool m_answered = false;
};

Q_DECLARE_METATYPE(QoAgentRequestPtr)
