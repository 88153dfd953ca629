/*
 * Converts 32-bit pixels to three YUV planes with integer arithmetic, two rows at a time, as each
 * chroma sample covers a 2x2 block. Where SSE2 is available, blocks of sixteen columns go through
 * the vector helpers, and the scalar luma() and chroma() finish the row; without it they do the
 * whole row. Both paths use the same coefficients, rounding and shifts, so a pixel's result does
 * not depend on which one handled it. A change to one has to be made in the other.
 */
#include "ModuleBodies/MovieWriter/YuvPicture.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Fixed point with eight bits: Y from B, G, R; U and V from the sum of four pixels (ten bits).
constexpr int kYb = 25, kYg = 129, kYr = 66;
// Each chroma row adds up to zero, so grey has no colour: equal B, G and R cancel out and leave
// the midpoint, 128.
constexpr int kUb = 112, kUg = -74, kUr = -38;
constexpr int kVb = -18, kVg = -94, kVr = 112;

// Adds 128 to round and 16 << 8 for the offset before the shift. Black gives 4224 >> 8 = 16; white
// gives (220 * 255 + 4224) >> 8 = 235, so the result always fits a byte.
inline uint8_t luma(const uint8_t* p)
{
    return uint8_t((kYb * p[0] + kYg * p[1] + kYr * p[2] + 128 + (16 << 8)) >> 8);
}

// Takes sums over four pixels, so the shift is ten bits: eight for the coefficients and two for
// the average. Full blue has b = 1020, and (112 * 1020 + 512) >> 10 = 112 gives U = 240.
inline uint8_t chroma(int b, int g, int r, int cb, int cg, int cr)
{
    return uint8_t(((cb * b + cg * g + cr * r + 512) >> 10) + 128);
}

#if defined(__SSE2__)
// The sums of the pixel pairs (0,1) and (2,3) of four pairs of 32-bit lanes: the two of each in its low half.
inline __m128i pairSums(__m128i products)
{
    const __m128i sums = _mm_add_epi32(products, _mm_srli_epi64(products, 32));
    return _mm_shuffle_epi32(sums, _MM_SHUFFLE(3, 1, 2, 0));
}

// Eight pixels' luma.
inline __m128i luma8(const uint8_t* pixels, __m128i coefficients, __m128i zero)
{
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16));
    const __m128i a = pairSums(_mm_madd_epi16(_mm_unpacklo_epi8(first, zero), coefficients));
    const __m128i b = pairSums(_mm_madd_epi16(_mm_unpackhi_epi8(first, zero), coefficients));
    const __m128i c = pairSums(_mm_madd_epi16(_mm_unpacklo_epi8(second, zero), coefficients));
    const __m128i d = pairSums(_mm_madd_epi16(_mm_unpackhi_epi8(second, zero), coefficients));
    const __m128i bias = _mm_set1_epi32(128 + (16 << 8));
    const __m128i low = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi64(a, b), bias), 8);
    const __m128i high = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi64(c, d), bias), 8);
    return _mm_packs_epi32(low, high);
}

// The channel sums of two 2x2 blocks (four pixels of each row) as 16-bit B G R A B G R A.
inline __m128i blockSums(const uint8_t* top, const uint8_t* bottom, __m128i zero)
{
    const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
    const __m128i down = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
    const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(up, zero), _mm_unpacklo_epi8(down, zero));
    const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(up, zero), _mm_unpackhi_epi8(down, zero));
    const __m128i leftSum = _mm_add_epi16(left, _mm_srli_si128(left, 8));
    const __m128i rightSum = _mm_add_epi16(right, _mm_srli_si128(right, 8));
    return _mm_unpacklo_epi64(leftSum, rightSum);
}

// Four chroma samples from the block sums of eight pixel pairs.
inline __m128i chroma4(__m128i blocks01, __m128i blocks23, __m128i coefficients)
{
    const __m128i a = pairSums(_mm_madd_epi16(blocks01, coefficients));
    const __m128i b = pairSums(_mm_madd_epi16(blocks23, coefficients));
    const __m128i sums = _mm_unpacklo_epi64(a, b);
    return _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(512)), 10), _mm_set1_epi32(128));
}
#endif

}  // namespace

