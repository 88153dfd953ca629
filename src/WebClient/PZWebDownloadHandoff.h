#pragma once
// Where the web windows hand the attachments a page serves: the engine's own
// download, as a task for the transfer manager once the application sets the
// handler. Without a handler the attachment is logged and dropped.
#include <functional>

class PZDownloadTask;

class PZWebDownloadHandoff {
public:
    // The handler takes the task over.
    using Handler = std::function<void(PZDownloadTask* task)>;

    static void setHandler(Handler handler);
    static bool hasHandler();
    // True when a handler took the task; else the task is deleted.
    static bool handOver(PZDownloadTask* task);
};
