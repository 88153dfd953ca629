#pragma once
// Picture, name and voice state of a meet participant.
#include "SDK/CSessionRoster.h"

#include <QImage>
#include <QString>

namespace CSessionRosterExtension {

QImage getProfileImage(const CSessionRosterPtr& roster);
QString getDisplayName(const CSessionRosterPtr& roster);
// 1 in the voice call, 2 not in it, 3 in it and muted.
qint32 audioStatus(const CSessionRosterPtr& roster);

}  // namespace CSessionRosterExtension
