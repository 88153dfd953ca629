#pragma once
// Uploads that did not finish. Each upload keeps a note beside its work
// folder ("upload-<id>" and "upload-<id>.json" in the session's temporary
// folder) until it ends by success or by the user's Cancel. At the next start
// whatever an earlier run left there is removed, and the notes say what the
// user is told.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class PZUnfinishedUploads {
public:
    enum class Kind { Files,
                      Clip,
                      Recording };
    // One file on its way into one binder, as the service would hold it.
    struct Part {
        QString boardId;
        QString name;
        qint64 size = 0;
    };
    struct Upload {
        Kind kind = Kind::Files;
        QStringList names;     // the chosen files or the recording, as the user knows them
        QStringList binders;   // the target binders' names
        QList<Part> parts;     // once the requests are made: every file to every binder
        qint64 startedMs = 0;  // when the upload began (this machine's clock)
        QString keptAs;        // a recording's movie, where this start kept it; not in the note
    };

    // Writes the note of the upload working in `workFolder` (readable by the user only).
    static bool write(const QString& workFolder, const Upload& upload);
    // The upload ended: its note goes.
    static void remove(const QString& workFolder);
    // Removes every work folder and note in `tempFolder` (links are removed,
    // never followed) and returns what the notes said.
    static QList<Upload> takeLeftovers(const QString& tempFolder);
    // A recording's movie is kept at the same start under another name
    // (`kept`: new paths by the names the notes know): each recording upload
    // learns where its movie now is, so that it is told of once, with the
    // upload. The kept paths no upload claims.
    static QStringList noteKeptMovies(QList<Upload>& uploads, const QMap<QString, QString>& kept);
    // The movies of `uploads` that are not among `left`: told of as any kept movie.
    static QStringList keptMoviesNotIn(const QList<Upload>& uploads, const QList<Upload>& left);
    // What the user is told of them; empty for none.
    static QString noticeText(const QList<Upload>& uploads);

    static QString notePath(const QString& workFolder);
};
