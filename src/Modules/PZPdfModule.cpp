/*
 * Looks up the PDF module's render entry and lets it fill a Page for the caller.
 */
#include "Modules/PZPdfModule.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/ModuleLoader.h"

PZPdfModule::Page PZPdfModule::renderPage(const QString& path, int page,
                                          const std::function<QSize(const QSizeF& points)>& sizeFor)
{
    // Starts with the result NoModule, so the early return below already carries the right
    // outcome, with the reason in `error`.
    Page out;
    auto* render = RAVELO_MODULE_ENTRY(kPdfModule, ravelo_pdf_render_page, &out.error);
    if (!render) {
        PZ_LOG_ERROR("the PDF renderer cannot be loaded: %@", out.error);
        return out;
    }
    render(path, page, sizeFor, &out);
    return out;
}
