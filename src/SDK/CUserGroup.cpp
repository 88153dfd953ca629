/*
 * Loads a team's name and size from JSON and writes them back, with the id required by fromJson
 * and fixed from then on.
 */
#include "SDK/CUserGroup.h"

#include "SDK/SdkJson.h"

using namespace Qt::Literals::StringLiterals;

CUserGroup::CUserGroup(const QString& groupId)
    : SdkObject(Kind::UserGroup)
    , m_id(groupId)
{
}

CUserGroupPtr CUserGroup::fromJson(const QJsonObject& json)
{
    QString id;
    // The id is checked before construction, so a group from here has a non-empty one.
    if (!SdkJson::read(json, "id"_L1, id) || id.isEmpty())
        return nullptr;
    auto group = std::make_shared<CUserGroup>(id);
    group->applyJson(json);
    return group;
}

void CUserGroup::applyJson(const QJsonObject& json)
{
    SdkJson::read(json, "name"_L1, m_name);
    SdkJson::read(json, "members_count"_L1, m_membersCount);
}

QJsonObject CUserGroup::toJson() const
{
    QJsonObject json;
    SdkJson::put(json, "id"_L1, m_id);
    SdkJson::put(json, "name"_L1, m_name);
    SdkJson::put(json, "members_count"_L1, m_membersCount);
    return json;
}
