#pragma once
// One deflate state kept for many pieces: each piece is deflated on its own,
// primed with the bytes before it, and ends on a byte boundary, so pieces
// deflated apart join into one stream when written one after another.
#include <QByteArray>
#include <QByteArrayView>

#include <zlib.h>

class PZRawDeflater {
public:
    explicit PZRawDeflater(int level);
    ~PZRawDeflater();
    PZRawDeflater(const PZRawDeflater&) = delete;
    PZRawDeflater& operator=(const PZRawDeflater&) = delete;

    bool isValid() const { return m_valid; }
    // `before`: up to 32 KiB that precede the piece in its file. `last`: the
    // piece ends the stream. An empty result means zlib failed.
    QByteArray deflate(QByteArrayView before, QByteArrayView piece, bool last);

private:
    z_stream m_stream{};
    QByteArray m_out;
    bool m_valid = false;
};
