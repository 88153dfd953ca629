#pragma once
// One page of the service's binders for a key, with the covers (and a private
// conversation's members' pictures) that came with it by binder id; none when
// the rows find their pictures themselves.
#include "SDK/CUserBoard.h"
#include "Search/PZGlobalSearchMatches.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

struct PZGlobalSearchBinderPage {
    QList<CUserBoardPtr> boards;
    QHash<QString, QImage> binderPictures;
    QHash<QString, QList<PZGlobalSearchMatches::MemberPicture>> binderMembers;
};
