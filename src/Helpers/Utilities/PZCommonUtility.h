#pragma once
// Folders of the user's domain, time, numbers and small text helpers.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>

// Folders (none is created here).
QString documentsDirectory();
QString documentsFilePath(const QString& name);
QString applicationSupportDirectory();
QString libraryDirectory();
// The user's own temporary folder: a private 0700 folder, never a shared name in /tmp.
QString tempDirectory();
QString tempFilePath(const QString& name);
QString hiddenTempFolder();

// Numbers and time.
QString stringFromUInt64(uint64_t n);
int32_t currentTimeSeconds();
uint32_t randomInRange(uint32_t low, uint32_t high);
// Seconds from `earlier` to `later`, counted modulo 2^32 so that a counter that
// wrapped past its maximum still gives the true distance.
uint32_t elapsedTicks(uint32_t earlier, uint32_t later);

// Texts.
bool isValidEmail(const QString& text);
// 32 lower-case hex digits of the UTF-8 bytes; a null string for a null text.
QString md5HexOfString(const QString& text);
// "1234567890" for empty data.
QString md5HexOfData(const QByteArray& data);
QString md5Base64OfData(const QByteArray& data);
QString base64OfString(const QString& text);
// A null string when the decoded bytes are not UTF-8.
QString stringFromBase64(const QString& base64);
QString notificationNameForObject(const void* object);

// Standard error.
FILE* redirectStderrToConsoleLog();
FILE* redirectStderrToFile(const QString& path);
