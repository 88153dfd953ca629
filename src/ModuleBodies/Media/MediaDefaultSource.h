#pragma once
// The microphone a user expects: the sound server's default source, asked of
// the server itself (Qt's own default is merely the first input it lists);
// Qt's default where no server answers.
#include <QAudioDevice>
#include <QByteArray>
#include <QList>

class MediaDefaultSource {
public:
    // The server's default source by name; empty when no server answers within `timeoutMs`.
    static QByteArray askServer(int timeoutMs);
    // The input named `serverDefault`, else `fallback`.
    static QAudioDevice choose(const QList<QAudioDevice>& inputs, const QByteArray& serverDefault,
                               const QAudioDevice& fallback);
    // Both, on the inputs Qt lists now.
    static QAudioDevice device();
};
