#pragma once
// Title colour, underline and shadow of any button. The colour lives in the
// button's palette, which PZButton also draws from when it has no colour of
// its own.
#include <QAbstractButton>
#include <QColor>

namespace ButtonTextColor {

void setTextColor(QAbstractButton* button, const QColor& color);
// The colour set on the title; invalid ("none") when none was set; the stock
// button text colour for a button without a title.
QColor textColor(const QAbstractButton* button);
void setTextWithColorIsUnderLine(QAbstractButton* button, const QString& text, const QColor& color, bool underline);
void setTextWithColorIsShadow(QAbstractButton* button, const QString& text, const QColor& color, bool shadow);

}  // namespace ButtonTextColor
