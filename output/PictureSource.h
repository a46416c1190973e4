#pragma once
// The pictures of templates in every format Qt's image readers take (BMP, GIF, PNG, JPEG, ...), decoded for the
// HTML engine, which itself reads only PNG and JPEG headers and links no image library. The program installs the
// source at start-up.
#include "render/ImageFile.h"

class TQtPictureSource : public TImageSource
{
public:
    // The picture drawn on white (transparent parts become white, as on paper), as 8-bit RGB rows from the top.
    bool decode(const std::string& fileName, TRawImage& image) override;
};

// Makes a process-wide TQtPictureSource the engine's image source.
void installPictureSource();
