#pragma once
// The program's shared modules (the web client, the sign-in windows, the
// movie decoder), each loaded on its first use so that a start which never
// needs one never maps it nor the libraries it brings. A module is found in
// the folders RAVELO_MODULE_PATH names, then in <executable>/../lib/ravelo
// (installed), then beside the executable (the build tree). A loaded module
// stays for the rest of the run: objects it made may outlive any caller.
#include <QString>
#include <QStringList>

#include <type_traits>

// The entry `entry` of the module `module`, typed and named by its one
// declaration in the module's header under src/ModuleEntries, which the module
// defines it against: a signature changed on one side fails the build.
#define RAVELO_MODULE_ENTRY(module, entry, error) \
    ModuleLoader::function<std::remove_pointer_t<decltype(&entry)>>(QString::fromLatin1(module), #entry, error)

class ModuleLoader {
public:
    // The function `symbol` of the module `name` (e.g. "ravelo-webclient"),
    // loading the module on the first call; null with `error` set when the
    // module or its function cannot be found. Safe from any thread.
    static void* entry(const QString& name, const char* symbol, QString* error = nullptr);
    template <typename Function>
    static Function* function(const QString& name, const char* symbol, QString* error = nullptr)
    {
        return reinterpret_cast<Function*>(entry(name, symbol, error));
    }

    // Whether the module has been loaded in this run.
    static bool isLoaded(const QString& name);
    // The folders searched, in order.
    static QStringList searchFolders();
    // The file that holds the module: "<name>.so".
    static QString fileName(const QString& name);
};
