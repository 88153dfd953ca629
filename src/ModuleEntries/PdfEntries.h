#pragma once
// The PDF module's entry, looked up by PZPdfModule, and what it fills.
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>

enum class PZPdfResult { Rendered,
                         Locked,
                         Unreadable,
                         NoSuchPage,
                         Empty,
                         NoModule };

struct PZPdfPage {
    PZPdfResult result = PZPdfResult::NoModule;
    int pageCount = 0;
    QSizeF points;
    QImage image;
    // Why the module could not be loaded.
    QString error;
};

inline constexpr char kPdfModule[] = "ravelo-pdf";

extern "C" {
void ravelo_pdf_render_page(const QString& path, int page, const std::function<QSize(const QSizeF& points)>& sizeFor,
                            PZPdfPage* out);
}
