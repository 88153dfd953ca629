#pragma once
// A member's or contact's picture: only a local file is used, never a remote one.
#include <QImage>
#include <QUrl>

namespace UserPicture {

// The image of a file URL, else "user_default_avatar".
QImage imageForPictureUrl(const QUrl& url);

}  // namespace UserPicture
