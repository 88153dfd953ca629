/*
 * Builds a page or page group from JSON, updates it in place and writes it out again. The binder
 * id and sequence are const, so fromJson() works them out before constructing and leaves the other
 * fields to applyJson(). Later JSON can therefore refresh a page without changing which page it
 * is.
 */
#include "SDK/CBoardPage.h"

#include "SDK/SdkJson.h"

using namespace Qt::Literals::StringLiterals;

CBoardPage::CBoardPage(const QString& boardId, qint64 sequence)
    : SdkObject(Kind::BoardPage)
    , m_boardId(boardId)
    , m_sequence(sequence)
{
}

qint64 CBoardPage::sequenceOf(const QJsonObject& json)
{
    // The result of read() is not checked, so a page without a number is still made, whereas
    // CBoardTodo refuses such JSON.
    qint64 sequence = 0;
    SdkJson::read(json, "sequence"_L1, sequence);
    return sequence;
}

CBoardPagePtr CBoardPage::fromJson(const QJsonObject& json, const QString& parentBoardId)
{
    auto page = std::make_shared<CBoardPage>(SdkJson::boardIdOf(json, parentBoardId), sequenceOf(json));
    page->applyJson(json);
    return page;
}

// Does not compare the JSON's board_id or sequence with this object's, so the caller must pass
// JSON that belongs to this page.
void CBoardPage::applyJson(const QJsonObject& json)
{
    SdkJson::read(json, "type"_L1, m_type);
    SdkJson::read(json, "is_group"_L1, m_isGroup);
    SdkJson::read(json, "name"_L1, m_name);
    SdkJson::read(json, "original_name"_L1, m_originalName);
    SdkJson::readPicture(json, "thumbnail"_L1, m_thumbnail);
    SdkJson::read(json, "width"_L1, m_width);
    SdkJson::read(json, "height"_L1, m_height);
    SdkJson::read(json, "rotate"_L1, m_rotate);
    SdkJson::readPicture(json, "background"_L1, m_background);
    SdkJson::readPicture(json, "vector"_L1, m_vector);
    SdkJson::read(json, "vector_url"_L1, m_vectorUrl);
    SdkJson::read(json, "vector_length"_L1, m_vectorLength);
    SdkJson::read(json, "url"_L1, m_url);
}

QJsonObject CBoardPage::toJson() const
{
    QJsonObject json;
    // The identity is written as well, since fromJson() needs it and applyJson() does not supply
    // it.
    SdkJson::put(json, "board_id"_L1, m_boardId);
    SdkJson::put(json, "sequence"_L1, m_sequence);
    SdkJson::put(json, "type"_L1, m_type);
    SdkJson::put(json, "is_group"_L1, m_isGroup);
    SdkJson::put(json, "name"_L1, m_name);
    SdkJson::put(json, "original_name"_L1, m_originalName);
    SdkJson::put(json, "thumbnail"_L1, m_thumbnail);
    SdkJson::put(json, "width"_L1, m_width);
    SdkJson::put(json, "height"_L1, m_height);
    SdkJson::put(json, "rotate"_L1, m_rotate);
    SdkJson::put(json, "background"_L1, m_background);
    SdkJson::put(json, "vector"_L1, m_vector);
    SdkJson::put(json, "vector_url"_L1, m_vectorUrl);
    SdkJson::put(json, "vector_length"_L1, m_vectorLength);
    SdkJson::put(json, "url"_L1, m_url);
    return json;
}

// The feed is not looked at, so a null one gives the same path.
QString CBoardPage::getThumbnailPathWithFeed(const CObjectFeedPtr&) const { return m_thumbnail; }
QString CBoardPage::getBackgroundPathWithFeed(const CObjectFeedPtr&) const { return m_background; }
