/*
 * Receives the progress and the outcome of an HttpConnection. The methods have empty bodies, so a
 * delegate overrides just those it needs.
 */
#pragma once
#include "SDK/HttpError.h"

#include <QByteArray>
#include <QString>

class HttpConnection;

class HttpConnectionDelegate {
public:
    virtual ~HttpConnectionDelegate() = default;
    // Counts stop at the largest qint32; totalBytes is -1 while the size is unknown.
    virtual void onProgress(HttpConnection* connection, const QString& tag, qint32 completedBytes, qint32 totalBytes)
    {
        Q_UNUSED(connection);
        Q_UNUSED(tag);
        Q_UNUSED(completedBytes);
        Q_UNUSED(totalBytes);
    }
    // Ends a download into a file. Error statuses such as 404 arrive here too, with the answer's
    // body saved at the path, so check statusCode before using the file.
    virtual void onReadyWithTagWithStatusCode(HttpConnection* connection, const QString& tag, qint32 statusCode)
    {
        Q_UNUSED(connection);
        Q_UNUSED(tag);
        Q_UNUSED(statusCode);
    }
    // Only downloads into memory (downloadData) end here.
    virtual void onReadyWithTagWithStatusCodeWithMimeTypeWithResponseBody(HttpConnection* connection, const QString& tag,
                                                                          qint32 statusCode, const QString& mimeType,
                                                                          const QByteArray& body)
    {
        Q_UNUSED(connection);
        Q_UNUSED(tag);
        Q_UNUSED(statusCode);
        Q_UNUSED(mimeType);
        Q_UNUSED(body);
    }
    // No usable result exists: a partly written file has been discarded by then.
    virtual void onError(HttpConnection* connection, const QString& tag, const HttpError& error)
    {
        Q_UNUSED(connection);
        Q_UNUSED(tag);
        Q_UNUSED(error);
    }
};
