#pragma once
// Pictures of img elements. PNG and JPEG files go to the PDF writer as they are; their pixel size is read from the
// file. Every other format is decoded into raw pixels by an image source that the program installs (the shell's
// picture loader), so the engine itself needs no image library.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// 8-bit RGB pixels, rows from the top.
struct TRawImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb; // width * height * 3 bytes
};

class TImageSource
{
public:
    virtual ~TImageSource() = default;
    // Decodes a picture file; false when it cannot.
    virtual bool decode(const std::string& fileName, TRawImage& image) = 0;
};

// Without a source only PNG and JPEG files can be shown.
void setImageSource(TImageSource* source);
TImageSource* imageSource();

enum class TImageFormat { Png, Jpeg, Raw };

class TImageFile
{
public:
    // The picture of a file; nullptr when the file is missing or cannot be read as a picture.
    static std::unique_ptr<TImageFile> load(const std::string& fileName);

    const std::string& fileName() const { return m_fileName; }
    TImageFormat format() const { return m_format; }
    // Natural size in pixels.
    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    // The decoded pixels of a format other than PNG and JPEG.
    const TRawImage& raw() const { return m_raw; }

    std::int32_t pdfIndex = -1; // -1 until added to the current document

private:
    std::string m_fileName;
    TImageFormat m_format = TImageFormat::Raw;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    TRawImage m_raw;
};

// The pixel size written in a PNG header or in the frame header of a JPEG the PDF writer can embed (baseline,
// extended or progressive); false for anything else.
bool readPngSize(const std::string& bytes, std::int32_t& width, std::int32_t& height);
bool readJpegSize(const std::string& bytes, std::int32_t& width, std::int32_t& height);
