#pragma once
// One upload of a task's material into one binder. The task fills and moves
// the records; they have no behaviour of their own.
#include "SDK/CUserBoard.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

class PZUploadRequest {
public:
    virtual ~PZUploadRequest() = default;
    CUserBoardPtr board;
};

class PZUploadImageRequest : public PZUploadRequest {
public:
    QString imageFilePath;
    QSizeF imageSize;
    QString thumbnailFilePath;
    QString comment;
    QString pageName;
};

class PZUploadMoviceRequest : public PZUploadRequest {
public:
    QString comment;
    QString moviceFilePath;
    QSizeF imageSize;
    QString thumbnailFilePath;
    quint64 medialength = 0;
    QString pageName;
};

class PZUploadFilesRequest : public PZUploadRequest {
public:
    // Shared by every files request of one task.
    std::shared_ptr<const QStringList> fileArray;
    qint64 runningFileCount = 0;
    // A fresh prefix for every start of this request: the SDK's answers carry
    // it back, so an answer of an earlier start or of another binder's request
    // is never counted here.
    QString tagPrefix;
    QStringList outstandingTags;
};

using PZUploadRequestPtr = std::shared_ptr<PZUploadRequest>;
