#pragma once
// What went wrong in a recording, for the recorder to show or log.
#include <QString>

struct PZCaptureError {
    enum Code { NoWriter = 1,
                NoMicrophone,
                NoVideoInput,
                MicrophoneFailed,
                WriterFailed,
                StartWriteFailed };
    int code = 0;
    QString message;
};
