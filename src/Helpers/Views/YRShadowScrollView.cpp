/*
 * Keeps a shadow view laid over a scroll area and tells it how much content is hidden above and
 * below. Scroll bar changes and resizes lead to boundsDidChange(), which computes both amounts,
 * while placeShadow() keeps the overlay in position. Either this area scrolls its own widget, or a
 * document given to setScrollingDocument() scrolls itself and its bar is read instead.
 */
#include "Helpers/Views/YRShadowScrollView.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

YRShadowScrollView::YRShadowScrollView(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // A child of the area rather than of the scrolled widget, so it stays put while scrolling. It
    // must exist before boundsDidChange() can run.
    m_shadowView = new YRShadowView(this);
    m_shadowView->setGeometry(rect());
    m_shadowView->raise();
    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &YRShadowScrollView::boundsDidChange);
    connect(bar, &QScrollBar::rangeChanged, this, &YRShadowScrollView::boundsDidChange);
    viewport()->installEventFilter(this);
    boundsDidChange();
}

void YRShadowScrollView::setScrollingDocument(QAbstractScrollArea* document)
{
    if (!document || document == m_scrollingDocument)
        return;
    // The document is as tall as the viewport: it alone knows which rows are in sight.
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // setWidget() takes ownership, deletes an earlier widget and watches the document's events
    // itself; the document's viewport needs the separate filter below.
    setWidget(document);
    m_scrollingDocument = document;
    QScrollBar* bar = document->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &YRShadowScrollView::boundsDidChange);
    connect(bar, &QScrollBar::rangeChanged, this, &YRShadowScrollView::boundsDidChange);
    document->viewport()->installEventFilter(this);
    placeShadow();
    boundsDidChange();
}

void YRShadowScrollView::boundsDidChange()
{
    if (m_scrollingDocument) {
        const QScrollBar* bar = m_scrollingDocument->verticalScrollBar();
        m_shadowView->setTopMargin(float(bar->value()));
        // A maximum of 500 at value 120 gives 120 above and 380 below.
        m_shadowView->setBottomMargin(float(bar->maximum() - bar->value()));
        m_shadowView->update();
        return;
    }
    const QWidget* document = widget();
    const float visibleY = float(verticalScrollBar()->value());
    const float documentHeight = document ? float(document->height()) : 0;
    m_shadowView->setTopMargin(visibleY);
    // Height 900, viewport 300, scrolled by 200: 900 - (200 + 300) leaves 400 below. Content
    // shorter than the viewport gives a negative value.
    m_shadowView->setBottomMargin(documentHeight - (visibleY + float(viewport()->height())));
    m_shadowView->update();
}

void YRShadowScrollView::placeShadow()
{
    // Over the document's own viewport, its scroll bar left clear.
    const QWidget* over = m_scrollingDocument ? m_scrollingDocument->viewport() : nullptr;
    m_shadowView->setGeometry(over ? QRect(over->mapTo(this, QPoint(0, 0)), over->size()) : rect());
    m_shadowView->raise();
}

void YRShadowScrollView::resizeEvent(QResizeEvent* event)
{
    // The base class goes first, because the calls after it read the updated geometry.
    QScrollArea::resizeEvent(event);
    placeShadow();
    boundsDidChange();
}

bool YRShadowScrollView::eventFilter(QObject* watched, QEvent* event)
{
    // Moves count too, since the document's viewport can shift without changing size.
    const bool moved = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    if (watched == viewport() && event->type() == QEvent::Resize)
        boundsDidChange();
    if (m_scrollingDocument && moved && (watched == m_scrollingDocument || watched == m_scrollingDocument->viewport()))
        placeShadow();
    return QScrollArea::eventFilter(watched, event);
}
