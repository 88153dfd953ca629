#pragma once
// One HTTP endpoint of the service. A capability adds its endpoints by
// registering routes with ServiceServer; the peer streams bodies through the
// exchange, so nothing large is held in memory.
#include "service/Http/HttpRequestHead.h"
#include "service/Http/HttpResponse.h"

#include <functional>
#include <memory>
#include <optional>

class HttpExchange {
public:
    virtual ~HttpExchange() = default;
    // Largest body this exchange takes; above it the peer answers 413 unread.
    virtual qint64 maxBodySize() const { return 0; }
    // An answer given before any of the body is read (e.g. no such upload).
    virtual std::optional<HttpResponse> refusal() const { return std::nullopt; }
    // After each piece of the body: how long to wait before reading on (slowed uploads).
    virtual int pauseMs() const { return 0; }
    // A piece of the body; return false to stop with finish()'s answer.
    virtual bool write(QByteArrayView chunk)
    {
        Q_UNUSED(chunk);
        return true;
    }
    // The whole body arrived (or write() refused).
    virtual HttpResponse finish() = 0;
    // The same for an exchange whose answer needs work done elsewhere: `respond`
    // is called once, on this thread, unless the exchange is gone by then.
    virtual void finishLater(std::function<void(const HttpResponse&)> respond) { respond(finish()); }
    // The client went away before the end: nothing may be kept half-done.
    virtual void abort() {}

    // True for an exchange that reads its body itself, off the thread answering
    // requests (large bodies). It is handed the connection's own descriptor with
    // the body's bytes read so far, and calls `done` on this thread with the
    // descriptor handed back and the answer; -1: the client went, nothing to answer.
    virtual bool readsBodyItself() const { return false; }
    virtual void readBodyItself(int fd, QByteArray already, qint64 length, std::function<void(int fd, const HttpResponse&)> done)
    {
        Q_UNUSED(fd);
        Q_UNUSED(already);
        Q_UNUSED(length);
        Q_UNUSED(done);
    }
};

class HttpRoute {
public:
    virtual ~HttpRoute() = default;
    virtual bool matches(const HttpRequestHead& head) const = 0;
    virtual std::unique_ptr<HttpExchange> begin(const HttpRequestHead& head) = 0;
};
