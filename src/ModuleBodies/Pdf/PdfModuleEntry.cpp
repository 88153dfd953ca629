// The PDF module's entry, looked up by PZPdfModule.
#include "ModuleEntries/PdfEntries.h"
#include "Modules/PZPdfModule.h"

#include <QPdfDocument>

extern "C" {
// Opens the document anew for every call and reports each outcome through `out->result`. `sizeFor`
// runs during the call, once the page's size is known, and not at all when an earlier check fails.
void ravelo_pdf_render_page(const QString& path, int page, const std::function<QSize(const QSizeF& points)>& sizeFor,
                            PZPdfModule::Page* out)
{
    using Result = PZPdfModule::Result;
    QPdfDocument document;
    const QPdfDocument::Error error = document.load(path);
    if (error == QPdfDocument::Error::IncorrectPassword) {
        out->result = Result::Locked;
        return;
    }
    if (error != QPdfDocument::Error::None || document.status() != QPdfDocument::Status::Ready) {
        out->result = Result::Unreadable;
        return;
    }
    // Filled before the range check, so a caller that gets NoSuchPage still learns how many pages
    // there are.
    out->pageCount = document.pageCount();
    if (page < 1 || page > out->pageCount) {
        out->result = Result::NoSuchPage;
        return;
    }
    // Callers count pages from 1 and QPdfDocument from 0: page 1 is index 0.
    out->points = document.pagePointSize(page - 1);
    const QSize size = sizeFor(out->points);
    if (size.isEmpty()) {
        out->result = Result::Empty;
        return;
    }
    out->image = document.render(page - 1, size);
    document.close();
    out->result = Result::Rendered;
}
}
