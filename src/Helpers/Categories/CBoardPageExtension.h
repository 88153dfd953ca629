#pragma once
// Picture, size and kind of a binder page.
#include "SDK/CBoardPage.h"

#include <QImage>
#include <QSizeF>

namespace CBoardPageExtension {

// The thumbnail file's image; null when there is none.
QImage getImage(const CBoardPagePtr& page);
// Points; rotated drawable pages swap their sides, most kinds are at least 280 a side.
QSizeF getPageSize(const CBoardPagePtr& page);
bool isPlayable(const CBoardPagePtr& page);
bool isDrawnable(const CBoardPagePtr& page);
bool isRotatable(const CBoardPagePtr& page);
// The file the page is shown from has arrived.
bool isReady(const CBoardPagePtr& page);

}  // namespace CBoardPageExtension
