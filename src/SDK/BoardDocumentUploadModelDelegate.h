/*
 * Receives the progress and outcome of uploads, in one group of callbacks for pages and one for
 * files. Each callback has a body without effect, so an implementation overrides just the ones it
 * needs.
 */
#pragma once
#include "SDK/CBoardPage.h"

#include <QString>

class BoardDocumentUploadModelDelegate {
public:
    virtual ~BoardDocumentUploadModelDelegate() = default;
    // Pages (createBoardPageImage / createBoardPageVideo); -1 for an unknown count.
    virtual void onResourceUploadProgress(const CBoardPagePtr& page, qint32 completedBytes, qint32 totalBytes)
    {
        Q_UNUSED(page);
        Q_UNUSED(completedBytes);
        Q_UNUSED(totalBytes);
    }
    // The page is the object that earlier progress calls carried, now updated from the service's
    // answer.
    virtual void onResourceUploaded(const CBoardPagePtr& page) { Q_UNUSED(page); }
    virtual void onResourceUploadFailed(const CBoardPagePtr& page, qint32 code, const QString& message)
    {
        Q_UNUSED(page);
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
    // Files (uploadDocument), each with the tag it was given.
    virtual void onUploadDocumentRequestProgressWithCompletedBytes(qint32 completedBytes, qint32 totalBytes, const QString& tag)
    {
        Q_UNUSED(completedBytes);
        Q_UNUSED(totalBytes);
        Q_UNUSED(tag);
    }
    virtual void onUploadDocumentRequestSuccessWithTag(const QString& tag) { Q_UNUSED(tag); }
    // The tag comes last, after code and message, whereas the page callback has its page first.
    virtual void onUploadDocumentRequestFailed(qint32 code, const QString& message, const QString& tag)
    {
        Q_UNUSED(code);
        Q_UNUSED(message);
        Q_UNUSED(tag);
    }
};
