/*
 * Describes one contact through an id fixed at construction and details that applyJson can refresh
 * later. Holders of the shared pointer see refreshed values on their next getter call.
 */
#pragma once
// A contact of the signed-in user; one object per user id.
#include "SDK/SdkObject.h"

#include <QJsonObject>
#include <QUrl>

class CUserContact;
using CUserContactPtr = std::shared_ptr<CUserContact>;

class CUserContact : public SdkObject {
public:
    explicit CUserContact(const QString& userId);

    // Returns null when the JSON has no usable id.
    static CUserContactPtr fromJson(const QJsonObject& json);
    void applyJson(const QJsonObject& json);
    QJsonObject toJson() const;

    QString getId() const { return m_id; }
    QString getName() const { return m_name; }
    QString getEmail() const { return m_email; }
    QUrl getProfilePicture2x() const;
    QString getDivision() const { return m_division; }
    QString getDepartment() const { return m_department; }
    QString getFacebookId() const { return m_facebookId; }

private:
    // Const, so refreshing a contact cannot turn it into another one.
    const QString m_id;
    QString m_name;
    QString m_email;
    QString m_picture;
    QString m_division;
    QString m_department;
    QString m_facebookId;
};

Q_DECLARE_METATYPE(CUserContactPtr)
