#pragma once
// A page or page group of a binder; one object per binder id and sequence once
// the service has numbered it (sequence 0 pages are not shared).
#include "SDK/SdkObject.h"

#include <QJsonObject>
#include <QUrl>

class CBoardPage;
using CBoardPagePtr = std::shared_ptr<CBoardPage>;
class CObjectFeed;
using CObjectFeedPtr = std::shared_ptr<CObjectFeed>;

class CBoardPage : public SdkObject {
public:
    CBoardPage(const QString& boardId, qint64 sequence);

    static CBoardPagePtr fromJson(const QJsonObject& json, const QString& parentBoardId = {});
    static qint64 sequenceOf(const QJsonObject& json);
    void applyJson(const QJsonObject& json);
    QJsonObject toJson() const;

    QString getBoardId() const { return m_boardId; }
    qint64 getSequence() const { return m_sequence; }
    qint32 getType() const { return m_type; }
    bool isGroup() const { return m_isGroup; }
    QString getName() const { return m_name; }
    QString getOriginalDocumentName() const { return m_originalName; }
    QString getThumbnailPath() const { return m_thumbnail; }
    quint64 getWidth() const { return m_width; }
    quint64 getHeight() const { return m_height; }
    quint32 getRotate() const { return m_rotate; }
    QString getBackgroundPath() const { return m_background; }
    QString getVectorPath() const { return m_vector; }
    QUrl getVectorURL() const { return m_vectorUrl; }
    quint64 getVectorLength() const { return m_vectorLength; }
    QUrl getUrl() const { return m_url; }
    // The service keeps one version of a page, so every feed sees the current files.
    QString getThumbnailPathWithFeed(const CObjectFeedPtr& feed) const;
    QString getBackgroundPathWithFeed(const CObjectFeedPtr& feed) const;

private:
    const QString m_boardId;
    const qint64 m_sequence;
    qint32 m_type = 0;
    bool m_isGroup = false;
    QString m_name;
    QString m_originalName;
    QString m_thumbnail;
    quint64 m_width = 0;
    quint64 m_height = 0;
    quint32 m_rotate = 0;
    QString m_background;
    QString m_vector;
    QUrl m_vectorUrl;
    quint64 m_vectorLength = 0;
    QUrl m_url;
};

Q_DECLARE_METATYPE(CBoardPagePtr)
