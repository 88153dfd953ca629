/*
 * Centres a countdown on a view, starts it in the mode asked for and takes it away again. No
 * pointer to the countdown is kept: the view's direct children are searched each time, so the
 * widget tree is the only record of what is showing. One shared object without state of its own is
 * the delegate of every countdown placed here.
 */
#include "Helpers/Views/CircleDownCounter.h"

#include "Helpers/Views/CircleCounterView.h"

#include <QWidget>

namespace {

QFont tenthsFont()
{
    QFont font(QStringLiteral("Courier"));
    font.setBold(true);
    font.setPixelSize(15);
    return font;
}

// deleteLater() deletes only once control is back in the event loop, so a view that is still
// inside its own call to the delegate survives it. Cutting the parent link at once keeps
// circleViewInView() from finding the dying view in the meantime.
void removeView(CircleCounterView* view)
{
    view->stop();
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}

}  // namespace

CircleDownCounter* CircleDownCounter::circleDownCounter()
{
    static CircleDownCounter shared;
    return &shared;
}

CircleCounterView* CircleDownCounter::showCircleDownWithSeconds(float seconds, QWidget* view, const QSizeF& size,
                                                                int type)
{
    if (!view)
        return nullptr;
    removeCircleViewFromView(view);
    auto* counter = new CircleCounterView(frameOfCircleViewOfSize(size, view), view);
    counter->setDelegate(circleDownCounter());
    counter->show();
    switch (type) {
    case 0:
        counter->startWithSeconds(seconds);
        break;
    case 1:
        counter->setNumberFont(tenthsFont());
        counter->startWithSeconds(seconds, 0.1f, QStringLiteral("%.1f"));
        break;
    case 2:
        counter->setCircleIncre(true);
        counter->startWithSeconds(seconds);
        break;
    case 3:
        counter->setCircleIncre(true);
        counter->setNumberFont(tenthsFont());
        counter->startWithSeconds(seconds, 0.1f, QStringLiteral("%.1f"));
        break;
    default:
        break;
    }
    return counter;
}

void CircleDownCounter::removeCircleViewFromView(QWidget* view)
{
    if (CircleCounterView* counter = circleViewInView(view))
        removeView(counter);
}

CircleCounterView* CircleDownCounter::circleViewInView(QWidget* view)
{
    if (!view)
        return nullptr;
    return view->findChild<CircleCounterView*>(QString(), Qt::FindDirectChildrenOnly);
}

// The same inset is taken off opposite sides. A 44 x 44 size in a 200 x 100 view gives dx = 78 and
// dy = 28, so the frame is 44 x 44 at (78, 28). A size larger than the view gives negative insets
// and a frame that overhangs it evenly.
QRect CircleDownCounter::frameOfCircleViewOfSize(const QSizeF& size, QWidget* view)
{
    const QRectF bounds = view ? QRectF(view->rect()) : QRectF();
    const qreal dx = (bounds.width() - size.width()) / 2;
    const qreal dy = (bounds.height() - size.height()) / 2;
    return bounds.adjusted(dx, dy, -dx, -dy).toRect();
}

void CircleDownCounter::counterDownFinished(CircleCounterView* view)
{
    // A view without a parent has already been removed, so a late notice from it is ignored.
    if (view && view->parentWidget())
        removeView(view);
}
