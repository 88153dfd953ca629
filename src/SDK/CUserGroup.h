/*
 * Holds a team's id, name and member count, but not the members themselves.
 */
#pragma once
// A team; one object per group id.
#include "SDK/SdkObject.h"

#include <QJsonObject>

class CUserGroup;
using CUserGroupPtr = std::shared_ptr<CUserGroup>;

class CUserGroup : public SdkObject {
public:
    explicit CUserGroup(const QString& groupId);

    static CUserGroupPtr fromJson(const QJsonObject& json);
    void applyJson(const QJsonObject& json);
    QJsonObject toJson() const;

    QString getGroupId() const { return m_id; }
    QString getGroupName() const { return m_name; }
    // The number comes from the JSON; there is no list here to count.
    qint32 getGroupMembersCount() const { return m_membersCount; }

private:
    // Const, so applyJson can refresh only the name and the count.
    const QString m_id;
    QString m_name;
    qint32 m_membersCount = 0;
};

Q_DECLARE_METATYPE(CUserGroupPtr)
