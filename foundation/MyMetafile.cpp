/*
 * Loads EMF and WMF pictures, checks their structure before a converter sees them, and draws or
 * saves them again. Files and streams are read into one byte array under the same size limit and
 * end in load(), which recognises the format, walks the records and runs a trial conversion. Only
 * when all that succeeds does it store the original bytes with the picture's size. Drawing
 * converts those bytes again for the pixel size needed and caches that one bitmap, while saving
 * writes them back unchanged. Each refused load leaves the object without a picture.
 */
#include "foundation/MyMetafile.h"

#include "foundation/MetafileConverter.h"

#include <QFile>
#include <QPainter>
#include <QRect>

#include <cstdint>
#include <cstdlib>
#include <istream>
#include <iterator>
#include <ostream>
#include <utility>

namespace
{

// Floor plans are a few megabytes at most; anything far larger is refused before a converter sees it.
constexpr qsizetype kMaxMetafileBytes = 64 * 1024 * 1024;
// The helper's wait shows itself and may be stopped there.
const THelperWaitShown kShownWait{true, {}};
constexpr std::uint32_t kEmrHeader = 1;
constexpr std::uint32_t kEmrEof = 14;
constexpr std::uint32_t kEmfSignature = 0x464D4520; // " EMF"
constexpr std::uint32_t kEmfHeaderMinSize = 88;
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr qsizetype kPlaceableSize = 22;
constexpr qsizetype kWmfHeaderSize = 18;
// A side beyond this many pixels is no picture anyone drew; it would only overflow the sizes computed from it.
constexpr std::int64_t kMaxMetafileSide = 1 << 20;

// Reads little-endian whatever the host's byte order. The step through unsigned char keeps bytes
// from 0x80 up from being sign-extended into the higher bits. The caller must have made sure that
// at + 3 lies inside the array.
std::uint32_t u32(const QByteArray& b, qsizetype at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::int32_t i32(const QByteArray& b, qsizetype at)
{
    return static_cast<std::int32_t>(u32(b, at));
}

std::uint16_t u16(const QByteArray& b, qsizetype at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

bool isEmf(const QByteArray& b)
{
    // 44 bytes are the least that let the signature at offset 40 be read.
    return b.size() >= 44 && u32(b, 0) == kEmrHeader && u32(b, 40) == kEmfSignature;
}

bool isWmf(const QByteArray& b)
{
    // The placeable key alone decides here; the standard header behind it is examined later in
    // checkWmf.
    if (b.size() >= 4 && u32(b, 0) == kPlaceableKey)
        return true;
    return b.size() >= 4 && (u16(b, 0) == 1 || u16(b, 0) == 2) && u16(b, 2) == 9;
}

std::int64_t mulDiv(std::int64_t value, std::int64_t numerator, std::int64_t denominator)
{
    // Rounds to the nearest whole number, halves away from zero: half the denominator is added in
    // the direction of the sign because integer division cuts towards zero. The denominator must
    // be positive.
    const std::int64_t product = value * numerator;
    return (product >= 0 ? product + denominator / 2 : product - denominator / 2) / denominator;
}

TStatusResult failure(Status code, const char* message)
{
    return {code, message};
}

// The converters trust the record sizes they read, so the record chain is walked here first: every record lies
// inside the file and the chain ends with the end-of-file record.
TStatusResult checkEmf(const QByteArray& b, int& width, int& height)
{
    if (b.size() < kEmfHeaderMinSize)
        return failure(Status::IncompleteData, "Truncated EMF header");
    const std::uint32_t declared = u32(b, 48);
    // The declared size may be smaller than the array, in which case the bytes after it are
    // ignored. It may not be larger, since the walk below reads up to it.
    if (declared > static_cast<std::uint32_t>(b.size()))
        return failure(Status::IncompleteData, "Truncated EMF file");
    bool ended = false;
    // The offset has 64 bits so that adding a 32-bit record size cannot wrap round and pass the
    // bounds check. The condition leaves room for the type and size fields read first.
    for (std::uint64_t at = 0; at + 8 <= declared;) {
        const std::uint32_t type = u32(b, static_cast<qsizetype>(at));
        const std::uint32_t size = u32(b, static_cast<qsizetype>(at) + 4);
        // The minimum of 8 also guarantees progress: a record of size 0 would keep the loop on the
        // same spot forever.
        if (size < 8 || size % 4 != 0 || at + size > declared)
            return failure(Status::StructureError, "Damaged EMF record");
        if (type == kEmrEof) {
            ended = true;
            break;
        }
        at += size;
    }
    if (!ended)
        return failure(Status::IncompleteData, "EMF file without end record");
    // Widened before subtracting, because the difference of two extreme 32-bit edges does not fit
    // in 32 bits.
    const std::int64_t frameWidth = static_cast<std::int64_t>(i32(b, 32)) - i32(b, 24);
    const std::int64_t frameHeight = static_cast<std::int64_t>(i32(b, 36)) - i32(b, 28);
    const std::int32_t devicePixelsX = i32(b, 72), devicePixelsY = i32(b, 76);
    const std::int32_t deviceMmX = i32(b, 80), deviceMmY = i32(b, 84);
    // Zero millimetres would become a division by zero in mulDiv below.
    if (frameWidth <= 0 || frameHeight <= 0 || devicePixelsX <= 0 || devicePixelsY <= 0 || deviceMmX <= 0 ||
        deviceMmY <= 0)
        return failure(Status::DataError, "EMF file without a picture size");
    // The frame is in hundredths of a millimetre, the device size in millimetres, hence the factor
    // 100. A frame 21000 wide on a device of 1920 pixels and 508 mm gives (40320000 + 25400) /
    // 50800 = 794 pixels. A tiny frame can round to 0, which load() refuses.
    const std::int64_t w = mulDiv(frameWidth, devicePixelsX, std::int64_t(deviceMmX) * 100);
    const std::int64_t h = mulDiv(frameHeight, devicePixelsY, std::int64_t(deviceMmY) * 100);
    if (w > kMaxMetafileSide || h > kMaxMetafileSide)
        return failure(Status::NumberTooBig, "EMF picture size out of range");
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return {Status::Ok, {}};
}

TStatusResult checkWmf(const QByteArray& b)
{
    // Reading four bytes here relies on isWmf having checked the length. With the key present, the
    // standard header starts 22 bytes further on.
    const qsizetype start = u32(b, 0) == kPlaceableKey ? kPlaceableSize : 0;
    if (b.size() < start + kWmfHeaderSize)
        return failure(Status::IncompleteData, "Truncated WMF header");
    if ((u16(b, start) != 1 && u16(b, start) != 2) || u16(b, start + 2) != 9)
        return failure(Status::DataError, "Not a WMF file");
    for (std::uint64_t at = static_cast<std::uint64_t>(start + kWmfHeaderSize);;) {
        // Six bytes hold a record's 32-bit size and its 16-bit function number.
        if (at + 6 > static_cast<std::uint64_t>(b.size()))
            return failure(Status::IncompleteData, "WMF file without end record");
        // WMF counts record sizes in 16-bit words: a stored 3 means 6 bytes, the smallest record
        // accepted. Doubling in 64 bits keeps a huge stored size from wrapping to a small one.
        const std::uint64_t size = std::uint64_t(u32(b, static_cast<qsizetype>(at))) * 2;
        const std::uint16_t function = u16(b, static_cast<qsizetype>(at) + 4);
        // Function 0 ends the chain, and is tested before the size, so the end record's own size
        // is not judged.
        if (function == 0)
            return {Status::Ok, {}};
        if (size < 6 || at + size > static_cast<std::uint64_t>(b.size()))
            return failure(Status::IncompleteData, "Damaged WMF record");
        at += size;
    }
}

} // namespace

void TMetafile::Assign(const TMetafile* source)
{
    m_picture.reset();
    m_drawnFor = QSize();
    m_drawn = QImage();
    m_drawResult = {};
    if (!source)
        return;
    // Both objects then share the same constant picture data; the drawn bitmap is not taken over,
    // so the next Draw converts for its own size.
    m_picture = source->m_picture;
    m_width = source->GetWidth();
    m_height = source->GetHeight();
}

void TMetafile::Draw(QPainter& painter, const QRect& rect) const
{
    if (!m_picture)
        return;
    // The size in device pixels after scaling, rounded outwards: a 100 x 80 rectangle at the
    // origin under a scale of 1.5 asks for 150 x 120.
    const QSize pixels = painter.worldTransform().mapRect(QRectF(rect)).toAlignedRect().size();
    if (pixels.isEmpty())
        return;
    // One size is remembered, and it is noted before converting. A failed conversion is therefore
    // not repeated at each repaint of the same size, but drawing alternately at two sizes converts
    // every time.
    if (m_drawnFor != pixels) {
        m_drawnFor = pixels;
        const char* kind = isEmf(m_picture->original) ? "emf" : "wmf";
        TMetafileConversion drawn =
            convertMetafileToBitmap(m_picture->original, kind, m_picture->width, m_picture->height, pixels, kShownWait);
        m_drawn = std::move(drawn.bitmap);
        m_drawResult = std::move(drawn.result);
    }
    if (m_drawn.isNull())
        return;
    // Stretched like a played metafile, not kept in proportion.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect), m_drawn);
    painter.restore();
}

// Empties the object and hands the result through, so that a failing load can clear and return in
// one statement.
TStatusResult TMetafile::refuse(TStatusResult result)
{
    m_picture.reset();
    m_drawnFor = QSize();
    m_drawn = QImage();
    m_drawResult = {};
    m_width = 0;
    m_height = 0;
    return result;
}

TStatusResult TMetafile::load(const QByteArray& bytes)
{
    // The previous picture goes first, so a failed load does not leave the old one in place.
    refuse({});
    if (bytes.isEmpty())
        return refuse(failure(Status::FileIsEmpty, "Empty metafile"));
    int width = 0, height = 0;
    TMetafileConversion converted;
    if (isEmf(bytes)) {
        if (TStatusResult checked = checkEmf(bytes, width, height); checked.code != Status::Ok)
            return refuse(checked);
        // The bitmap made here is not kept; the conversion proves that the bytes can be converted.
        // For EMF the size comes from the header, for WMF the converter is given 0 x 0 and reports
        // the size itself.
        converted = convertMetafileToBitmap(bytes, "emf", width, height, {}, kShownWait);
        if (converted.result.code != Status::Ok)
            return refuse(converted.result);
    } else if (isWmf(bytes)) {
        if (TStatusResult checked = checkWmf(bytes); checked.code != Status::Ok)
            return refuse(checked);
        converted = convertMetafileToBitmap(bytes, "wmf", 0, 0, {}, kShownWait);
        if (converted.result.code != Status::Ok)
            return refuse(converted.result);
        if (converted.width > kMaxMetafileSide || converted.height > kMaxMetafileSide)
            return refuse(failure(Status::NumberTooBig, "WMF picture size out of range"));
        width = converted.width;
        height = converted.height;
    } else {
        return refuse(failure(Status::DataError, "Not a metafile"));
    }
    if (width <= 0 || height <= 0)
        return refuse(failure(Status::DataError, "The metafile could not be converted"));
    // Set only after every check has passed, so Draw and the save methods can take a non-null
    // picture as a convertible one with a positive size.
    m_picture = std::make_shared<const TPicture>(TPicture{bytes, width, height});
    m_width = width;
    m_height = height;
    return {Status::Ok, {}};
}

TStatusResult TMetafile::LoadFromFile(std::string_view fileName)
{
    QFile file(QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size())));
    if (!file.exists()) {
        return refuse(failure(Status::FileNotFound, "File not found"));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return refuse(failure(Status::CannotOpenFile, "Cannot open file"));
    }
    // Asked before reading, so that an oversized file is not pulled into memory.
    if (file.size() > kMaxMetafileBytes) {
        return refuse(failure(Status::NumberTooBig, "Metafile too large"));
    }
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading broke off, so the error state has to be asked
    // separately.
    if (file.error() != QFileDevice::NoError) {
        return refuse(failure(Status::FileReadError, "File read error"));
    }
    return load(bytes);
}

