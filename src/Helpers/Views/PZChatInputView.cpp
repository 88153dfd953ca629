/*
 * Draws a wrapped placeholder over an empty text edit, after the normal painting. The setters and
 * each text change repaint the viewport, and paintEvent() then decides from the document and the
 * placeholder text whether to draw.
 */
#include "Helpers/Views/PZChatInputView.h"

#include "Helpers/Categories/ColorPlenzo.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr qreal kPlaceHolderLeft = 6;

}  // namespace

PZChatInputView::PZChatInputView(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    QFont font = this->font();
    font.setPointSize(12);
    setFont(font);
    // The placeholder can cover more than the editor repaints for one edit, so the whole viewport
    // is refreshed.
    connect(this, &QTextEdit::textChanged, viewport(), qOverload<>(&QWidget::update));
}

void PZChatInputView::setPlaceHolder(const QString& text)
{
    m_placeHolder = text;
    viewport()->update();
}

void PZChatInputView::setPlaceHolderTextColor(const QColor& color)
{
    m_placeHolderTextColor = color;
    viewport()->update();
}

QRectF PZChatInputView::placeHolderRect() const
{
    const qreal width = this->width() - kPlaceHolderLeft;
    // The huge height lets the text wrap freely, so the measured height is what it needs; the
    // clamp stops a view narrower than 6 from measuring with a negative width.
    const QRectF measured = QFontMetricsF(font()).boundingRect(QRectF(0, 0, std::max<qreal>(width, 0), 1e6),
                                                               Qt::TextWordWrap, m_placeHolder);
    return QRectF(kPlaceHolderLeft, 0, width, measured.height());
}

void PZChatInputView::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    if (!document()->isEmpty() || m_placeHolder.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(m_placeHolderTextColor.isValid() ? m_placeHolderTextColor : ColorPlenzo::systemGrayColor());
    painter.drawText(placeHolderRect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_placeHolder);
}
