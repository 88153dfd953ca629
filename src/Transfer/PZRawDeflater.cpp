/*
 * Runs each piece through the same zlib stream after a reset, into an output buffer kept between
 * calls. Both are shared, so one object can serve only one call at a time.
 */
#include "Transfer/PZRawDeflater.h"

#include <limits>

PZRawDeflater::PZRawDeflater(int level)
{
    // Negative window bits give raw deflate, without zlib's header and checksum.
    m_valid = deflateInit2(&m_stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

PZRawDeflater::~PZRawDeflater()
{
    if (m_valid)
        deflateEnd(&m_stream);
}

QByteArray PZRawDeflater::deflate(QByteArrayView before, QByteArrayView piece, bool last)
{
    if (!m_valid || deflateReset(&m_stream) != Z_OK)
        return {};
    if (!before.isEmpty()
        && deflateSetDictionary(&m_stream, reinterpret_cast<const Bytef*>(before.data()), uInt(before.size())) != Z_OK)
        return {};
    // Room for the worst case, plus the empty block that ends a piece on a byte.
    const qsizetype bound = qsizetype(deflateBound(&m_stream, uLong(piece.size()))) + 64;
    if (m_out.size() < bound)
        m_out.resize(bound);
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    m_stream.avail_in = uInt(piece.size());
    m_stream.next_out = reinterpret_cast<Bytef*>(m_out.data());
    m_stream.avail_out = uInt(std::min<qsizetype>(m_out.size(), std::numeric_limits<uInt>::max()));
    // A sync flush leaves the stream open on a byte boundary; Z_FINISH writes the final block.
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    const int rc = ::deflate(&m_stream, flush);
    // A sync flush is complete only if output room is left over; a full buffer may mean more is
    // pending.
    const bool done = last ? rc == Z_STREAM_END : (rc == Z_OK && m_stream.avail_in == 0 && m_stream.avail_out > 0);
    if (!done)
        return {};
    return QByteArray(m_out.constData(), qsizetype(m_stream.total_out));
}
