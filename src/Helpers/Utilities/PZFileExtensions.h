#pragma once
// Extension tests (extension without its dot, case-insensitive; NO when empty)
// and the MIME type of an extension.
#include <QString>

#include <functional>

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
