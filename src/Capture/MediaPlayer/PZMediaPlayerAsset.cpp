/*
 * Checks a movie file first as a plain readable file and then through PZMovieModule::probe, and
 * turns the outcome into an Info.
 */
#include "Capture/MediaPlayer/PZMediaPlayerAsset.h"

#include "Modules/PZMovieModule.h"

#include <QFile>
#include <QFileInfo>

PZMediaPlayerAsset::Info PZMediaPlayerAsset::load(const QString& path)
{
    Info info;
    const QFileInfo file(path);
    if (!file.isFile()) {
        info.failed = true;
        info.error = QStringLiteral("The file does not exist.");
        return info;
    }
    // Opened only to learn whether reading is allowed and, if not, the system's reason.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        info.failed = true;
        info.error = probe.errorString();
        return info;
    }
    probe.close();

    // A file that holds no movie the decoders understand is read fine and is simply not playable.
    QString error;
    const std::optional<PZMovieModule::Probe> read = PZMovieModule::probe(path, &error);
    // No result is a failure with the module's text; a result with `opened` false returns the
    // defaults below, neither failed nor playable.
    if (!read) {
        info.failed = true;
        info.error = error;
        return info;
    }
    if (!read->opened)
        return info;
    info.playable = read->playable;
    info.hasProtectedContent = read->hasProtectedContent;
    info.hasVideoTrack = read->hasVideoTrack;
    info.hasAudioTrack = read->hasAudioTrack;
    info.duration = read->duration;
    return info;
}
