/*
 * Turns comment JSON into an object and an object back into JSON, with the same five keys in both
 * directions. fromJson() starts from a default comment and leaves the filling to applyJson(),
 * which can also update an existing one.
 */
#include "SDK/CBoardComment.h"

#include "SDK/SdkJson.h"

using namespace Qt::Literals::StringLiterals;

CBoardComment::CBoardComment()
    : SdkObject(Kind::BoardComment)
{
}

CBoardCommentPtr CBoardComment::fromJson(const QJsonObject& json)
{
    auto comment = std::make_shared<CBoardComment>();
    comment->applyJson(json);
    return comment;
}

// A new field has to be added here and in toJson().
void CBoardComment::applyJson(const QJsonObject& json)
{
    SdkJson::read(json, "text"_L1, m_text);
    SdkJson::read(json, "has_media"_L1, m_hasMedia);
    SdkJson::read(json, "media_size"_L1, m_mediaSize);
    SdkJson::read(json, "media_url"_L1, m_mediaUrl);
    SdkJson::read(json, "is_deleted"_L1, m_isDeleted);
}

QJsonObject CBoardComment::toJson() const
{
    QJsonObject json;
    SdkJson::put(json, "text"_L1, m_text);
    SdkJson::put(json, "has_media"_L1, m_hasMedia);
    SdkJson::put(json, "media_size"_L1, m_mediaSize);
    SdkJson::put(json, "media_url"_L1, m_mediaUrl);
    SdkJson::put(json, "is_deleted"_L1, m_isDeleted);
    return json;
}
