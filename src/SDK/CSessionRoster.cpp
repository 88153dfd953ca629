/*
 * Builds a roster entry from JSON and writes it back under the same keys. fromJson makes a blank
 * entry and lets applyJson fill it, so both ways of loading share one list of keys.
 */
#include "SDK/CSessionRoster.h"

#include "SDK/SdkJson.h"

using namespace Qt::Literals::StringLiterals;

CSessionRoster::CSessionRoster()
    : SdkObject(Kind::SessionRoster)
{
}

// Unlike the contact and group loaders this one requires no id, so it does not return null; an
// empty object yields an entry with blank strings and both flags false.
CSessionRosterPtr CSessionRoster::fromJson(const QJsonObject& json)
{
    auto roster = std::make_shared<CSessionRoster>();
    roster->applyJson(json);
    return roster;
}

void CSessionRoster::applyJson(const QJsonObject& json)
{
    SdkJson::read(json, "roster_id"_L1, m_rosterId);
    SdkJson::read(json, "user_id"_L1, m_userId);
    SdkJson::read(json, "name"_L1, m_name);
    SdkJson::read(json, "email"_L1, m_email);
    SdkJson::readPicture(json, "picture"_L1, m_picture);
    SdkJson::read(json, "in_voip"_L1, m_inVoip);
    SdkJson::read(json, "muted"_L1, m_muted);
}

QJsonObject CSessionRoster::toJson() const
{
    QJsonObject json;
    SdkJson::put(json, "roster_id"_L1, m_rosterId);
    SdkJson::put(json, "user_id"_L1, m_userId);
    SdkJson::put(json, "name"_L1, m_name);
    SdkJson::put(json, "email"_L1, m_email);
    SdkJson::put(json, "picture"_L1, m_picture);
    SdkJson::put(json, "in_voip"_L1, m_inVoip);
    SdkJson::put(json, "muted"_L1, m_muted);
    return json;
}

QUrl CSessionRoster::getProfilePicture() const { return SdkJson::pictureUrl(m_picture); }
