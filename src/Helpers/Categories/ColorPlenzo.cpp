/*
 * Defines the palette as functions that build a fresh opaque colour on each call. Components run
 * from 0 to 1, so 0.8 is 204 on the 0 to 255 scale. Some entries are aliases: the grid, the second
 * background style and the badge follow another entry, and a change there reaches them too.
 */
#include "Helpers/Categories/ColorPlenzo.h"

#include "Platform/Bundle.h"

namespace ColorPlenzo {

QColor plenzoGridColor() { return systemGridColor(); }
QColor plenzoWhiteColor() { return QColor::fromRgbF(1, 1, 1); }
QColor plenzoMeetBaseColor() { return QColor::fromRgbF(0.99f, 0.52f, 0.14f); }
QColor plenzoBackgroundColorStyle1() { return QColor::fromRgbF(0.97f, 0.97f, 0.97f); }
QColor plenzoBackgroundColorStyle2() { return plenzoWhiteColor(); }
QColor plenzoBackgroundColorStyle3() { return QColor::fromRgbF(0.94f, 0.94f, 0.96f); }
QColor plenzoDarkGrayColor() { return QColor::fromRgbF(0.2f, 0.2f, 0.2f); }
QColor plenzoBlueColor() { return QColor::fromRgbF(0, 0.51f, 0.84f); }
QColor plenzoOrangeColor() { return QColor::fromRgbF(1, 0.52f, 0); }
QColor plenzoGreenColor() { return QColor::fromRgbF(0.4f, 0.6f, 0); }
QColor plenzoRedColor() { return QColor::fromRgbF(1, 0, 0); }
QColor plenzoBadgeColor() { return plenzoRedColor(); }

QBrush plenzoPageTextureColor()
{
    // QPixmap needs a running QGuiApplication. A null pixmap is replaced by a brush without a
    // pattern, which paints nothing.
    const QPixmap pattern = Bundle::pixmap(QStringLiteral("texture_page"));
    return pattern.isNull() ? QBrush() : QBrush(pattern);
}

QColor plenzoDarkBlueColor() { return QColor::fromRgbF(0.02f, 0.22f, 0.42f); }

QColor systemGridColor() { return QColor::fromRgbF(0.8f, 0.8f, 0.8f); }
QColor systemGrayColor() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f); }
QColor systemSecondarySelectedControlColor() { return QColor::fromRgbF(0.83f, 0.83f, 0.83f); }

}  // namespace ColorPlenzo
