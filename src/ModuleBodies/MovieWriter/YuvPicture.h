#pragma once
// RGB32 pictures to the planar 4:2:0 YUV the H.264 encoder takes (BT.601,
// limited range), sixteen bytes at a time: at 1080p the general scaler spent
// more than the encoder.
#include <QImage>
#include <cstdint>

class YuvPicture {
public:
    // `image` RGB32 (or ARGB32, the alpha left aside) of even width and height;
    // the planes as large as the image, the chroma ones half in each direction.
    static void fromRgb32(const QImage& image, uint8_t* const planes[3], const int strides[3]);
};
