/*
 * Recognises a picture by its content, not its file name extension: the whole file is read into
 * memory, tried as PNG, then as JPEG, and passed by name to the installed image source only when
 * both header readers refuse it. For PNG and JPEG just the size and format are kept and the bytes
 * read are dropped, while any other picture keeps its decoded pixels. The source is one
 * process-wide pointer, neither owned nor locked here.
 */
#include "render/ImageFile.h"

#include <fstream>

namespace
{

TImageSource* gImageSource = nullptr;

// Does no bounds check, so callers first make sure that at + bytes lies within b. The bytes 01 2C
// give 1 * 256 + 44 = 300.
std::uint32_t bigEndian(const std::string& b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// A picture larger than this is not a template's image.
constexpr std::streamoff kMaxImageFileBytes = 64 * 1024 * 1024;

bool readFileBytes(const std::string& fileName, std::string& bytes)
{
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    // The stream was opened at its end, so its position is the file size; a failed tellg gives -1
    // and is refused like an empty file.
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxImageFileBytes)
        return false;
    in.seekg(0);
    bytes.assign(static_cast<std::size_t>(size), '\0');
    return static_cast<bool>(in.read(bytes.data(), size));
}

} // namespace

void setImageSource(TImageSource* source)
{
    gImageSource = source;
}

TImageSource* imageSource()
{
    return gImageSource;
}

bool readPngSize(const std::string& bytes, std::int32_t& width, std::int32_t& height)
{
    static const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
    // 24 bytes reach just past the height: signature 8, chunk length 4, "IHDR" 4, width 4, height
    // 4.
    if (bytes.size() < 24 || bytes.compare(0, 8, kSignature) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return false;
    const std::uint32_t w = bigEndian(bytes, 16, 4);
    const std::uint32_t h = bigEndian(bytes, 20, 4);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return false;
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    return true;
}

bool readJpegSize(const std::string& bytes, std::int32_t& width, std::int32_t& height)
{
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8)
        return false;
    std::size_t pos = 2;
    while (pos + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[pos]) != 0xFF)
            return false;
        const auto marker = static_cast<unsigned char>(bytes[pos + 1]);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        const std::uint32_t length = bigEndian(bytes, pos + 2, 2);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            if (length < 7 || pos + 9 > bytes.size())
                return false;
            height = static_cast<std::int32_t>(bigEndian(bytes, pos + 5, 2));
            width = static_cast<std::int32_t>(bigEndian(bytes, pos + 7, 2));
            return width > 0 && height > 0;
        }
        // C4, C8 and CC lie in the range but start no frame, so they are stepped over like other
        // segments.
        if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) ||
            marker == 0xDA || marker == 0xD9 || length < 2)
            return false; // another frame kind, or image data before any frame header
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // puts the next marker at 20.
        pos += 2 + length;
    }
    return false;
}

std::unique_ptr<TImageFile> TImageFile::load(const std::string& fileName)
{
    std::string bytes;
    if (fileName.empty() || !readFileBytes(fileName, bytes))
        return nullptr;
    auto image = std::make_unique<TImageFile>();
    image->m_fileName = fileName;
    if (readPngSize(bytes, image->m_width, image->m_height)) {
        image->m_format = TImageFormat::Png;
        return image;
    }
    if (readJpegSize(bytes, image->m_width, image->m_height)) {
        image->m_format = TImageFormat::Jpeg;
        return image;
    }
    TRawImage raw;
    // The product is formed in size_t, not in 32 bits; a 2 x 2 picture must bring exactly 12
    // bytes.
    if (!gImageSource || !gImageSource->decode(fileName, raw) || raw.width <= 0 || raw.height <= 0 ||
        raw.rgb.size() != static_cast<std::size_t>(raw.width) * static_cast<std::size_t>(raw.height) * 3)
        return nullptr;
    image->m_format = TImageFormat::Raw;
    image->m_width = raw.width;
    image->m_height = raw.height;
    image->m_raw = std::move(raw);
    return image;
}
