#pragma once
// Names of downloaded files. The name comes from the server, so it is reduced
// to a plain file name before it is joined to the Downloads folder.
#include <QFile>
#include <QString>
#include <QUrl>

#include <memory>

class PZDownloadFileName {
public:
    // The last path component without control characters and leading dots;
    // "download" when nothing is left.
    static QString plainName(const QString& suggested);
    // The name a response offers: Content-Disposition's filename (filename*
    // first), else the URL's last path component.
    static QString suggestedName(const QByteArray& contentDisposition, const QUrl& url);
    // `name` cut to `maxBytes` in the file system's encoding, between whole
    // letters, keeping its extension unless that alone takes more than half the room.
    static QString fitName(const QString& name, int maxBytes = kMaxNameBytes);
    // Creates a new file in `folder` named `name` (cut to fit), or "stem (2).ext",
    // "stem (3).ext", ... when that is taken; never opens an existing file.
    // Null when none could be made.
    static std::unique_ptr<QFile> createUnique(const QString& folder, const QString& name);
    // A URL for the log: no user info, query or fragment.
    static QString urlForLog(const QUrl& url);

    static constexpr int kMaxNameBytes = 255;

private:
    // stem + tail + extension within maxBytes; the stem gives way.
    static QString compose(const QString& name, const QString& tail, int maxBytes);
};
