/*
 * Describes one user's membership in one binder: who it is, which access it has and how to show
 * it. The same user in two binders is two objects, because the binder id is part of the identity.
 * Holders of the shared pointer see changes made by applyJson() without fetching the object again.
 */
#pragma once
// A member of a binder; one object per binder id and user id.
#include "SDK/SdkObject.h"

#include <QJsonObject>
#include <QUrl>

class SdkObjectRegistry;
class CBoardUser;
using CBoardUserPtr = std::shared_ptr<CBoardUser>;

class CBoardUser : public SdkObject {
public:
    // Public, as std::make_shared needs it. It accepts an empty user id, which fromJson() refuses.
    CBoardUser(const QString& boardId, const QString& userId);

    // An object of its own, outside any registry; null without an "id".
    static CBoardUserPtr fromJson(const QJsonObject& json, const QString& parentBoardId = {});
    void applyJson(const QJsonObject& json);
    QJsonObject toJson() const;

    QString boardId() const { return m_boardId; }
    bool isMyself() const { return m_isMyself; }
    bool isUserOnline() const { return m_online; }
    bool isGroup() const { return m_isGroup; }
    bool isTeamGroupUser() const { return m_isTeam; }
    QString getGroupName() const { return m_groupName; }
    QString getId() const { return m_id; }
    qint32 getAccessType() const { return m_accessType; }
    QString getFirstName() const { return m_firstName; }
    QString getLastName() const { return m_lastName; }
    QString getName() const { return m_name; }
    QString getEmail() const { return m_email; }
    QUrl getProfilePicture() const;
    QUrl getProfilePicture2x() const;
    QUrl getProfilePicture4x() const;
    QString getFacebookId() const { return m_facebookId; }

private:
    const QString m_boardId;
    const QString m_id;
    bool m_isMyself = false;
    bool m_online = false;
    bool m_isGroup = false;
    bool m_isTeam = false;
    QString m_groupName;
    qint32 m_accessType = 0;
    QString m_firstName;
    QString m_lastName;
    QString m_name;
    QString m_email;
    // Kept as a string, which toJson() writes unchanged; the picture getters turn it into a URL.
    QString m_picture;
    QString m_facebookId;
};

Q_DECLARE_METATYPE(CBoardUserPtr)