TStatusResult TMetafile::LoadFromStream(std::istream& stream)
{
    QByteArray bytes;
    char block[65536];
    // The last, shorter block makes read() fail although it delivered bytes, so gcount() decides
    // too: 100000 bytes arrive as 65536 and 34464, and the next attempt yields 0 and ends the
    // loop.
    while (stream.read(block, sizeof block) || stream.gcount() > 0) {
        bytes.append(block, static_cast<qsizetype>(stream.gcount()));
        if (bytes.size() > kMaxMetafileBytes) {
            return refuse(failure(Status::NumberTooBig, "Metafile too large"));
        }
    }
    // Reaching the end sets the fail state as well, so only bad() tells a real read error from a
    // normal end.
    if (stream.bad()) {
        return refuse(failure(Status::FileReadError, "File read error"));
    }
    return load(bytes);
}

TStatusResult TMetafile::SaveToFile(std::string_view fileName) const
{
    if (!m_picture)
        return failure(Status::NoData, "Empty metafile");
    QFile file(QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size())));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failure(Status::CannotCreateFile, "Cannot create file");
    // Flushing here brings out errors of buffered data, such as a full disk, while they can still
    // be reported; the destructor's close could not return them.
    if (file.write(m_picture->original) != m_picture->original.size() || !file.flush())
        return failure(Status::FileWriteError, "File write error");
    return {Status::Ok, {}};
}

TStatusResult TMetafile::SaveToStream(std::ostream& stream) const
{
    if (!m_picture)
        return failure(Status::NoData, "Empty metafile");
    stream.write(m_picture->original.constData(), m_picture->original.size());
    if (!stream)
        return failure(Status::FileWriteError, "File write error");
    return {Status::Ok, {}};
}
