#include "Helpers/Views/YRShadowScrollView.h"

#include <QEvent>
#include <QScrollBar>

YRShadowScrollView::YRShadowScrollView(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    m_shadowView = new YRShadowView(this);
    m_shadowView->setGeometry(rect());
    m_shadowView->raise();
    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &YRShadowScrollView::boundsDidChange);
    connect(bar, &QScrollBar::rangeChanged, this, &YRShadowScrollView::boundsDidChange);
    viewport()->installEventFilter(this);
    boundsDidChange();
}

void YRShadowScrollView::boundsDidChange()
{
    const QWidget* document = widget();
    const float visibleY = float(verticalScrollBar()->value());
    const float documentHeight = document ? float(document->height()) : 0;
    m_shadowView->setTopMargin(visibleY);
    m_shadowView->setBottomMargin(documentHeight - (visibleY + float(viewport()->height())));
    m_shadowView->update();
}

void YRShadowScrollView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    m_shadowView->setGeometry(rect());
    m_shadowView->raise();
    boundsDidChange();
}

bool YRShadowScrollView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport() && event->type() == QEvent::Resize)
        boundsDidChange();
    return QScrollArea::eventFilter(watched, event);
}
