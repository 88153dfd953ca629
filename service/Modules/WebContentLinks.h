#pragma once
// Short-lived links to stored bytes for the web client: an <img>, a <video> or
// a download link cannot carry the bearer header /files/ asks for, so the
// client gets a random path per page that works for a few minutes.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

class WebContentLinks {
public:
    static constexpr qint64 kLifetimeMs = 15 * 60 * 1000;
    static constexpr const char* kPrefix = "/service/content/";

    struct Link {
        QString sha256;
        QString fileName;
        QByteArray contentType;
        bool attachment = false;
        qint64 expiresMs = 0;
    };

    // The path of a new link (kPrefix + ticket).
    QString issue(const QString& sha256, const QString& fileName, bool attachment, qint64 nowMs);
    // The link of a ticket still in time.
    std::optional<Link> find(const QString& ticket, qint64 nowMs);

    // The type a stored file is served with, by its name (never a type a browser runs).
    static QByteArray typeFor(const QString& fileName);

private:
    void dropExpired(qint64 nowMs);

    QHash<QString, Link> m_links;
};
