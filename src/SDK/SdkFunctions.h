#pragma once
// The SDK's plain functions.
#include <QString>

// A new GUID, usable as a file name: 36 upper-case characters, 8-4-4-4-12.
QString createGUID();

// The MIME type of an extension (without its dot), a file name or a path,
// matched by name only and case-insensitively; empty when unknown.
QString getFileMimeType(const QString& extensionOrPath);

// The MD5 digest of the file's bytes as 32 lower-case hex characters; empty
// when the file cannot be read.
QString fileMD5(const QString& path);
