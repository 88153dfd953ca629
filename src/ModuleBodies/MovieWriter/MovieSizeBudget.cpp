/*
 * Counts the samples let in and refuses the first packet that would push file, held bytes and
 * trailer past the limit, then all later ones.
 */
#include "ModuleBodies/MovieWriter/MovieSizeBudget.h"

MovieSizeBudget::MovieSizeBudget(qint64 limit, qint64 setUpBytes)
    : m_limit(limit > 0 ? limit : 0)
    , m_setUpBytes(setUpBytes > 0 ? setUpBytes : 0)
{
}

qint64 MovieSizeBudget::trailerBound(qint64 samples) const
{
    return kTrailerBytes + m_setUpBytes + samples * kIndexBytesPerSample;
}

bool MovieSizeBudget::admit(qint64 bytes, qint64 fileBytes, qint64 heldBytes)
{
    if (m_full)
        return false;
    // The bound already includes this packet's own index entry.
    if (m_limit > 0 && fileBytes + heldBytes + bytes + trailerBound(m_samples + 1) > m_limit) {
        m_full = true;
        return false;
    }
    ++m_samples;
    return true;
}
