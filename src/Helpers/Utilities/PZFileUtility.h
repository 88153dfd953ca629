#pragma once
// Plain functions on path texts.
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

// Extension tests (extension without its dot, case-insensitive; NO when empty).
bool isPDFExtension(const QString& extension);
bool isImageExtension(const QString& extension);
bool isPreviewableExtension(const QString& extension);
bool isVideoExtension(const QString& extension);
bool isOtherVideoExtension(const QString& extension);
bool isAudioExtension(const QString& extension);
bool isTextExtension(const QString& extension);
bool isRTFExtension(const QString& extension);
bool isHTMLExtension(const QString& extension);
bool isFlashExtension(const QString& extension);
bool isEmailExtension(const QString& extension);
bool isOfficeExtension(const QString& extension);

// The MIME type of an extension, empty when unknown (stands in for the SDK's
// table until it is wired here). Tests may replace the lookup; an empty
// function restores the default.
QString fileMimeTypeForExtension(const QString& extension);
void setFileMimeTypeLookup(std::function<QString(const QString&)> lookup);

// The synced binders folder and its Finder-like marks.
QString bindersFolderPath();
QString hiddenDataFolder();
bool removeHiddenDataFolder();
QString RealHomeDirectory();
QString getCreatedSharedItemIniFile(const QString& name);
QString createItemInBindersFolder(const QString& name, bool isDirectory);
QString createLinkOnTolvaneFolder(const QString& target);
bool removeLinkOnTolvaneFolder(const QString& link);
bool createAliasFile(const QString& target, const QString& folder, const QString& name);
bool isAliasFile(const QString& path);
bool isInvisibleItem(const QString& path);
bool isSymbolicLinkPath(const QString& path);
bool isSyncableItem(const QString& path);
QVariant syncableChildCount(const QString& directory);
bool setIconFromImageFile(const QString& path, const QString& imagePath);
bool clearCustomIcon(const QString& path);
bool clearBindersFolderIcon();
void setFolerIconByFolderPath(const QString& icon, const QString& folder);
QString syncCheckIconPath();
QString syncCheckFolderIconPath();
QString syncCheckFileIconPath();
QString syncingIconPath();
QString syncErrorIconPath();
QString syncConflictIconPath();
void refreshAllFinderItems();
QString localIPAddress();
