#pragma once
// Plain functions on path texts.
#include <QString>

// YES when an item exists at the path (a symbolic link is followed); NO for an empty path.
bool isFilePathExist(const QString& path);
// Creates the directory with all its missing parents; logs each step.
bool createDirectory(const QString& path);
