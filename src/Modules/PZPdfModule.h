#pragma once
// PDF pages as pictures, through the PDF module: loaded on the first page
// asked for, so a start never maps the PDF renderer. Safe from any thread.
#include "ModuleEntries/PdfEntries.h"

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>

class PZPdfModule {
public:
    using Result = PZPdfResult;
    using Page = PZPdfPage;
    // Page `page` (from 1) of the file, drawn at the size `sizeFor` gives for
    // the page's size in points; an empty size draws nothing (Result::Empty).
    static Page renderPage(const QString& path, int page, const std::function<QSize(const QSizeF& points)>& sizeFor);
};
