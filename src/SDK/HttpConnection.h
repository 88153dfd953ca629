#pragma once
// One HTTP GET: into a file (downloadFile) or into memory (downloadData). Needs
// no session. Progress first, then exactly one outcome, each on a later turn of
// the main thread; destroying the connection or cancel() ends it silently.
#include "SDK/HttpConnectionDelegate.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
#include <QNetworkReply>
class QSaveFile;

class HttpConnection : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultStallTimeoutMs = 60000;
    // downloadData refuses bodies above this; files have no limit.
    static constexpr qint64 kMaxBodyInMemory = 16 * 1024 * 1024;

    HttpConnection(HttpConnectionDelegate* delegate, const QString& tag, QObject* parent = nullptr);
    ~HttpConnection() override;

    // 0 when started; 400 while another download of this connection runs
    // (no callback), or for an empty URL or path (onError follows).
    qint32 downloadFile(const QUrl& url, const QString& path);
    qint32 downloadData(const QUrl& url);
    void cancel();

    QString tag() const { return m_tag; }
    bool isRunning() const { return m_reply != nullptr; }
    // How long a transfer may go without any data before it fails.
    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }

private:
    qint32 start(const QUrl& url, const QString& path, bool toFile);
    void onReadyRead();
    void onFinished();
    void fail(qint32 code, const QString& description);
    void stop();
    // Queues a delegate call; dropped when cancelled or the delegate is gone by then.
    void post(std::function<void(HttpConnectionDelegate*)> call);

    HttpConnectionDelegate* m_delegate;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsQObject = false;
    QString m_tag;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    QByteArray m_body;
    bool m_toFile = false;
    bool m_timedOut = false;
    bool m_tooLarge = false;
    bool m_writeFailed = false;
    // Bumped by cancel(): queued calls of an earlier download are dropped.
    quint64 m_generation = 0;
    int m_stallTimeoutMs = kDefaultStallTimeoutMs;
    QTimer m_stall;
};
