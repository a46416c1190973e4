#pragma once
// Colours of the original design are Windows colour values: blue-green-red integers.
#include <QColor>

#include <cstdint>

inline QColor winColorToQColor(std::uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}
