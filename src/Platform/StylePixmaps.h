#pragma once
// Qt's styles load a few pictures of their own, such as the clear button of a
// line edit, with QPixmap::load and no format: that has every image plug-in
// look at the file, and so loads them all. preloadStylePixmaps() decodes them
// as the PNGs they are and puts them where QPixmap::load looks first, its
// cache, under the key it makes. Where the key were ever made otherwise, Qt
// loads them itself as before.
#include <QString>

void preloadStylePixmaps();

// The key QPixmap::load keeps a file's pixmap under in QPixmapCache.
QString pixmapLoadCacheKey(const QString& path);
