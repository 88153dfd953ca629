/*
 * Holds a comment's text, media details and deleted flag, filled from JSON and read through
 * getters. It stores no binder id or sequence of its own.
 */
#pragma once
// A binder or page comment, as carried by its feed.
#include "SDK/SdkObject.h"

#include <QJsonObject>
#include <QUrl>

class CBoardComment;
using CBoardCommentPtr = std::shared_ptr<CBoardComment>;

class CBoardComment : public SdkObject {
public:
    CBoardComment();

    static CBoardCommentPtr fromJson(const QJsonObject& json);
    void applyJson(const QJsonObject& json);
    QJsonObject toJson() const;

    QString getText() const { return m_text; }
    bool hasMedia() const { return m_hasMedia; }
    quint64 getMediaSize() const { return m_mediaSize; }
    QUrl getMediaURL() const { return m_mediaUrl; }
    bool getIsDeleted() const { return m_isDeleted; }

private:
    QString m_text;
    bool m_hasMedia = false;
    quint64 m_mediaSize = 0;
    QUrl m_mediaUrl;
    bool m_isDeleted = false;
};

// Lets the pointer be stored in a QVariant; the macro must stand outside any namespace.
Q_DECLARE_METATYPE(CBoardCommentPtr)
