#pragma once
// The service's plug-in configuration "RaveloApp_config.json": the plug-in's
// name and, scrambled, which package to fetch and where it goes.
#include <QString>

class PZPluginConfig {
public:
    enum class Result {
        Accepted,
        RecordUnreadable,  // not JSON, no record, not ASCII, or it does not unscramble
        NamesMissing,      // no plug-in name or no package path
        NamesUnsafe,       // a name would leave its folder
    };

    // Reads the text; the fields keep whatever was read before a refusal.
    Result parse(const QString& text);

    QString pluginName;
    QString applicationPkg;
    QString applicationFolder;
    // "~/Library/Application Support/<folder>"; the "~" is expanded at install.
    QString installPath;
    QString applicationName;

    // One path component: not empty, no "/", not "." or "..".
    static bool isSingleComponent(const QString& name);
    // A relative path whose every component is a single component.
    static bool isRelativeFolder(const QString& folder);
    // Text after the last "/".
    static QString lastComponent(const QString& path);
};
