// Any bytes as a push message: the builder and the log form must take them
// without reading past an argument list or stopping the process.
#include "App/PZPushMessage.h"
#include "App/PZPushNotificationBuilder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)PZPushMessage::logDescription(QString::fromUtf8(bytes));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return 0;
    const QJsonObject payload = document.object();
    (void)PZPushMessage::logDescription(payload);
    const auto content = PZPushNotificationBuilder::build(payload);
    if (content) {
        // What the handlers would be given.
        (void)content->informativeText.size();
        (void)content->alertMessage.size();
        (void)content->todoSequence.size();
    }
    return 0;
}
