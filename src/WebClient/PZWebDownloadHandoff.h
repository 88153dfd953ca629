#pragma once
// Where the web windows hand the attachments a page serves: the transfer
// manager's download once the application sets it. Without a handler the
// attachment is logged and dropped.
#include <QString>
#include <QUrl>

#include <functional>

class PZWebDownloadHandoff {
public:
    using Handler = std::function<void(const QUrl& url, const QString& suggestedFileName)>;

    static void setHandler(Handler handler);
    static bool hasHandler();
    static void downloadFileWithURLRequest(const QUrl& url, const QString& suggestedFileName);
};
