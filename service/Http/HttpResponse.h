#pragma once
// A response to one HTTP request; the peer writes it and closes.
#include <QByteArray>
#include <QList>
#include <QPair>

#include <memory>

class QIODevice;

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // When set, streamed instead of `body` (e.g. a stored file).
    std::shared_ptr<QIODevice> stream;
    // Faults the test driver asks for: answer late; send only this many body
    // bytes and then cut the connection (or, with `stall`, go silent); close
    // without any answer; or stream slowly (`pauseMs`).
    int delayMs = 0;
    qint64 cutAfter = -1;
    bool stall = false;
    bool hangUp = false;
    // A streamed body sent slowly: one small piece, then this long, then the next.
    int pauseMs = 0;

    static HttpResponse text(int status, const QByteArray& body, const QByteArray& type = "text/plain; charset=utf-8");
    static HttpResponse json(int status, const QByteArray& body) { return text(status, body, "application/json"); }
    static HttpResponse redirect(const QByteArray& location);
    static QByteArray reason(int status);
    QByteArray head(qint64 length) const;
};
