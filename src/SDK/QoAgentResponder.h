#pragma once
// What carries a device request's answer back to the device. The agent
// transport implements it; QoAgentRequest calls it at most once per request.
#include <QString>

class QoAgentRequest;

class QoAgentResponder {
public:
    virtual ~QoAgentResponder();

    virtual void sendListing(const QoAgentRequest& request) = 0;
    virtual void sendError(const QoAgentRequest& request, qint32 code, const QString& message) = 0;
    // `mimeType` is what the bytes are; empty: taken from the file's name.
    virtual void sendFile(const QoAgentRequest& request, const QString& filePath, const QString& mimeType) = 0;
    virtual void sendUploadProgress(const QoAgentRequest& request) = 0;
};
