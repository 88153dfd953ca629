#pragma once
// Room on the movie's disk, held ahead of what is written: the next packets
// and the trailer always find their blocks, so a disk that fills at once
// (another program takes the rest) ends the movie where it is, whole, instead
// of cutting off its index. The blocks past the file's end go at the close.
// Where the file system holds no blocks ahead, nothing is held.
#include <QString>

class MovieFileReserve {
public:
    MovieFileReserve() = default;
    ~MovieFileReserve();
    MovieFileReserve(const MovieFileReserve&) = delete;
    MovieFileReserve& operator=(const MovieFileReserve&) = delete;

    // The movie's file, written elsewhere.
    void open(const QString& path);
    // Whether blocks are held up to `end`, taking more when they are not;
    // false once the disk has no more for it.
    bool hold(qint64 end);
    bool isDiskFull() const { return m_full; }
    // Gives back the blocks past the file's end and lets go of the file.
    void close();

private:
    int m_fd = -1;
    qint64 m_held = 0;
    bool m_full = false;
};
