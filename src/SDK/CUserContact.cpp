/*
 * Loads a contact from JSON and writes it back under the same keys. fromJson checks the id before
 * it creates anything, then leaves the remaining fields to applyJson.
 */
#include "SDK/CUserContact.h"

#include "SDK/SdkJson.h"

using namespace Qt::Literals::StringLiterals;

CUserContact::CUserContact(const QString& userId)
    : SdkObject(Kind::UserContact)
    , m_id(userId)
{
}

CUserContactPtr CUserContact::fromJson(const QJsonObject& json)
{
    QString id;
    // Both a missing and an empty id end in null, so callers must check the result.
    if (!SdkJson::read(json, "id"_L1, id) || id.isEmpty())
        return nullptr;
    auto contact = std::make_shared<CUserContact>(id);
    contact->applyJson(json);
    return contact;
}

// The id in the JSON is neither read nor compared; the caller picks the right contact first.
void CUserContact::applyJson(const QJsonObject& json)
{
    SdkJson::read(json, "name"_L1, m_name);
    SdkJson::read(json, "email"_L1, m_email);
    SdkJson::readPicture(json, "picture"_L1, m_picture);
    SdkJson::read(json, "division"_L1, m_division);
    SdkJson::read(json, "department"_L1, m_department);
    SdkJson::read(json, "facebook_id"_L1, m_facebookId);
}

QJsonObject CUserContact::toJson() const
{
    QJsonObject json;
    SdkJson::put(json, "id"_L1, m_id);
    SdkJson::put(json, "name"_L1, m_name);
    SdkJson::put(json, "email"_L1, m_email);
    SdkJson::put(json, "picture"_L1, m_picture);
    SdkJson::put(json, "division"_L1, m_division);
    SdkJson::put(json, "department"_L1, m_department);
    SdkJson::put(json, "facebook_id"_L1, m_facebookId);
    return json;
}

// The URL is made from the stored string on each call, so it follows the latest applyJson.
QUrl CUserContact::getProfilePicture2x() const { return SdkJson::pictureUrl(m_picture); }
