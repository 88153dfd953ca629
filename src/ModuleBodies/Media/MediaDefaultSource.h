#pragma once
// The microphone a user expects: the sound server's default source, asked of
// the server itself (Qt's own default is merely the first input it lists).
// Only a source the server has now: Qt's list may still hold one just removed,
// and opening that never returns.
#include <QAudioDevice>
#include <QByteArray>
#include <QList>

class MediaDefaultSource {
public:
    struct ServerSources {
        bool answered = false;
        QByteArray defaultSource;
        QList<QByteArray> names;
    };
    // The server's default source and every source it has; not answered when
    // no server answers within `timeoutMs`.
    static ServerSources askServer(int timeoutMs);
    // The input named as the server's default, else `fallback`, of those the server has;
    // none when the server did not answer.
    static QAudioDevice choose(const QList<QAudioDevice>& inputs, const ServerSources& server,
                               const QAudioDevice& fallback);
    // Both, on the inputs Qt lists now.
    static QAudioDevice device();
};
