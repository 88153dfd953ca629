#pragma once
// The product palette shared by the windows of every subsystem.
#include <QBrush>
#include <QColor>

namespace ColorPlenzo {

QColor plenzoGridColor();
QColor plenzoWhiteColor();
QColor plenzoMeetBaseColor();
QColor plenzoBackgroundColorStyle1();
QColor plenzoBackgroundColorStyle2();
QColor plenzoBackgroundColorStyle3();
QColor plenzoDarkGrayColor();
QColor plenzoBlueColor();
QColor plenzoOrangeColor();
QColor plenzoGreenColor();
QColor plenzoRedColor();
QColor plenzoBadgeColor();
// A pattern of the bundle image "texture_page"; an empty brush without it.
QBrush plenzoPageTextureColor();
QColor plenzoDarkBlueColor();

// Stock colours the controls fall back on.
QColor systemGridColor();
QColor systemGrayColor();
QColor systemSecondarySelectedControlColor();

}  // namespace ColorPlenzo
