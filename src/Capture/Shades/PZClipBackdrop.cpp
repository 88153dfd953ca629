/*
 * Composes the shade's frame in software. paint() clips the area to the target and splits its
 * rectangles into horizontal bands for parallelFor(); each row of a band is then cut into dimmed,
 * clear and dimmed spans, with black where the picture ends. The bands only read the shared inputs
 * and write separate rows, so they need no lock.
 */
#include "Capture/Shades/PZClipBackdrop.h"

#include "Threading/ParallelFor.h"

#include <QtGlobal>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr quint32 kOpaque = 0xff000000u;
// An area of 1920 by 1080 has 2073600 pixels, just under two of these, and stays in one band; 2560
// by 1440 has 3686400 and gets three.
constexpr qint64 kPixelsPerBand = 1 << 20;
constexpr qint64 kMaxBands = 4;

// Every pixel scaled by `factor`/256 and made opaque.
void dimRow(quint32* target, const quint32* source, int count, quint32 factor)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // The factor is at most 256 and a channel at most 255, so a product is at most 65280 and fits
    // an unsigned 16-bit lane. Half dimming is factor 128, which turns 200 into 25600 >> 8 = 100.
    const __m128i scale = _mm_set1_epi16(short(factor));
    const __m128i opaque = _mm_set1_epi32(int(kOpaque));
    for (; x + 4 <= count; x += 4) {
        // Spans start at any pixel, so the loads and stores must not assume alignment.
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), scale), 8);
        const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), scale), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), _mm_or_si128(_mm_packus_epi16(low, high), opaque));
    }
#endif
    for (; x < count; ++x) {
        const quint32 pixel = source[x];
        // Red and blue share one multiplication: blue's product stays below 65536 and cannot carry
        // into red. The mask then drops the fraction bits that red shifts down. The rounding
        // matches the vector loop's, so no seam shows between them.
        const quint32 redBlue = (((pixel & 0xff00ffu) * factor) >> 8) & 0xff00ffu;
        const quint32 green = (((pixel & 0x00ff00u) * factor) >> 8) & 0x00ff00u;
        target[x] = kOpaque | redBlue | green;
    }
}

void clearRow(quint32* target, const quint32* source, int count)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(int(kOpaque));
    for (; x + 4 <= count; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), _mm_or_si128(pixels, opaque));
    }
#endif
    for (; x < count; ++x)
        target[x] = source[x] | kOpaque;
}

void fillRow(quint32* target, int count)
{
    for (int x = 0; x < count; ++x)
        target[x] = kOpaque;
}

// Once the top byte is 0xff, these three formats store a colour alike, so pixels pass between them
// without conversion.
bool isOpaque32(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied
        || format == QImage::Format_ARGB32;
}

}  // namespace

bool PZClipBackdrop::canPaintInto(const QImage& target)
{
    return !target.isNull() && isOpaque32(target.format()) && qFuzzyCompare(target.devicePixelRatio(), 1.0);
}

void PZClipBackdrop::paint(QImage& target, const QImage& picture, const QRegion& area, const QRect& clear,
                           qreal dimAlpha)
{
    if (!canPaintInto(target))
        return;
    const bool hasPicture = !picture.isNull() && isOpaque32(picture.format());
    const QRect pictureRect = hasPicture ? picture.rect() : QRect();
    // What black paint of this alpha leaves of each channel, in 256ths.
    const auto factor = quint32(qBound(0, qRound((1.0 - qBound(0.0, dimAlpha, 1.0)) * 256), 256));
    // bits() detaches a shared image, so it is called once here, before several threads write
    // through the pointer.
    uchar* targetBits = target.bits();
    const qsizetype targetStride = target.bytesPerLine();
    const uchar* pictureBits = hasPicture ? picture.constBits() : nullptr;
    const qsizetype pictureStride = hasPicture ? picture.bytesPerLine() : 0;

    const auto paintRows = [=](const QRect& part, int top, int bottom) {
        for (int y = top; y <= bottom; ++y) {
            auto* row = reinterpret_cast<quint32*>(targetBits + qsizetype(y) * targetStride);
            const auto* source = y < pictureRect.height() && pictureBits
                ? reinterpret_cast<const quint32*>(pictureBits + qsizetype(y) * pictureStride)
                : nullptr;
            const bool rowCrossesClear = y >= clear.top() && y <= clear.bottom();
            // Spans of this row: dimmed, clear, dimmed.
            const int clearLeft = rowCrossesClear ? qBound(part.left(), clear.left(), part.right() + 1) : part.right() + 1;
            // QRect's right() is inclusive, hence the + 1. A part over 0 to 99 with a clear range
            // of 20 to 59 gives the spans 0-20, 20-60 and 60-100, ends excluded. A clear range
            // wholly outside the part leaves the middle span empty.
            const int clearRight = rowCrossesClear ? qBound(clearLeft, clear.right() + 1, part.right() + 1) : clearLeft;
            const auto span = [&](int from, int to, bool dimmed) {
                if (from >= to)
                    return;
                // A picture 80 wide fills the span 60-100 up to 80, and the rest becomes black.
                const int reach = source ? qBound(from, pictureRect.width(), to) : from;
                if (reach > from) {
                    if (dimmed)
                        dimRow(row + from, source + from, reach - from, factor);
                    else
                        clearRow(row + from, source + from, reach - from);
                }
                fillRow(row + reach, to - reach);
            };
            span(part.left(), clearLeft, true);
            span(clearLeft, clearRight, false);
            span(clearRight, part.right() + 1, true);
        }
    };

    const QRegion parts = area & target.rect();
    qint64 pixels = 0;
    for (const QRect& part : parts)
        pixels += qint64(part.width()) * part.height();
    // A fresh window buffer costs a page fault every few rows, which several
    // threads take at once.
    const int bands = pixels >= kPixelsPerBand * 2 ? int(qMin<qint64>(kMaxBands, pixels / kPixelsPerBand)) : 1;
    const auto paintBand = [=](int band) {
        for (const QRect& part : parts) {
            const int rows = part.height();
            // Each band ends where the next begins: 10 rows in 3 bands give rows 0-2, 3-5 and 6-9.
            // A part with fewer rows than bands leaves some bands empty.
            const int top = part.top() + int(qint64(rows) * band / bands);
            const int bottom = part.top() + int(qint64(rows) * (band + 1) / bands) - 1;
            if (top <= bottom)
                paintRows(part, top, bottom);
        }
    };
    parallelFor(bands, paintBand);
}
