#pragma once
// Pictures of the screen. Rectangles are global Qt coordinates (origin at the
// top left of the first screen) unless said otherwise.
#include <QImage>
#include <QList>
#include <QRect>

namespace ImageScreenshot {

// The rect composed of the on-screen windows, one pixel per point, leaving out
// this application's windows whose numbers are listed. Null for a null rect.
QImage imageRectangleScreen(const QRect& rect, const QList<quint32>& exceptWinodws);
// Everything on all screens; its device pixel ratio is the main screen's.
QImage imageFullScreen();
// The main screen, sized as its frame.
QImage imageMainFullScreen();
// Part of the main screen given with the origin at its bottom left.
QImage imageMainScreenForRect(const QRect& bottomLeftRect);

}  // namespace ImageScreenshot
