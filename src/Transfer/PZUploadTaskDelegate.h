#pragma once
#include <QString>

class PZUploadTask;

class PZUploadTaskDelegate {
public:
    virtual ~PZUploadTaskDelegate() = default;
    virtual void uploadTaskSuccess(PZUploadTask* task) = 0;
    virtual void uploadTaskFialed(PZUploadTask* task, const QString& message) = 0;
    virtual void uploadTaskCancle(PZUploadTask* task) = 0;
};
