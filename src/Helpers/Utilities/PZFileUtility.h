#pragma once
// Plain functions on path texts. The extension tests and the binders folder
// are units of their own, included here for the callers of all three.
#include "Helpers/Utilities/PZBindersFolder.h"
#include "Helpers/Utilities/PZFileExtensions.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>

// YES when an item exists at the path (a symbolic link is followed); NO for an empty path.
bool isFilePathExist(const QString& path);
// Creates the directory with all its missing parents; logs each step.
bool createDirectory(const QString& path);

// Existence and type tests.
bool isDirectoryPath(const QString& path);
bool isReadableFilePath(const QString& path);

// Item attributes, read without following a final symbolic link.
namespace FileAttributeKey {
inline constexpr const char* type = "type";  // "regular", "directory", "symlink", "device", "other"
inline constexpr const char* size = "size";  // qulonglong
inline constexpr const char* creationDate = "creationDate";
inline constexpr const char* modificationDate = "modificationDate";
}  // namespace FileAttributeKey
QVariantMap fileAttributesAtPath(const QString& path);
bool isRegularFileType(const QVariantMap& attributes);
bool isDirectoryFileType(const QVariantMap& attributes);
bool isSymbolicLinkFileType(const QVariantMap& attributes);
// The agent lists no item as a drive.
bool isDeviceFileType(const QVariantMap& attributes);

// Names and paths.
bool hasSpecialCharacters(const QString& text);
bool isHiddenPath(const QString& path);
QVariant visibleChildCount(const QString& directory);
QString backslashToSlash(const QString& text);
QString slashToBackslash(const QString& text);
QString resolveAgentPath(const QString& sharedFolder, const QString& relativePath);

// File operations (each logs).
bool deleteDirectory(const QString& path);
bool renameDirectory(const QString& from, const QString& to);
bool moveFilePath(const QString& from, const QString& to);
bool copyFilePath(const QString& from, const QString& to);
bool removeFilePath(const QString& path);
bool moveFilePathToSpecifiedFlag(const QString& path, const QString& flag);
bool moveFilePathToConflict(const QString& path);

// Sizes and time stamps.
uint64_t fileSizeAtPath(const QString& path);
uint64_t folderSizeAtPath(const QString& path);
bool setFilePathLastModification(const QString& path, const QVariant& seconds);
bool setFilePathCreateTime(const QString& path, const QVariant& seconds);
QVariant fileCreationSeconds(const QString& path);
QVariant fileModificationSeconds(const QString& path);
