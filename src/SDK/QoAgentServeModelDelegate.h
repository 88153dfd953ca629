/*
 * Gives every callback an empty default body, so an app overrides just the ones it needs. A device
 * request whose callback is not overridden gets no answer from the app, and the transport's
 * timeout then answers it with an error.
 */
#pragma once
// What the agent's server model reports: the outcomes of its own requests and
// the requests of the user's devices, each answered through the model.
#include "SDK/QoAgentRequest.h"

#include <QString>

class QoAgentServeModelDelegate {
public:
    virtual ~QoAgentServeModelDelegate() = default;

    // Comes only when the service created the agent; starting a known one gives just
    // onStartAgentSuccess.
    virtual void onRegisterSuccess() {}
    virtual void onRegisterFailed(qint32 code, const QString& message)
    {
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
    virtual void onStartAgentSuccess() {}
    virtual void onStartAgentFailed(qint32 code, const QString& message)
    {
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
    virtual void onStopAgentSuccess() {}
    virtual void onStopAgentFailed(qint32 code, const QString& message)
    {
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
    // Shared by setPasscode and setAgentName; nothing in the call tells which one succeeded.
    virtual void onUpdateSuccess() {}
    virtual void onUpdateFailed(qint32 code, const QString& message)
    {
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
    virtual void onUnregisterSuccess() {}
    virtual void onUnregisterFailed(qint32 code, const QString& message)
    {
        Q_UNUSED(code);
        Q_UNUSED(message);
    }

    // The pointer may be kept and answered later, as long as that is before the request's time
    // limit.
    virtual void onListFolderRequest(const QoAgentRequestPtr& request) { Q_UNUSED(request); }
    virtual void onPreviewFileRequest(const QoAgentRequestPtr& request) { Q_UNUSED(request); }
    virtual void onUploadResourceRequest(const QoAgentRequestPtr& request) { Q_UNUSED(request); }
    virtual void onQueryUploadProgressRequest(const QoAgentRequestPtr& request) { Q_UNUSED(request); }
    virtual void onDownloadFileRequest(const QoAgentRequestPtr& request) { Q_UNUSED(request); }
    virtual void onFileResponseCompleted(const QoAgentRequestPtr& request) { Q_UNUSED(request); }
    // The code is the HTTP status, 500 for a file that could not be opened, or -1 when no HTTP
    // response came.
    virtual void onFileResponseFailed(const QoAgentRequestPtr& request, qint32 code, const QString& message)
    {
        Q_UNUSED(request);
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
};
