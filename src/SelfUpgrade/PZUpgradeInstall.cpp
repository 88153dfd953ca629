/*
 * Installs a signed upgrade package into an existing prefix. install() copies the package and
 * signature into a private folder, verifies, unpacks and checks the copy there and compares
 * versions. Only then does layIntoPrefix() stage the new files beside their places and bring them
 * in by renames, undoing the finished ones if a later one fails. Nothing under the prefix changes
 * until signature, layout and version are accepted. Several helpers leave the cause of a failure
 * in errno, so its text has to be built before another call overwrites it.
 */
#include "SelfUpgrade/PZUpgradeInstall.h"

#include "Helpers/Utilities/ZipFileRender.h"
#include "Upgrade/PZPackageSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QVersionNumber>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString PZUpgradeInstall::kHelperName = QStringLiteral("ravelo-upgrade-install");
const QString PZUpgradeInstall::kVersionEntry = QStringLiteral("version");

namespace {

// Both limits are in bytes, and a larger file is refused, not cut short.
constexpr qint64 kMaxSignatureSize = 4096;
constexpr qint64 kMaxVersionSize = 64;
// This folder is replaced as a whole, so files missing from the new package disappear from it;
// files elsewhere are replaced one by one.
const QString kModulesFolder = QStringLiteral("lib/ravelo");

QByteArray encoded(const QString& path)
{
    // The result is a temporary: its constData() is good until the end of the calling statement,
    // so don't store that pointer for later.
    return QFile::encodeName(path);
}

// Returns false in every case, so a check can record its reason and fail in one return statement.
// The reason pointer may be null.
bool setReason(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

PZUpgradeInstall::Result ending(PZUpgradeInstall::Result result, QString* reason, const QString& text)
{
    setReason(reason, text);
    return result;
}

// Reads errno, so it belongs directly after the call that failed. The arg() with three values
// fills all places in one pass, so a path that itself contains %3 is left as it is.
QString systemError(const QString& what, const QString& path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

bool lstatPath(const QString& path, struct stat* st)
{
    return ::lstat(encoded(path).constData(), st) == 0;
}

// Copies what is open in `in` into `out`, at most `limit` bytes: a file that
// grows while it is read is refused.
bool copyDescriptor(int in, int out, qint64 limit)
{
    char buffer[65536];
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        total += got;
        // Checked before the write, so `out` never receives more than the limit. With a limit of
        // 4096, a file of exactly 4096 bytes passes and one more byte fails.
        if (total > limit)
            return false;
        // write() may take fewer bytes than it is offered, so the rest is offered again from where
        // it stopped.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

// Copies the regular file at `from` (never through a link, never a device or
// a pipe) into the new file `to`, which only this process can read, with
// `mode` set once it is complete.
bool copyRegularFile(const QString& from, const QString& to, qint64 limit, int mode)
{
    // O_NONBLOCK keeps the open from hanging on a pipe without a writer; the type check below then
    // turns the pipe away.
    const int in = ::open(encoded(from).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    // Asks about the open descriptor, not the name, so the file checked is the file read even if
    // the name is changed meanwhile.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit) {
        ::close(in);
        // A file refused for its type or size leaves no useful errno, and callers print it.
        errno = EINVAL;
        return false;
    }
    // O_EXCL makes this fail if anything, even a link, already has the name; callers that reuse a
    // name must unlink it first.
    const int out = ::open(encoded(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    // fchmod() isn't narrowed by the umask as the mode given to open() is. The fsync() gets the
    // contents to disk before a caller renames the file into place.
    bool ok = copyDescriptor(in, out, limit) && ::fchmod(out, mode_t(mode)) == 0 && ::fsync(out) == 0;
    ::close(in);
    // The close comes first in the expression so that it runs even after a failure, and its own
    // error counts because a write error may show only then.
    ok = ::close(out) == 0 && ok;
    if (!ok)
        ::unlink(encoded(to).constData());
    return ok;
}

// A fresh folder that only this process's user can enter: 0700, owned by it.
QString makePrivateFolder(const QString& parent)
{
    // mkdtemp() writes the chosen letters over the six X in this buffer, so afterwards it holds
    // the real path.
    QByteArray name = encoded(parent + QStringLiteral("/.ravelo-upgrade-XXXXXX"));
    if (!::mkdtemp(name.data()))
        return QString();
    const QString path = QFile::decodeName(name);
    struct stat st;
    // The mask also covers the setuid, setgid and sticky bits, so a folder with mode 02700 is
    // refused as well.
    if (!lstatPath(path, &st) || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) {
        ::rmdir(name.constData());
        return QString();
    }
    return path;
}

// Removes a folder with its contents when the scope ends, which covers the early returns of the
// functions using it. It can't be copied, because the first copy destroyed would remove the folder
// under the other.
class FolderGuard {
public:
    explicit FolderGuard(QString path)
        : m_path(std::move(path))
    {
    }
    ~FolderGuard()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    void release() { m_path.clear(); }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;

private:
    QString m_path;
};

struct PackageTree {
    QStringList folders;  // relative to the top folder, parents first
    QStringList files;
};

// Walks the unpacked tree without following anything: only plain files and folders pass.
bool walk(const QString& root, const QString& relative, PackageTree* tree, QString* reason)
{
    const QString folder = relative.isEmpty() ? root : root + u'/' + relative;
    // Hidden and System entries are listed too, so that dot files are checked and things such as
    // sockets or pipes are refused instead of overlooked.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                 | QDir::NoDotAndDotDot,
                                                             QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString path = relative.isEmpty() ? entry.fileName() : relative + u'/' + entry.fileName();
        struct stat st;
        if (!lstatPath(entry.filePath(), &st))
            return setReason(reason, systemError(QStringLiteral("cannot read"), path));
        if (S_ISDIR(st.st_mode)) {
            // Added before the descent, which is what puts parents ahead of their children; the
            // staging step relies on that to make folders one level at a time.
            tree->folders.append(path);
            if (!walk(root, path, tree, reason))
                return false;
        } else if (S_ISREG(st.st_mode)) {
            tree->files.append(path);
        } else {
            return setReason(reason, QStringLiteral("not a plain file or folder: ") + path);
        }
    }
    return true;
}

// Only the prefix's own folders, with the program in its place.
bool checkLayout(const PackageTree& tree, QString* reason)
{
    // Under these rules share/icons/a.png and lib/ravelo/x.so pass, while lib/other.so and a
    // top-level etc are refused. The names bin, share, lib and lib/ravelo must be folders, and
    // version must be a file.
    const auto allowed = [](const QString& path, bool isFolder) {
        if (path == PZUpgradeInstall::kVersionEntry)
            return !isFolder;
        if (path == QLatin1String("bin") || path == QLatin1String("share") || path == QLatin1String("lib"))
            return isFolder;
        if (path.startsWith(QLatin1String("bin/")) || path.startsWith(QLatin1String("share/")))
            return true;
        return path == kModulesFolder ? isFolder : path.startsWith(kModulesFolder + u'/');
    };
    for (const QString& folder : tree.folders)
        if (!allowed(folder, true))
            return setReason(reason, QStringLiteral("outside the installed layout: ") + folder);
    for (const QString& file : tree.files)
        if (!allowed(file, false))
            return setReason(reason, QStringLiteral("outside the installed layout: ") + file);
    if (!tree.files.contains(QStringLiteral("bin/ravelo")))
        return setReason(reason, QStringLiteral("no bin/ravelo in the package"));
    return true;
}

bool makeFolder(const QString& path)
{
    struct stat st;
    // stat() follows links, so a link to a folder counts as a folder. For anything else ENOTDIR is
    // set by hand, because the successful stat() gave the caller no error to report.
    if (::stat(encoded(path).constData(), &st) == 0)
        return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
    // The umask can narrow the mode given to mkdir(), for instance to 0700 under a umask of 077,
    // so chmod() sets it again.
    return ::mkdir(encoded(path).constData(), 0755) == 0 && ::chmod(encoded(path).constData(), 0755) == 0;
}

// The folders of `relative` below `prefix`, made where missing.
bool makeFolders(const QString& prefix, const QString& relative)
{
    QString path = prefix;
    for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        if (!makeFolder(path))
            return false;
    }
    return true;
}

// For /opt/r/bin/ravelo and ".ravelo-new" this gives /opt/r/bin/.ravelo.ravelo-new. Staying in the
// same folder lets the later rename or hard link work without crossing file systems.
QString sideName(const QString& target, const char* suffix)
{
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1String(suffix);
}

// Looks at the name itself, so a link that points nowhere still counts as existing.
bool exists(const QString& path)
{
    struct stat st;
    return lstatPath(path, &st);
}

// Puts the staged modules folder in the place of the installed one; `previous`
// then names the old one, to be removed or put back.
bool swapFolders(const QString& staged, const QString& installed, QString* previous)
{
    // A first install of the modules has nothing to keep; the empty `previous` tells
    // unswapFolders() so.
    if (!exists(installed)) {
        previous->clear();
        return ::rename(encoded(staged).constData(), encoded(installed).constData()) == 0;
    }
    // The exchange is one atomic step, so the installed name is never missing. Afterwards the
    // staged path holds the old modules.
    if (::renameat2(AT_FDCWD, encoded(staged).constData(), AT_FDCWD, encoded(installed).constData(), RENAME_EXCHANGE) == 0) {
        *previous = staged;
        return true;
    }
    // Only these two errors lead to the fallback; others, such as a lack of permission, are
    // reported as failures.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the exchange: two renames, the second undone on failure.
    const QString old = staged + QStringLiteral("-old");
    if (::rename(encoded(installed).constData(), encoded(old).constData()) != 0)
        return false;
    if (::rename(encoded(staged).constData(), encoded(installed).constData()) != 0) {
        ::rename(encoded(old).constData(), encoded(installed).constData());
        return false;
    }
    *previous = old;
    return true;
}

// Tells from `previous` which way swapFolders() went. The first two cases bring the new folder
// back to the staged path, where the caller's guard removes it.
void unswapFolders(const QString& staged, const QString& installed, const QString& previous)
{
    if (previous.isEmpty()) {
        ::rename(encoded(installed).constData(), encoded(staged).constData());
    } else if (previous == staged) {
        ::renameat2(AT_FDCWD, encoded(staged).constData(), AT_FDCWD, encoded(installed).constData(), RENAME_EXCHANGE);
    } else {
        // The new folder has to go first, since a folder can't be renamed onto one that isn't
        // empty.
        QDir(installed).removeRecursively();
        ::rename(encoded(previous).constData(), encoded(installed).constData());
    }
}

// One file outside the modules folder on its way into the prefix. Until `replaced` is set the
// target still has its old contents, even if a backup has been made.
struct StagedFile {
    QString target;
    QString staged;
    QString backup;  // empty when nothing stood at the target
    bool replaced = false;
};

// Expects a tree that walk() and checkLayout() have accepted, because its relative paths are
// joined to the prefix here without another check.
PZUpgradeInstall::Result layIntoPrefix(const QString& top, const PackageTree& tree, const QString& prefix,
                                       QString* reason)
{
    // Stage everything beside its place first: that is where a full disk or
    // a blocked path shows, and nothing installed has changed yet.
    const QString lib = prefix + QStringLiteral("/lib");
    if (!makeFolder(lib))
        return ending(PZUpgradeInstall::Failed, reason, systemError(QStringLiteral("cannot make"), lib));
    // Made inside lib so that it can be renamed to lib/ravelo on the same file system.
    QByteArray stagedName = encoded(lib + QStringLiteral("/.ravelo-new-XXXXXX"));
    if (!::mkdtemp(stagedName.data()))
        return ending(PZUpgradeInstall::Failed, reason, systemError(QStringLiteral("cannot stage in"), lib));
    const QString stagedModules = QFile::decodeName(stagedName);
    FolderGuard stagedGuard(stagedModules);
    QList<StagedFile> files;
    const auto discardStaged = [&files] {
        for (const StagedFile& file : files)
            ::unlink(encoded(file.staged).constData());
    };
    const auto failed = [&](const QString& text) {
        // The caller has already built the text, so these unlinks can't disturb the errno it
        // describes.
        discardStaged();
        setReason(reason, text);
        return PZUpgradeInstall::Failed;
    };
    // mkdtemp() gives 0700, but this folder becomes the installed one and other users have to be
    // able to enter it.
    if (::chmod(stagedName.constData(), 0755) != 0)
        return failed(systemError(QStringLiteral("cannot stage in"), lib));
    const QString modulesPrefix = kModulesFolder + u'/';
    for (const QString& folder : tree.folders) {
        // The folder lib/ravelo/a/b becomes a/b below the staging folder. lib/ravelo itself
        // doesn't match the prefix with its slash, and the staging folder already stands for it.
        if (folder.startsWith(modulesPrefix) && !makeFolder(stagedModules + u'/' + folder.mid(modulesPrefix.size())))
            return failed(systemError(QStringLiteral("cannot stage"), folder));
    }
    QStringList others;
    for (const QString& file : tree.files) {
        // Used only for the version comparison; it isn't installed.
        if (file == PZUpgradeInstall::kVersionEntry)
            continue;
        if (file.startsWith(modulesPrefix)) {
            if (!copyRegularFile(top + u'/' + file, stagedModules + u'/' + file.mid(modulesPrefix.size()),
                                 PZUpgradeInstall::kMaxPackageSize, PZUpgradeInstall::installedMode(file)))
                return failed(systemError(QStringLiteral("cannot stage"), file));
        } else {
            others.append(file);
        }
    }
    // The program comes last: once it is new, everything it loads is too.
    others.removeAll(QStringLiteral("bin/ravelo"));
    others.append(QStringLiteral("bin/ravelo"));
    for (const QString& file : others) {
        StagedFile staged;
        staged.target = prefix + u'/' + file;
        staged.staged = sideName(staged.target, ".ravelo-new");
        if (!makeFolders(prefix, QFileInfo(file).path()))
            return failed(systemError(QStringLiteral("cannot make the folder of"), file));
        ::unlink(encoded(staged.staged).constData());
        if (!copyRegularFile(top + u'/' + file, staged.staged, PZUpgradeInstall::kMaxPackageSize,
                             PZUpgradeInstall::installedMode(file)))
            return failed(systemError(QStringLiteral("cannot stage"), file));
        // Listed only once the copy is complete; a copy that fails removes its own partial file.
        files.append(staged);
    }

    // Then the renames; one that fails puts back those done before it.
    const QString modules = prefix + u'/' + kModulesFolder;
    QString previousModules;
    // If this fails the installed files are unchanged, so failed() is enough. From the next step
    // on, a failure has to go through rollBack().
    if (!swapFolders(stagedModules, modules, &previousModules))
        return failed(systemError(QStringLiteral("cannot replace"), modules));
    const auto rollBack = [&](const QString& text) {
        // Undone in reverse order, so the program, which was replaced last, goes back first. A
        // file with a backup gets it renamed over the new one; a file that had no predecessor is
        // removed.
        for (auto it = files.rbegin(); it != files.rend(); ++it) {
            if (!it->replaced)
                continue;
            if (it->backup.isEmpty())
                ::unlink(encoded(it->target).constData());
            else
                ::rename(encoded(it->backup).constData(), encoded(it->target).constData());
        }
        unswapFolders(stagedModules, modules, previousModules);
        // Clears backups that were made for a file whose own replacement then failed; the ones
        // already renamed back no longer exist under this name.
        for (const StagedFile& file : files)
            if (!file.backup.isEmpty())
                ::unlink(encoded(file.backup).constData());
        return failed(text);
    };
    for (StagedFile& file : files) {
        struct stat st;
        if (lstatPath(file.target, &st)) {
            if (S_ISDIR(st.st_mode))
                return rollBack(QStringLiteral("a folder stands at ") + file.target);
            file.backup = sideName(file.target, ".ravelo-old");
            ::unlink(encoded(file.backup).constData());
            // A hard link keeps the old contents under a second name while the target stays where
            // it is, so the program's path is never empty before the rename replaces it.
            if (::link(encoded(file.target).constData(), encoded(file.backup).constData()) != 0)
                return rollBack(systemError(QStringLiteral("cannot keep"), file.target));
        }
        if (::rename(encoded(file.staged).constData(), encoded(file.target).constData()) != 0)
            return rollBack(systemError(QStringLiteral("cannot replace"), file.target));
        // Set only after the rename succeeded, because rollBack() uses it to decide which targets
        // to restore.
        file.replaced = true;
    }
    // Every rename has succeeded, so the means of going back can be dropped.
    for (const StagedFile& file : files)
        if (!file.backup.isEmpty())
            ::unlink(encoded(file.backup).constData());
    // After an exchange the staged path holds the old modules, which are removed below through
    // `previousModules`; after a plain rename nothing is left there.
    stagedGuard.release();
    if (!previousModules.isEmpty())
        QDir(previousModules).removeRecursively();
    return PZUpgradeInstall::Installed;
}

}  // namespace

// Gives a null string if the entry is missing, a link, longer than 64 bytes or unreadable, and
// isNewer() then says no. Trimming matters because a file holding "2.5" and a newline would
// otherwise fail the strict parse.
QString PZUpgradeInstall::packageVersion(const QString& unpackedApp)
{
    QFile file(unpackedApp + u'/' + kVersionEntry);
    const QFileInfo info(file.fileName());
    if (info.isSymLink() || !info.isFile() || info.size() > kMaxVersionSize || !file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// Compares number by number, so 2.10 is newer than 2.9, and equal versions are not newer. If
// either text can't be parsed the answer is false, which also blocks an upgrade over an unknown
// installed version.
bool PZUpgradeInstall::isNewer(const QString& offered, const QString& installed)
{
    const auto strict = [](const QString& text) {
        qsizetype suffix = 0;
        const QVersionNumber number = QVersionNumber::fromString(text, &suffix);
        // The suffix index must reach the end of the text: for "2.0-beta" parsing stops at 3 of 8
        // characters, so the whole version is rejected.
        return suffix == text.size() ? number : QVersionNumber();
    };
    const QVersionNumber a = strict(offered);
    const QVersionNumber b = strict(installed);
    return !a.isNull() && !b.isNull() && QVersionNumber::compare(a, b) > 0;
}

// Derives the mode from the path alone, so mode bits stored in the package have no effect.
// bin/ravelo and a helper lib/ravelo/x get 0755, while lib/ravelo/x.so and files under share get
// 0644.
int PZUpgradeInstall::installedMode(const QString& relativePath)
{
    if (relativePath.startsWith(QLatin1String("bin/")))
        return 0755;
    if (relativePath.startsWith(kModulesFolder + u'/') && !relativePath.endsWith(QLatin1String(".so")))
        return 0755;
    return 0644;
}

PZUpgradeInstall::Result PZUpgradeInstall::install(const QString& package, const QString& signature,
                                                   const QString& prefix, const QString& installedVersion,
                                                   QString* reason)
{
    // The prefix must be absolute and already contain bin, so this upgrades an existing
    // installation and doesn't create one.
    if (package.isEmpty() || signature.isEmpty() || !QFileInfo(prefix).isAbsolute()
        || !QFileInfo(prefix + QStringLiteral("/bin")).isDir())
        return ending(PZUpgradeInstall::Usage, reason, QStringLiteral("no installed prefix at ") + prefix);
    // From here on only this process's own copies are read.
    const QString work = makePrivateFolder(QDir::tempPath());
    if (work.isEmpty())
        return ending(PZUpgradeInstall::Failed, reason, systemError(QStringLiteral("no private folder in"), QDir::tempPath()));
    FolderGuard guard(work);
    const QString ownPackage = work + QStringLiteral("/package.zip");
    const QString ownSignature = PZPackageSignature::signatureFileName(ownPackage);
    if (!copyRegularFile(package, ownPackage, kMaxPackageSize, 0600)
        || !copyRegularFile(signature, ownSignature, kMaxSignatureSize, 0600))
        return ending(PZUpgradeInstall::Refused, reason, systemError(QStringLiteral("cannot take"), package));
    QString why;
    // Checks the private copy, the same file that is unpacked next, so a change to the caller's
    // file after the copying has no effect. It comes before unpacking so that an unverified
    // archive never reaches the unzip code.
    if (!PZPackageSignature::verify(ownPackage, ownSignature, &why))
        return ending(PZUpgradeInstall::Refused, reason, QStringLiteral("signature refused: ") + why);
    const QString unpacked = work + QStringLiteral("/unpacked");
    if (::mkdir(encoded(unpacked).constData(), 0700) != 0 || !ZipFileRender::unzipFile(ownPackage, unpacked))
        return ending(PZUpgradeInstall::Refused, reason, QStringLiteral("the package cannot be unpacked"));
    // Hidden entries count too, so a dot file beside the top folder makes two entries and the
    // package is refused.
    const QFileInfoList tops = QDir(unpacked).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (tops.size() != 1 || tops[0].isSymLink() || !tops[0].isDir())
        return ending(PZUpgradeInstall::Refused, reason, QStringLiteral("the package holds no single top folder"));
    const QString top = tops[0].filePath();
    PackageTree tree;
    // Both checks fill in the reason themselves. The layout is examined only if the walk found
    // nothing but plain files and folders.
    if (!walk(top, QString(), &tree, reason) || !checkLayout(tree, reason))
        return Refused;
    const QString version = packageVersion(top);
    // Offering 2.5 over 2.5 ends here, as does an older or unreadable version, so a validly signed
    // old package can't be used to go back.
    if (!isNewer(version, installedVersion))
        return ending(PZUpgradeInstall::NotNewer, reason, QStringLiteral("the package's version %1 is not newer than %2").arg(version, installedVersion));
    // The guard removes the private folder on return, whatever the result.
    return layIntoPrefix(top, tree, prefix, reason);
}
