#pragma once
// One file on its way into a binder: asks the service for the upload over the
// control connection (the binder, name and size are checked there, before any
// byte is sent), then streams the file from disk over HTTP. Reports progress as
// the service tells what it has stored, then exactly one finished; abort()
// ends it silently.
#include "SDK/UploadBodySender.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <QNetworkReply>
class RiZevadoRED;

class UploadTransfer : public QObject {
    Q_OBJECT
public:
    struct Spec {
        QString filePath;
        QString boardId;
        QString kind;  // "image", "video" or "document"
        QString name;
        QString comment;
        quint64 width = 0;
        quint64 height = 0;
        quint64 mediaLength = 0;
    };

    UploadTransfer(RiZevadoRED* session, Spec spec, QObject* parent = nullptr);
    ~UploadTransfer() override;

    // Never reports inside the call.
    void start();
    void abort();

signals:
    // Bytes the service has stored; never down; `total` (the file's size) only
    // once the service has answered that the upload is kept.
    void progress(qint64 sent, qint64 total);
    // code 0: stored; `page` is the service's page object.
    void finished(qint32 code, const QString& message, const QJsonObject& page);

private:
    void send(const QString& path);
    void onReplyFinished();
    void onBodyChanged();
    void onBodyFinished(UploadBodySender::Outcome outcome, int status, const QByteArray& body);
    // The service's answer to the body, by either road.
    void answered(int status, const QJsonObject& body);
    void dropReply();
    void end(qint32 code, const QString& message, const QJsonObject& page = {});
    void report(qint64 sent);

    QPointer<RiZevadoRED> m_session;
    Spec m_spec;
    qint64 m_size = 0;
    qint64 m_reported = -1;
    QString m_ticket;
    QPointer<QNetworkReply> m_reply;
    QPointer<UploadBodySender> m_sender;
    bool m_ended = false;
};
