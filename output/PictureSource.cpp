/*
 * Decodes picture files through Qt into RGB rows and registers that decoder with the HTML engine;
 * a picture that cannot be loaded leaves the caller's image untouched.
 */
#include "output/PictureSource.h"

#include "shell/PictureHelpers.h"

#include <QImage>

#include <cstring>
#include <filesystem>

bool TQtPictureSource::decode(const std::string& fileName, TRawImage& image)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(fileName, error);
    QImage bitmap;
    if (error || !LoadPictureIntoBitmap(full.string(), bitmap) || bitmap.isNull())
        return false;
    if (bitmap.format() != kBitmapFormat)
        bitmap = bitmap.convertToFormat(kBitmapFormat);
    image.width = bitmap.width();
    image.height = bitmap.height();
    // Three bytes per pixel without padding: a row 5 pixels wide takes 15 bytes here but 16 in the
    // bitmap.
    const auto rowBytes = static_cast<std::size_t>(image.width) * 3;
    image.rgb.resize(rowBytes * static_cast<std::size_t>(image.height));
    // Qt pads each row to whole 32-bit words; the engine's rows follow each other without gaps.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.rgb.data() + rowBytes * static_cast<std::size_t>(y), bitmap.constScanLine(y), rowBytes);
    return true;
}

void installPictureSource()
{
    // The engine keeps a pointer, so the object must outlive this call.
    static TQtPictureSource source;
    setImageSource(&source);
}
