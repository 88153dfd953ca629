/*
 * Free functions for paths, numbered item creation, sync eligibility and icon lookup, without any
 * state for the caller to hold.
 */
#pragma once
// The synced binders folder and its Finder-like marks, and the local address.
#include <QString>
#include <QVariant>

QString bindersFolderPath();
QString hiddenDataFolder();
bool removeHiddenDataFolder();
QString RealHomeDirectory();
// Returns the path of an existing empty file, or a null string when no name could be created.
QString getCreatedSharedItemIniFile(const QString& name);
QString createItemInBindersFolder(const QString& name, bool isDirectory);
QString createLinkOnTolvaneFolder(const QString& target);
// Returns true in every case; a failed removal appears in the log.
bool removeLinkOnTolvaneFolder(const QString& link);
bool createAliasFile(const QString& target, const QString& folder, const QString& name);
bool isAliasFile(const QString& path);
bool isInvisibleItem(const QString& path);
bool isSymbolicLinkPath(const QString& path);
bool isSyncableItem(const QString& path);
// Holds an unsigned 64-bit count, 0 for an empty or missing folder.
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
