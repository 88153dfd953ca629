/*
 * Styles button titles through the palette, the font and a graphics effect. The two combined
 * setters go through setTextColor, which also records in a dynamic property whether a valid colour
 * was given; textColor reads that record back.
 */
#include "Helpers/Categories/ButtonTextColor.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>

namespace {

// Marks that a colour was given, as the palette itself always has one.
const char* const kColorSetProperty = "ravelo_titleColorSet";

}  // namespace

namespace ButtonTextColor {

void setTextColor(QAbstractButton* button, const QColor& color)
{
    if (!button)
        return;
    QPalette palette = button->palette();
    // Both roles are set, so styles that draw the title with either one show the colour.
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText})
        palette.setColor(role, color);
    button->setPalette(palette);
    // An invalid colour stores false, so textColor then reports none again.
    button->setProperty(kColorSetProperty, color.isValid());
    button->update();
}

QColor textColor(const QAbstractButton* button)
{
    if (!button)
        return {};
    if (button->text().isEmpty())
        return QApplication::palette(button).color(QPalette::ButtonText);
    if (!button->property(kColorSetProperty).toBool())
        return {};
    return button->palette().color(QPalette::ButtonText);
}

void setTextWithColorIsUnderLine(QAbstractButton* button, const QString& text, const QColor& color, bool underline)
{
    if (!button)
        return;
    setTextColor(button, color);
    QFont font = button->font();
    font.setUnderline(underline);
    button->setFont(font);
    button->setText(text);
}

void setTextWithColorIsShadow(QAbstractButton* button, const QString& text, const QColor& color, bool shadow)
{
    if (!button)
        return;
    setTextColor(button, color);
    if (shadow) {
        // The button takes ownership of the effect and deletes the one installed before, so
        // repeated calls do not pile up.
        auto* effect = new QGraphicsDropShadowEffect(button);
        effect->setColor(Qt::gray);
        effect->setOffset(0, 1);  // one point below the title, y grows downwards here
        effect->setBlurRadius(1);
        button->setGraphicsEffect(effect);
    } else {
        // Null removes and deletes the current effect, whoever installed it.
        button->setGraphicsEffect(nullptr);
    }
    button->setText(text);
}

}  // namespace ButtonTextColor
