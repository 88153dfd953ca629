#pragma once
// The request line and headers of one HTTP/1.1 request. Plain and bounded, so
// that outside input cannot make it grow or crash (fuzzed).
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

struct HttpRequestHead {
    static constexpr qsizetype kMaxHeadSize = 16 * 1024;
    static constexpr int kMaxHeaders = 64;

    QByteArray method;
    QString path;   // percent-decoded, without the query
    QString query;  // raw, without '?'
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers;  // names in lower case

    // The value of the first header of that (lower-case) name; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // -1: no Content-Length; -2: malformed or repeated.
    qint64 contentLength() const;
    bool isWebSocketUpgrade() const;

    // Offset just past the blank line ending the head, or -1 when not there yet.
    static qsizetype findEnd(QByteArrayView bytes);
    // Parses `bytes` up to and including the blank line. Empty, with a reason, when malformed.
    static std::optional<HttpRequestHead> parse(QByteArrayView bytes, QString* whyNot = nullptr);
};
