#pragma once
// PDF pages as pictures, through the PDF module: loaded on the first page
// asked for, so a start never maps the PDF renderer. Safe from any thread.
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>

class PZPdfModule {
public:
    enum class Result { Rendered,
                        Locked,
                        Unreadable,
                        NoSuchPage,
                        Empty,
                        NoModule };
    struct Page {
        Result result = Result::NoModule;
        int pageCount = 0;
        QSizeF points;
        QImage image;
        // Why the module could not be loaded.
        QString error;
    };
    // Page `page` (from 1) of the file, drawn at the size `sizeFor` gives for
    // the page's size in points; an empty size draws nothing (Result::Empty).
    static Page renderPage(const QString& path, int page, const std::function<QSize(const QSizeF& points)>& sizeFor);

    using RenderEntry = void(const QString& path, int page, const std::function<QSize(const QSizeF& points)>& sizeFor,
                             Page* out);
    static constexpr char kModule[] = "ravelo-pdf";
};
