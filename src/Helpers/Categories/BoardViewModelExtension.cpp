/*
 * Loads a binder's cover from disk and falls back to a bundled picture.
 */
#include "Helpers/Categories/BoardViewModelExtension.h"

#include "Platform/Bundle.h"
#include "SDK/BoardViewModel.h"

namespace BoardViewModelExtension {

QImage getThumbnailImage(const BoardViewModel* model)
{
    if (!model)
        return {};
    const QString path = model->getBoardThumbnailPath();
    if (!path.isEmpty()) {
        QImage image(path);
        // A path may name a file that is absent or unreadable; the null image then leads to the
        // default.
        if (!image.isNull())
            return image;
    }
    return Bundle::image(QStringLiteral("ravelo_homedefaultthumbimage"));
}

}  // namespace BoardViewModelExtension
