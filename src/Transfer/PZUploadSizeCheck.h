#pragma once
// The Upload File window's check of chosen files against the user's upload
// limit: a folder counts with everything below it.
#include <QList>
#include <QString>
#include <QUrl>

class PZUploadSizeCheck {
public:
    // A folder's total, a file's size; 0 when it cannot be read.
    static quint64 sizeOfPath(const QString& path);
    // The index of the first URL larger than `limit` (one exactly at the
    // limit passes), or -1 when every one fits.
    static qsizetype firstOversized(const QList<QUrl>& urls, quint64 limit);
    // The refusal's text, with the limit in whole mebibytes.
    static QString limitMessage(quint64 limit);
};
