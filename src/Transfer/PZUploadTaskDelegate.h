#pragma once
#include <QString>
#include <QStringList>

class PZUploadTask;

class PZUploadTaskDelegate {
public:
    virtual ~PZUploadTaskDelegate() = default;
    virtual void uploadTaskSuccess(PZUploadTask* task) = 0;
    virtual void uploadTaskFialed(PZUploadTask* task, const QString& message) = 0;
    virtual void uploadTaskCancle(PZUploadTask* task) = 0;
    // Links of chosen folders that point outside them, left out of their
    // archives (each by its path from the chosen folder's name on).
    virtual void uploadTaskLeftOutLinks(PZUploadTask*, const QStringList&) {}
};
