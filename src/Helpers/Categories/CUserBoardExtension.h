#pragma once
// Title, picture and write access of a binder.
#include "SDK/CUserBoard.h"

#include <QImage>
#include <QString>

namespace CUserBoardExtension {

// The binder's cover read from its thumbnail file, else "ravelo_homedefaultthumbimage".
QImage getThumbnailImage(const CUserBoardPtr& board);
// Access type 200 or 300.
bool canModify(const CUserBoardPtr& board);
// A topic's own name; a chat's proper name; else up to four other members.
QString displayName(const CUserBoardPtr& board);

}  // namespace CUserBoardExtension
