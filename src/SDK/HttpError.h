#pragma once
// Why a download failed on the way (not an HTTP status): refused, name not
// found, TLS, a stalled transfer.
#include <QString>

struct HttpError {
    qint32 code = 0;  // a QNetworkReply::NetworkError value
    QString description;
    QString localizedFailureReason;
};
