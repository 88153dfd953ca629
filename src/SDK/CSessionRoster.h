/*
 * Holds what one participant looks like at a given moment, including the voice and mute flags.
 * Values come in through applyJson, or through fromJson for a new entry, and are read through
 * plain getters.
 */
#pragma once
// One participant entry of a meet's roster.
#include "SDK/SdkObject.h"

#include <QJsonObject>
#include <QUrl>

// Declared ahead of the class so that the pointer alias can be the return type of fromJson.
class CSessionRoster;
using CSessionRosterPtr = std::shared_ptr<CSessionRoster>;

class CSessionRoster : public SdkObject {
public:
    CSessionRoster();

    static CSessionRosterPtr fromJson(const QJsonObject& json);
    void applyJson(const QJsonObject& json);
    QJsonObject toJson() const;

    QString getRosterId() const { return m_rosterId; }
    QString getUserId() const { return m_userId; }
    QString getName() const { return m_name; }
    QString getEmail() const { return m_email; }
    QUrl getProfilePicture() const;
    bool isInVoipSession() const { return m_inVoip; }
    bool isMuted() const { return m_muted; }

private:
    // Filled by applyJson like the other fields, so the id is not fixed at construction.
    QString m_rosterId;
    QString m_userId;
    QString m_name;
    QString m_email;
    QString m_picture;
    bool m_inVoip = false;
    bool m_muted = false;
};

Q_DECLARE_METATYPE(CSessionRosterPtr)
