/*
 * Paints a white box around the scroll view's place, worked out afresh at each paint. The scroll
 * view is held weakly, so its deletion leaves a null pointer and not a dangling one.
 */
#include "Helpers/Views/PZCommentInputView.h"

#include <QPainter>
#include <QPainterPath>

PZCommentInputView::PZCommentInputView(QWidget* parent)
    : PZView(parent)
{
}

void PZCommentInputView::setInputScrollView(QWidget* scrollView)
{
    m_inputScrollView = scrollView;
    update();
}

QRectF PZCommentInputView::boxRect() const
{
    QRectF frame;
    if (m_inputScrollView) {
        // mapTo() needs an ancestor; a scroll view elsewhere goes through global coordinates.
        const QPoint origin = isAncestorOf(m_inputScrollView)
            ? m_inputScrollView->mapTo(this, QPoint())
            : mapFromGlobal(m_inputScrollView->mapToGlobal(QPoint()));
        frame = QRectF(origin, m_inputScrollView->size());
    }
    return frame.adjusted(-5, -5, 5, 5);
}

void PZCommentInputView::paintEvent(QPaintEvent* event)
{
    PZView::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(boxRect(), 5, 5);
    painter.fillPath(box, Qt::white);
}
