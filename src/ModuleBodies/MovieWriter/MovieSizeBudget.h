#pragma once
// What a movie under a size limit may still take. The finished file is the
// bytes already in it, the packets held back for it and the trailer, whose
// index grows with every sample: a packet is let in only when all of that
// still fits, so finishing never takes the movie past the limit.
#include <QtGlobal>

class MovieSizeBudget {
public:
    // The trailer's own boxes and the tracks' descriptions, beside their set-up
    // data: some 800 bytes for a picture and a sound track.
    static constexpr qint64 kTrailerBytes = 2048;
    // One sample in each table of the index (size, time, key, order, chunk, offset), at the most.
    static constexpr qint64 kIndexBytesPerSample = 48;

    // `limit` 0: no limit. `setUpBytes`: the coders' set-up data the trailer repeats.
    explicit MovieSizeBudget(qint64 limit = 0, qint64 setUpBytes = 0);

    qint64 limit() const { return m_limit; }
    // The most the trailer takes for `samples` samples.
    qint64 trailerBound(qint64 samples) const;
    // Whether a packet of `bytes` fits a movie with `fileBytes` in its file and
    // `heldBytes` held back for it; counted when it does. Once one does not
    // fit, none does: the movie ends there.
    bool admit(qint64 bytes, qint64 fileBytes, qint64 heldBytes);
    bool isFull() const { return m_full; }
    // The samples let in so far.
    qint64 samples() const { return m_samples; }

private:
    qint64 m_limit = 0;
    qint64 m_setUpBytes = 0;
    qint64 m_samples = 0;
    bool m_full = false;
};
