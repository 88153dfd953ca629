/*
 * Receives a download task's outcome: success, failure with a message, or cancel, each with the
 * task concerned.
 */
#pragma once
#include <QString>

class PZDownloadTask;

class PZDownloadTaskDelegate {
public:
    virtual ~PZDownloadTaskDelegate() = default;
    virtual void downloadTaskSuccess(PZDownloadTask* task) = 0;
    virtual void downloadTaskFialed(PZDownloadTask* task, const QString& message) = 0;
    virtual void downloadTaskCancel(PZDownloadTask* task) = 0;
};
