// Any bytes as a push message: the builder and the log form must take them
// without reading past an argument list or stopping the process, and the
// texts they give must fit a notification.
#include "Push/PZPushMessage.h"
#include "Push/PZPushNotificationBuilder.h"
#include "Push/PZPushTextFit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdlib>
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
        (void)content->todoSequence.size();
        for (const QString& text : {content->informativeText, content->alertMessage}) {
            if (text.size() > PZPushTextFit::kMaxTextLength || text.contains(QChar(0)))
                abort();
        }
        for (const QString& argument : content->arguments) {
            if (argument.size() > PZPushTextFit::kMaxArgumentLength || argument.contains(QChar(0)))
                abort();
        }
    }
    return 0;
}
