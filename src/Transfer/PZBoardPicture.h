#pragma once
// How a binder is shown in the transfer windows and the binder picker: its
// title, its cover, or for a private chat the pictures of its members.
#include "SDK/CUserBoard.h"

#include <QImage>
#include <QList>
#include <QString>

class PZBoardPicture {
public:
    struct Member {
        QImage image;
        bool online = false;
    };
    static QString displayName(const CUserBoardPtr& board);
    // The cover file of the binder, else "ravelo_homedefaultthumbimage".
    static QImage coverImage(const CUserBoardPtr& board);
    // Walking the members from the last: fewer than 3 members give the first
    // other member (4x picture; a lone member gives itself when `loneMember`),
    // 3 or more up to four others (2x pictures).
    static QList<Member> memberPictures(const CUserBoardPtr& board, bool loneMember);
    // A picture read from a local file URL, else "user_default_avatar".
    static QImage pictureFromURL(const QUrl& url);
};
