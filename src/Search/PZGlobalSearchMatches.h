#pragma once
// What a key matches in the signed-in session at once, before the service is
// asked: contacts, teams, and the binders by their shown names in list order;
// forwarded, with the pictures that came with them by contact and binder id,
// and for a private conversation the pictures of the members its row shows.
#include "SDK/CUserContact.h"
#include "SDK/CUserGroup.h"
#include "Search/PZGlobalSearchResultRules.h"

#include <QHash>
#include <QImage>
#include <QList>

struct PZGlobalSearchMatches {
    QList<CUserContactPtr> contacts;
    QList<CUserGroupPtr> groups;
    QList<PZGlobalSearchResultRules::NamedBinder> binders;
    QHash<QString, QImage> contactPictures;
    QHash<QString, QImage> binderPictures;
    struct MemberPicture {
        // Null: the default picture.
        QImage image;
        bool online = false;
    };
    QHash<QString, QList<MemberPicture>> binderMembers;
};
