/*
 * Stores a file entry's length, time and two paths as given, unchecked.
 */
#include "SDK/CEntry.h"

CEntry::CEntry(quint64 length, quint64 modifiedSeconds, const QString& vectorPath, const QString& thumbnailPath)
    : SdkObject(Kind::Entry)
    , m_length(length)
    , m_modified(modifiedSeconds)
    , m_vectorPath(vectorPath)
    , m_thumbnailPath(thumbnailPath)
{
}
