#pragma once
// The operating system's name and version, read from the system version file
// (/etc/os-release: NAME and VERSION_ID) at every call.
#include <QString>

QString osProductNameAndVersion();
QString osTypeString();
int osTypeCode();
bool isSystemVersion10_8();

// The same tests on a given version text.
QString osTypeStringForVersion(const QString& version);
int osTypeCodeForVersion(const QString& version);

// The file read above; tests may point it elsewhere (empty restores the default).
void setSystemVersionFilePath(const QString& path);
