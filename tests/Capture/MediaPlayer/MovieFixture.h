#pragma once
// Movie files for the player tests, made by ffmpeg in a temporary folder:
// a recording as the recorder writes it (H.264 picture and AAC sound in a
// QuickTime movie), a sound-only file, a protected copy, a truncated copy and
// a text file named like a movie.
#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class MovieFixture {
public:
    static constexpr int kLoadTimeout = 30000;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    bool make()
    {
        if (!m_dir.isValid())
            return false;
        if (!ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-f", "lavfi", "-i", "sine=frequency=440", "-t", "2",
                     "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", path("movie.mov")}))
            return false;
        if (!ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440", "-t", "2", "-c:a", "aac", path("sound.m4a")}))
            return false;
        if (!ffmpeg({"-i", path("movie.mov"), "-c", "copy", "-encryption_scheme", "cenc-aes-ctr", "-encryption_key",
                     "76a6c65c5ea762046bd749a2e632ccbb", "-encryption_kid", "a7e61c373e219033c21091fa607bf3b8", path("protected.mp4")}))
            return false;

        // The movie's index is written last, so the first half holds no playable movie.
        QFile movie(path("movie.mov"));
        if (!movie.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = movie.readAll();
        if (!write("truncated.mov", bytes.left(bytes.size() / 2)))
            return false;
        return write("notes.mp4", "These are meeting notes, not a movie.\n");
    }

private:
    bool write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    static bool ffmpeg(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error")} + arguments);
        if (!process.waitForFinished(120000)) {
            qWarning() << "ffmpeg did not finish" << process.errorString();
            return false;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            qWarning() << process.readAllStandardError();
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
};
