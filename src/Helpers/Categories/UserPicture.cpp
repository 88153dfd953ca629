/*
 * Loads a picture from a local file URL, falling back to the default avatar when the URL is
 * unsuitable or the file unreadable.
 */
#include "Helpers/Categories/UserPicture.h"

#include "Platform/Bundle.h"

namespace UserPicture {

QImage imageForPictureUrl(const QUrl& url)
{
    if (url.isValid() && url.isLocalFile()) {
        QImage image(url.toLocalFile());
        if (!image.isNull())
            return image;
    }
    return Bundle::image(QStringLiteral("user_default_avatar"));
}

}  // namespace UserPicture
