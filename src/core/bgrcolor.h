// Colours as the settings file stores them: 0x00BBGGRR, red in the low byte
// (any bits above are ignored); and as 0xAARRGGBB, the form a QColor is
// made from and gives back (QRgb), always opaque.
#pragma once

constexpr unsigned int rgbFromBgr(int bgr)
{
    const unsigned int c = static_cast<unsigned int>(bgr);
    return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

constexpr int bgrFromRgb(unsigned int rgb)
{
    return static_cast<int>((rgb >> 16 & 0xFFu) | (rgb & 0xFF00u) | (rgb & 0xFFu) << 16);
}
