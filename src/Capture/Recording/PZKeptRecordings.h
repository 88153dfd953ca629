#pragma once
// Where a recording the user did not get to save ends up: the user's videos
// folder, under a dated name ("recording yyyy-MM-dd HH.mm.ss.mov", numbered
// when taken). At a start, what an earlier run left of its recordings in the
// private folder goes: a movie that still plays is kept so, the rest is removed.
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

class PZKeptRecordings {
public:
    // The desktop's videos folder (XDG_VIDEOS_DIR), else "Videos" in the home.
    static QString videosFolder();
    // Moves `movie` into the videos folder; the new path, empty when it could not be moved.
    static QString keep(const QString& movie, const QDateTime& when = QDateTime::currentDateTime());
    // Whether `movie` opens and plays.
    static bool plays(const QString& movie);
    // Keeps the playable movies of the recorder's naming ("<GUID>.mov") in
    // `folder`, removes the rest with their pictures ("<GUID>.jpg", "<GUID>.png");
    // the new paths of the kept ones by their names there.
    static QMap<QString, QString> takeLeftovers(const QString& folder);
    // The movie of a recording (by its name) and what was made of it beside it.
    static void removeWithPictures(const QString& movie);
    // "Your recording was saved as …" for the kept paths; empty for none.
    static QString noticeText(const QStringList& kept);
};
