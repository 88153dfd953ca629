#pragma once
// Where a recording the user did not get to save ends up: the user's videos
// folder, under a dated name ("recording yyyy-MM-dd HH.mm.ss.mov", numbered
// when taken). At a start, what an earlier run left of its recordings in the
// private folder goes: a movie that still plays is kept so, the rest is removed.
// A movie goes from where it is only once it is whole in the videos folder.
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

class PZKeptRecordings {
public:
    // The desktop's videos folder (XDG_VIDEOS_DIR), else "Videos" in the home.
    static QString videosFolder();
    // Moves `movie` into the videos folder (across file systems a copy, synced
    // and checked, before the original goes); the new path, empty when it
    // could not be moved and stays where it was.
    static QString keep(const QString& movie, const QDateTime& when = QDateTime::currentDateTime());
    // Whether `movie` opens and plays.
    static bool plays(const QString& movie);
    // Keeps the playable movies of the recorder's naming ("<GUID>.mov") in
    // `folder`, removes the rest with their pictures ("<GUID>.jpg", "<GUID>.png");
    // the new paths of the kept ones by their names there. A playable movie
    // that could not be moved stays, its path added to `stayed`.
    static QMap<QString, QString> takeLeftovers(const QString& folder, QStringList* stayed = nullptr);
    // The movie of a recording (by its name) and what was made of it beside it.
    static void removeWithPictures(const QString& movie);
    // Only the pictures made of it.
    static void removePictures(const QString& movie);
    // "Your recording was saved as …" for the kept paths, and for a path
    // outside the videos folder that it could not be moved there; empty for none.
    static QString noticeText(const QStringList& kept);
};
