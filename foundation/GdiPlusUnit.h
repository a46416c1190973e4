#pragma once
// Pictures in formats beyond bitmaps, PNG and JPEG (GIF, TIFF, icons...) for the floor-plan conversion. They are
// decoded by the image reader; an enhanced metafile has no reader here and counts as unreadable.
#include <QImage>

#include <string_view>

// The decoded picture, or a null image when the file is missing, unreadable or a metafile.
[[nodiscard]] QImage loadPictureViaGdiPlus(std::u16string_view fileName);
