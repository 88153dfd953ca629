/*
 * Delays a callback until a hidden widget's first Show event, using an event filter that is a
 * child of that widget and so dies with it.
 */
#include "Popup/PZFillOnShow.h"

#include <QEvent>
#include <QWidget>

void PZFillOnShow::fillWhenShown(QWidget* view, std::function<void()> fill)
{
    if (view->isVisible()) {
        fill();
        return;
    }
    new PZFillOnShow(view, std::move(fill));
}

PZFillOnShow::PZFillOnShow(QWidget* view, std::function<void()> fill)
    : QObject(view)
    , m_fill(std::move(fill))
{
    view->installEventFilter(this);
}

bool PZFillOnShow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched == parent()) {
        // Unhooked and emptied before the call, so a Show raised by the fill cannot run it twice.
        watched->removeEventFilter(this);
        const std::function<void()> fill = std::move(m_fill);
        m_fill = nullptr;
        deleteLater();
        if (fill)
            fill();
    }
    return false;
}
