/*
 * Joins and splits path texts without touching the disk, and tests, removes, copies and moves
 * items on it. The item functions start from lstat, so a link counts as itself, even when its
 * target is gone. moveItem builds on the others: it renames, and between file systems it copies
 * and then removes.
 */
#include "Helpers/Utilities/PZPathText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace PZPathText {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool lstatPath(const QString& path, struct stat* st)
{
    return !path.isEmpty() && ::lstat(nativePath(path).constData(), st) == 0;
}

bool itemExistsNoFollow(const QString& path)
{
    struct stat st;
    return lstatPath(path, &st);
}

// "a//" and "/b" give "a/b", and "/" and "b" give "/b". An empty base gives "b" even for "/b".
QString appendPathComponent(const QString& base, const QString& component)
{
    QString head = base;
    while (head.size() > 1 && head.endsWith(u'/'))
        head.chop(1);
    QString tail = component;
    while (tail.startsWith(u'/'))
        tail.remove(0, 1);
    if (tail.isEmpty())
        return head;
    if (head.isEmpty())
        return tail;
    return head.endsWith(u'/') ? head + tail : head + u'/' + tail;
}

QString lastPathComponent(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    if (p == QStringLiteral("/"))
        return p;
    return p.mid(p.lastIndexOf(u'/') + 1);
}

QString pathExtension(const QString& path)
{
    const QString name = lastPathComponent(path);
    const int dot = name.lastIndexOf(u'.');
    // A leading dot starts a hidden name, not an extension: ".profile" has none, "a.tar.gz" has
    // "gz".
    return dot > 0 ? name.mid(dot + 1) : QString();
}

QString deletingPathExtension(const QString& path)
{
    const QString ext = pathExtension(path);
    if (ext.isEmpty())
        return path;
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    // For "dir/a.txt/" the trimmed text has 9 characters, and 9 - 3 - 1 = 5 leaves "dir/a".
    return p.left(p.size() - ext.size() - 1);
}

QString appendExtension(const QString& stem, const QString& ext)
{
    return ext.isEmpty() ? stem : stem + u'.' + ext;
}

bool removeItem(const QString& path)
{
    struct stat st;
    if (!lstatPath(path, &st))
        return false;
    if (S_ISDIR(st.st_mode))
        return QDir(path).removeRecursively();
    return ::unlink(nativePath(path).constData()) == 0;
}

bool copyItem(const QString& from, const QString& to)
{
    struct stat st;
    if (!lstatPath(from, &st) || itemExistsNoFollow(to))
        return false;
    // The link is copied, not its target. symLinkTarget is absolute, so a relative link becomes an
    // absolute one.
    if (S_ISLNK(st.st_mode))
        return QFile::link(QFileInfo(from).symLinkTarget(), to);
    if (S_ISDIR(st.st_mode)) {
        if (!QDir().mkdir(to))
            return false;
        // Hidden and System bring in dot files and broken links; without NoDotAndDotDot the
        // recursion would enter the folder itself.
        const QStringList entries = QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString& entry : entries) {
            // A failure stops here and leaves the entries already copied in place.
            if (!copyItem(appendPathComponent(from, entry), appendPathComponent(to, entry)))
                return false;
        }
        return true;
    }
    return QFile::copy(from, to);
}

bool moveItem(const QString& from, const QString& to)
{
    // rename would silently replace an existing file, hence the test first.
    if (!itemExistsNoFollow(from) || itemExistsNoFollow(to))
        return false;
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    if (!copyItem(from, to))
        return false;
    // The source goes only after a full copy. If its removal fails, the result is false although
    // the copy exists.
    return removeItem(from);
}

}  // namespace PZPathText
