/*
 * Stores content as files named by their SHA-256, so equal bytes share one file. Data first goes
 * into a file from createTemporary() in the incoming folder, and commit() then renames it to its
 * digest. addBytes() runs both steps for data in memory, while other callers write to the
 * descriptor themselves and pass commit() the digest they computed.
 */
#include "service/Stores/ContentStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <fcntl.h>

ContentStore::ContentStore(const QString& folder)
    : m_folder(folder)
    , m_incoming(QDir(folder).filePath(QStringLiteral("incoming")))
{
    QDir().mkpath(m_incoming);
    // Left over from a run that stopped mid-upload: never complete, never kept.
    const QFileInfoList stale = QDir(m_incoming).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : stale)
        QFile::remove(f.absoluteFilePath());
}

int ContentStore::createTemporary(QString* path) const
{
    *path = QDir(m_incoming).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Never a file that is there already, and never one others may read while it fills.
    return ::open(QFile::encodeName(*path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

bool ContentStore::commit(const QString& temporaryPath, const QString& sha256)
{
    // The digest becomes a file name, so its form is checked first. The source must lie directly
    // in the incoming folder, which keeps commit() from moving or deleting other files.
    if (!isDigest(sha256) || QFileInfo(temporaryPath).absolutePath() != QFileInfo(m_incoming).absoluteFilePath())
        return false;
    const QString target = QDir(m_folder).filePath(sha256);
    if (QFileInfo::exists(target)) {
        QFile::remove(temporaryPath);
        return true;
    }
    // Incoming is a subfolder of the store, so this is normally a plain rename and no half-copied
    // file shows up under a digest.
    return QFile::rename(temporaryPath, target);
}

QString ContentStore::addBytes(const QByteArray& bytes)
{
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    QString path;
    const int fd = createTemporary(&path);
    if (fd < 0)
        return {};
    QFile file;
    // The QFile takes over the descriptor and closes it. A short write counts as a failure, and
    // the partial file is removed.
    const bool written = file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) && file.write(bytes) == bytes.size();
    file.close();
    if (!written) {
        QFile::remove(path);
        return {};
    }
    return commit(path, sha) ? sha : QString();
}

QString ContentStore::pathOf(const QString& sha256) const
{
    if (!isDigest(sha256))
        return {};
    const QString path = QDir(m_folder).filePath(sha256);
    return QFileInfo(path).isFile() ? path : QString();
}

int ContentStore::temporaryCount() const
{
    return int(QDir(m_incoming).entryList(QDir::Files | QDir::Hidden).size());
}

bool ContentStore::isDigest(const QString& text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}
