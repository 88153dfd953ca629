/*
 * Paints a rounded box first and then has QLineEdit draw its text and cursor on top. This works
 * because the constructor turns off the native frame and makes the base colour transparent, so the
 * stock painting does not cover the box.
 */
#include "Helpers/Views/LTTextField.h"

#include "Helpers/Categories/ColorPlenzo.h"

#include <QPainter>
#include <QPainterPath>

LTTextField::LTTextField(QWidget* parent)
    : QLineEdit(parent)
{
    // The box is ours; the line edit only draws its text over it.
    setFrame(false);
    setTextMargins(3, 1, 3, 1);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
}

void LTTextField::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void LTTextField::drawBezel(QPainter& painter, const QRectF& frame, const QColor& background)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    outer.addRoundedRect(frame, 4, 4);
    painter.fillPath(outer, ColorPlenzo::systemGrayColor());
    QPainterPath inner;
    // One unit in on each side, with the radius down from 4 to 3, so the grey rim keeps an even
    // width around the corners.
    inner.addRoundedRect(frame.adjusted(1, 1, -1, -1), 3, 3);
    painter.setClipPath(inner);
    painter.fillRect(frame, background);
    painter.restore();
}

void LTTextField::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QLineEdit opens its own: a widget can have only
        // one active painter at a time.
        QPainter painter(this);
        drawBezel(painter, QRectF(rect()), m_backgroundColor);
    }
    QLineEdit::paintEvent(event);
}
