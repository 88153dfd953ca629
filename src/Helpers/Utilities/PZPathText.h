#pragma once
// Path texts and items as the file helpers take them: components joined and
// split the way the platform's file manager does, and items tested, removed,
// copied and moved without following a final symbolic link.
#include <QByteArray>
#include <QString>

struct stat;

namespace PZPathText {

// Name searches ("(1)", "(2)", ...) give up after this many tries instead of spinning forever.
inline constexpr int kMaxNameTries = 1000;

QByteArray nativePath(const QString& path);
bool lstatPath(const QString& path, struct stat* st);
bool itemExistsNoFollow(const QString& path);
// Joins the way a path component is appended: one "/" between, none doubled.
QString appendPathComponent(const QString& base, const QString& component);
QString lastPathComponent(const QString& path);
QString pathExtension(const QString& path);
QString deletingPathExtension(const QString& path);
QString appendExtension(const QString& stem, const QString& ext);
bool removeItem(const QString& path);
bool copyItem(const QString& from, const QString& to);
// Moves like the platform's file manager: never over an existing item, across file systems by copying.
bool moveItem(const QString& from, const QString& to);

}  // namespace PZPathText
