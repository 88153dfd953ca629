/*
 * Sets up a frameless tool window that opens without activation and paints its own rounded, nearly
 * opaque panel.
 */
#include "Search/PZGlobalSearchResultBannerWindow.h"

#include "Helpers/Utilities/PZLogTrace.h"

#include <QPainter>
#include <QPainterPath>

PZGlobalSearchResultBannerWindow::PZGlobalSearchResultBannerWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without this the corners outside the rounded path would not show what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

PZGlobalSearchResultBannerWindow::~PZGlobalSearchResultBannerWindow()
{
    PZ_LOG_ENTRY();
}

void PZGlobalSearchResultBannerWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline on whole pixels, keeping it sharp and
    // unclipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.fillPath(path, QColor::fromRgbF(1, 1, 1, 0.95));
    painter.setPen(QColor(0, 0, 0, 40));
    painter.drawPath(path);
}
