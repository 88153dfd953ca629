/*
 * Paints two gradient bands whose strength comes from the stored margins. The setters only store
 * values and paintEvent reads them afresh, so a change shows at the next repaint.
 */
#include "Helpers/Views/YRShadowView.h"

#include "Platform/Geometry.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

YRShadowView::YRShadowView(QWidget* parent)
    : QWidget(parent)
{
    // Clicks and wheel turns pass through to the widgets underneath, which this overlay would
    // otherwise block.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setUp();
}

void YRShadowView::setUp()
{
    m_shadowHeight = 15;
    m_fadeMargin = 10;
    m_shadowOpacity = 1;
}

float YRShadowView::bandAlpha(float opacity, float fadeMargin, float hidden)
{
    // With no fade margin the division below is undefined, so the band is simply on or off.
    if (fadeMargin <= 0)
        return hidden > 0 ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
    // With opacity 1 and margin 10, 4 hidden points give 0.4 and 25 give 1; a negative count is
    // clamped to 0.
    const float alpha = opacity / fadeMargin * std::min(hidden, fadeMargin);
    return std::clamp(alpha, 0.0f, 1.0f);
}

void YRShadowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor color = m_shadowBorderColor.isValid() ? m_shadowBorderColor : QColor(Qt::white);
    const auto band = [&](const QRectF& bottomLeftRect, bool strongAtTop, float alpha) {
        if (alpha <= 0)
            return;
        // The rectangles passed in count y from the bottom edge, hence the top band's y of
        // height() - m_shadowHeight.
        const QRectF r = Geometry::flipRect(bottomLeftRect, height());
        QColor strong = color;
        strong.setAlphaF(alpha);
        QColor clear = color;
        clear.setAlphaF(0);
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        gradient.setColorAt(0, strongAtTop ? strong : clear);
        gradient.setColorAt(1, strongAtTop ? clear : strong);
        painter.fillRect(r, gradient);
    };
    band(QRectF(0, height() - m_shadowHeight, width(), m_shadowHeight), true, topBandAlpha());
    band(QRectF(0, 0, width(), m_shadowHeight), false, bottomBandAlpha());
}
