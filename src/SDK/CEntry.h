/*
 * Describes one file by its length, modification time and two paths. There are getters but no
 * setters, so the values come from the constructor.
 */
#pragma once
// A file entry of a binder.
#include "SDK/SdkObject.h"

class CEntry;
using CEntryPtr = std::shared_ptr<CEntry>;

class CEntry : public SdkObject {
public:
    CEntry(quint64 length, quint64 modifiedSeconds, const QString& vectorPath, const QString& thumbnailPath);

    quint64 getLength() const { return m_length; }
    quint64 getModified() const { return m_modified; }  // seconds since 1970
    QString getVectorPath() const { return m_vectorPath; }
    QString getThumbnailPath() const { return m_thumbnailPath; }

private:
    quint64 m_length = 0;
    quint64 m_modified = 0;
    QString m_vectorPath;
    QString m_thumbnailPath;
};

// Lets a CEntryPtr be carried in a QVariant.
Q_DECLARE_METATYPE(CEntryPtr)
