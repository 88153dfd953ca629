#pragma once
// One upload body posted over plain HTTP by a thread of its own: the file is
// read in large blocks (UploadFileBody, with its check that the file stays as
// it was) and written to the socket as they come, instead of in the small
// pieces the network stack passes between its threads. Reports once, on the
// thread that made it; abort() ends it silently.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include "Threading/BlockingWorker.h"

#include <sys/socket.h>

#include <atomic>
#include <mutex>

class UploadBodySender : public QObject {
    Q_OBJECT
public:
    UploadBodySender(QUrl url, QString filePath, qint64 size, QObject* parent = nullptr);
    ~UploadBodySender() override;

    // Only a plain HTTP address is sent this way.
    static bool canSend(const QUrl& url);

    void start();
    void abort();

    enum class Outcome { Answered,
                         FileChanged,
                         NoFile,
                         NotSent };

signals:
    // Every byte of the body went out; only the answer is missing.
    void bodySent();
    // `status` and `body` only when Answered.
    void finished(UploadBodySender::Outcome outcome, int status, const QByteArray& body);

private:
    void run();
    bool connectTo(int socket, const sockaddr* address, socklen_t length);
    bool writeAll(int socket, const char* data, qint64 size);
    Outcome readAnswer(int socket, int* status, QByteArray* body);
    void report(Outcome outcome, int status = 0, const QByteArray& body = {});

    QUrl m_url;
    QString m_filePath;
    qint64 m_size = 0;
    BlockingWorker m_thread;
    std::mutex m_lock;
    int m_socket = -1;
    std::atomic_bool m_stopped = false;
};
