/*
 * Builds binder members from JSON, updates them in place and writes them out again. A member is
 * tied to one binder id and one user id, both fixed at construction, while names, flags and
 * picture can be refreshed through applyJson(). The user id, names, email and picture go through
 * the shared helpers of SdkJson; the binder id and facebook_id do not.
 */
#include "SDK/CBoardUser.h"

#include "SDK/SdkJson.h"

using namespace Qt::Literals::StringLiterals;

CBoardUser::CBoardUser(const QString& boardId, const QString& userId)
    : SdkObject(Kind::BoardUser)
    , m_boardId(boardId)
    , m_id(SdkJson::shared(userId))
{
}

CBoardUserPtr CBoardUser::fromJson(const QJsonObject& json, const QString& parentBoardId)
{
    QString id;
    // The id is const and must be known before the object is made. A missing or empty one gives
    // null, so callers have to check the result.
    if (!SdkJson::read(json, "id"_L1, id) || id.isEmpty())
        return nullptr;
    auto user = std::make_shared<CBoardUser>(SdkJson::boardIdOf(json, parentBoardId), id);
    user->applyJson(json);
    return user;
}

// Leaves the user id and binder id alone and does not compare them, so the JSON must describe this
// same member.
void CBoardUser::applyJson(const QJsonObject& json)
{
    SdkJson::read(json, "is_myself"_L1, m_isMyself);
    SdkJson::read(json, "online"_L1, m_online);
    SdkJson::read(json, "is_group"_L1, m_isGroup);
    SdkJson::read(json, "is_team"_L1, m_isTeam);
    SdkJson::readShared(json, "group_name"_L1, m_groupName);
    SdkJson::read(json, "access_type"_L1, m_accessType);
    SdkJson::readShared(json, "first_name"_L1, m_firstName);
    SdkJson::readShared(json, "last_name"_L1, m_lastName);
    SdkJson::readShared(json, "name"_L1, m_name);
    SdkJson::readShared(json, "email"_L1, m_email);
    SdkJson::readSharedPicture(json, "picture"_L1, m_picture);
    SdkJson::read(json, "facebook_id"_L1, m_facebookId);
}

QJsonObject CBoardUser::toJson() const
{
    QJsonObject json;
    SdkJson::put(json, "board_id"_L1, m_boardId);
    SdkJson::put(json, "id"_L1, m_id);
    SdkJson::put(json, "is_myself"_L1, m_isMyself);
    SdkJson::put(json, "online"_L1, m_online);
    SdkJson::put(json, "is_group"_L1, m_isGroup);
    SdkJson::put(json, "is_team"_L1, m_isTeam);
    SdkJson::put(json, "group_name"_L1, m_groupName);
    SdkJson::put(json, "access_type"_L1, m_accessType);
    SdkJson::put(json, "first_name"_L1, m_firstName);
    SdkJson::put(json, "last_name"_L1, m_lastName);
    SdkJson::put(json, "name"_L1, m_name);
    SdkJson::put(json, "email"_L1, m_email);
    SdkJson::put(json, "picture"_L1, m_picture);
    SdkJson::put(json, "facebook_id"_L1, m_facebookId);
    return json;
}

// One picture is stored, so the 2x and 4x getters give the same URL as this one. It is converted
// on each call, which makes a picture set by applyJson() visible at once.
QUrl CBoardUser::getProfilePicture() const { return SdkJson::pictureUrl(m_picture); }
QUrl CBoardUser::getProfilePicture2x() const { return SdkJson::pictureUrl(m_picture); }
QUrl CBoardUser::getProfilePicture4x() const { return SdkJson::pictureUrl(m_picture); }
