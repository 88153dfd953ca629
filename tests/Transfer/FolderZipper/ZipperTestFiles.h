#pragma once
// The file contents the zipper tests write: known bytes, reproducible from a
// seed, as words that compress or as noise that does not.
#include <QByteArray>
#include <QRandomGenerator>

namespace ZipperTestFiles {
constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * kKiB;

inline QByteArray textBytes(qint64 size, quint32 seed)
{
    QRandomGenerator gen(seed);
    static const char* words[] = {"binder ", "upload ", "page ", "comment ", "meet ", "clip ", "folder ", "\n"};
    QByteArray out;
    out.reserve(size + 16);
    while (out.size() < size)
        out.append(words[gen.bounded(8)]);
    out.resize(size);
    return out;
}

inline QByteArray randomBytes(qint64 size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        out[i] = char(gen.bounded(256));
    return out;
}
}  // namespace ZipperTestFiles
