#pragma once
// The font screenshot and text-measuring tests draw with, so that their
// pixels do not depend on the machine's default font.
#include <QFont>
#include <QFontDatabase>
#include <QString>

namespace TestFont {

inline QString dejaVuSansFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("DejaVu Sans") : families.first();
    }();
    return family;
}

inline QFont dejaVuSans(int pixelSize)
{
    QFont font(dejaVuSansFamily());
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace TestFont
