#pragma once
// The settings file as it lies on disk, read without trusting what it is: a
// pipe, a device or a link to one is never opened in a way that can block or
// be written through, and never more than a bound is read.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

class SettingsFile {
public:
    enum class Kind {
        Missing,     // nothing there yet: a first start
        Plain,       // a regular file, or a link to a regular file of this user's
        Unreadable,  // there, but this user may not read it
        NotPlain,    // a pipe, a device, a folder, a socket, or a link to one or to nothing
        NotOwnLink,  // a link to a regular file of another user's
        TooLarge,    // larger than the bound: `bytes` holds its start
    };

    // What lies at `path`: opened only once it is known to be a regular file,
    // without waiting, and read up to `bound` bytes.
    static SettingsFile read(const QString& path, qint64 bound);

    // Whether a file of this type and owner may be read, and written through
    // a link when `throughLink`.
    static Kind kindOf(bool throughLink, mode_t type, uid_t owner, uid_t user);

    Kind kind() const { return m_kind; }
    bool throughLink() const { return m_throughLink; }
    // The file's contents, whole for Plain, its start for TooLarge.
    const QByteArray& bytes() const { return m_bytes; }
    // The file's permission bits (Plain and TooLarge).
    mode_t permissions() const { return m_permissions; }
    // Why it could not be read (Unreadable).
    const QString& error() const { return m_error; }

private:
    Kind m_kind = Kind::Missing;
    bool m_throughLink = false;
    QByteArray m_bytes;
    mode_t m_permissions = 0;
    QString m_error;
};
