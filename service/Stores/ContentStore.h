#pragma once
// Stored bytes under <data>/content/, one file per SHA-256 of its content.
// Uploads write to a temporary file first and move into place only when the
// whole body has arrived, so a cut connection leaves nothing behind.
#include <QByteArray>
#include <QString>

class ContentStore {
public:
    explicit ContentStore(const QString& folder);

    QString folder() const { return m_folder; }
    // A new file in the store's temporary folder, for bytes still arriving:
    // readable by the service alone from the moment it exists. Its descriptor
    // (open for writing) and its path in `path`; -1 when it cannot be made.
    int createTemporary(QString* path) const;
    // Moves a finished temporary file into place under its digest (lower-case
    // hex). A second copy of the same bytes only removes the temporary file.
    // It touches only the file system, so any thread may call it.
    bool commit(const QString& temporaryPath, const QString& sha256);
    // Stores bytes held in memory (small things: pictures, thumbnails); the digest or empty.
    QString addBytes(const QByteArray& bytes);
    // The file of a digest, or empty when the digest is malformed or unknown.
    QString pathOf(const QString& sha256) const;
    // How many temporary files are lying around (tests: a cut upload leaves none).
    int temporaryCount() const;

    static bool isDigest(const QString& text);

private:
    QString m_folder;
    QString m_incoming;
};
