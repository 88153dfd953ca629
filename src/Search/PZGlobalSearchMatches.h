#pragma once
// What a key matches in the signed-in session at once, before the service is
// asked: contacts, teams, and the binders by their shown names in list order
// (those of `binders` at `positions`); with the pictures that came with them
// by contact and binder id, and for a private conversation the pictures of the
// members its row shows (none when the rows find their pictures themselves).
#include "SDK/CUserContact.h"
#include "SDK/CUserGroup.h"
#include "Search/PZSearchBinderIndex.h"

#include <QHash>
#include <QImage>
#include <QList>

#include <memory>
#include <vector>

struct PZGlobalSearchMatches {
    QList<CUserContactPtr> contacts;
    QList<CUserGroupPtr> groups;
    std::shared_ptr<const PZSearchBinderIndex::Binders> binders = std::make_shared<const PZSearchBinderIndex::Binders>();
    std::vector<qint32> positions;
    QHash<QString, QImage> contactPictures;
    QHash<QString, QImage> binderPictures;
    struct MemberPicture {
        // Null: the default picture.
        QImage image;
        bool online = false;
    };
    QHash<QString, QList<MemberPicture>> binderMembers;
};
