/*
 * Finds functions in shared modules by name. entry() looks for a cached handle and, on a miss,
 * walks searchFolders() until a candidate opens; the symbol itself is looked up on every call.
 * Failed loads are not cached, so a later call searches again.
 */
#include "Platform/ModuleLoader.h"

#include "Platform/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <dlfcn.h>

namespace {
QMutex g_mutex;
// Module name to its handle; a module is never closed.
QHash<QString, void*>& handles()
{
    // Callers must hold g_mutex, since the table has no lock of its own.
    static QHash<QString, void*> loaded;
    return loaded;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}
}  // namespace

QString ModuleLoader::fileName(const QString& name)
{
    return name + QStringLiteral(".so");
}

QStringList ModuleLoader::searchFolders()
{
    QStringList folders;
    const QString fromEnvironment = qEnvironmentVariable("RAVELO_MODULE_PATH");
    for (const QString& folder : fromEnvironment.split(u':', Qt::SkipEmptyParts))
        folders.append(QDir::cleanPath(folder));
    const QString exe = Bundle::executableFolder();
    if (!exe.isEmpty()) {
        folders.append(QDir::cleanPath(exe + QStringLiteral("/../lib/ravelo")));
        folders.append(QDir::cleanPath(exe));
    }
    return folders;
}

bool ModuleLoader::isLoaded(const QString& name)
{
    QMutexLocker lock(&g_mutex);
    return handles().contains(name);
}

void* ModuleLoader::entry(const QString& name, const char* symbol, QString* error)
{
    // The mutex is not recursive and stays held while dlopen runs the module's initialisers, so
    // these must not call entry() or isLoaded().
    QMutexLocker lock(&g_mutex);
    void* handle = handles().value(name);
    if (!handle) {
        QStringList tried;
        for (const QString& folder : searchFolders()) {
            const QString path = folder + u'/' + fileName(name);
            if (!QFileInfo(path).isFile())
                continue;
            // Local: the module's symbols stay its own; what it shares with
            // the program it takes from the program's exported symbols.
            handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
            if (handle)
                break;
            // A file that exists but does not open does not end the search; its reason is reported
            // only if no later folder succeeds.
            tried.append(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(::dlerror())));
        }
        if (!handle) {
            setError(error, tried.isEmpty() ? QStringLiteral("the module %1 is in none of %2").arg(fileName(name), searchFolders().join(u' ')) : tried.join(QStringLiteral("; ")));
            return nullptr;
        }
        // Stored before the symbol lookup, so a module lacking the symbol still counts as loaded.
        handles().insert(name, handle);
    }
    ::dlerror();
    void* function = ::dlsym(handle, symbol);
    if (!function)
        setError(error, QStringLiteral("the module %1 has no %2").arg(name, QString::fromLatin1(symbol)));
    return function;
}