void YuvPicture::fromRgb32(const QImage& image, uint8_t* const planes[3], const int strides[3])
{
    // Rounds odd sizes down, so every block has four real pixels: a width of 1919 converts 1918
    // columns and leaves the last one out.
    const int width = image.width() & ~1;
    const int height = image.height() & ~1;
    const qsizetype stride = image.bytesPerLine();
    const uchar* bits = image.constBits();
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // The arguments run from the highest lane to the lowest, so this matches pixels stored as B,
    // G, R, alpha. The zero drops the alpha.
    const __m128i yCoefficients = _mm_set_epi16(0, kYr, kYg, kYb, 0, kYr, kYg, kYb);
    const __m128i uCoefficients = _mm_set_epi16(0, kUr, kUg, kUb, 0, kUr, kUg, kUb);
    const __m128i vCoefficients = _mm_set_epi16(0, kVr, kVg, kVb, 0, kVr, kVg, kVb);
#endif
    for (int y = 0; y < height; y += 2) {
        // Widened before multiplying, so the offset into a large picture is not computed in int.
        const uint8_t* top = bits + qsizetype(y) * stride;
        const uint8_t* bottom = top + stride;
        uint8_t* lumaTop = planes[0] + qsizetype(y) * strides[0];
        uint8_t* lumaBottom = lumaTop + strides[0];
        uint8_t* u = planes[1] + qsizetype(y / 2) * strides[1];
        uint8_t* v = planes[2] + qsizetype(y / 2) * strides[2];
        int x = 0;
#if defined(__SSE2__)
        // Each round reads 64 bytes from both rows and writes 16 luma bytes to each luma row and 8
        // to each chroma plane. Stopping at the last full sixteen keeps loads and stores inside
        // the row.
        for (; x + 16 <= width; x += 16) {
            const __m128i top16 = _mm_packus_epi16(luma8(top + 4 * x, yCoefficients, zero),
                                                   luma8(top + 4 * x + 32, yCoefficients, zero));
            const __m128i bottom16 = _mm_packus_epi16(luma8(bottom + 4 * x, yCoefficients, zero),
                                                      luma8(bottom + 4 * x + 32, yCoefficients, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lumaTop + x), top16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lumaBottom + x), bottom16);
            const __m128i b01 = blockSums(top + 4 * x, bottom + 4 * x, zero);
            const __m128i b23 = blockSums(top + 4 * x + 16, bottom + 4 * x + 16, zero);
            const __m128i b45 = blockSums(top + 4 * x + 32, bottom + 4 * x + 32, zero);
            const __m128i b67 = blockSums(top + 4 * x + 48, bottom + 4 * x + 48, zero);
            const __m128i us = _mm_packs_epi32(chroma4(b01, b23, uCoefficients), chroma4(b45, b67, uCoefficients));
            const __m128i vs = _mm_packs_epi32(chroma4(b01, b23, vCoefficients), chroma4(b45, b67, vCoefficients));
            // Stores only the low eight bytes; a full 16-byte store would run over the samples
            // that follow.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), _mm_packus_epi16(us, zero));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_packus_epi16(vs, zero));
        }
#endif
        // Continues from where the vector loop stopped: at a width of 1366 it ends at x = 1360,
        // leaving three blocks here.
        for (; x < width; x += 2) {
            const uint8_t* a = top + 4 * x;
            const uint8_t* c = bottom + 4 * x;
            lumaTop[x] = luma(a);
            lumaTop[x + 1] = luma(a + 4);
            lumaBottom[x] = luma(c);
            lumaBottom[x + 1] = luma(c + 4);
            const int b = a[0] + a[4] + c[0] + c[4];
            const int g = a[1] + a[5] + c[1] + c[5];
            const int r = a[2] + a[6] + c[2] + c[6];
            u[x / 2] = chroma(b, g, r, kUb, kUg, kUr);
            v[x / 2] = chroma(b, g, r, kVb, kVg, kVr);
        }
    }
}
