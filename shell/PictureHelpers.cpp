/*
 * Loads, alters and saves pictures, and turns a failed load into a text for the user. The pixel
 * functions first bring the image to kBitmapFormat and then work on its bytes row by row, changing
 * the caller's image. Loading goes through Qt's reader for general picture files, or through a
 * stricter path that accepts only JPEG data with a JFIF marker. When a general load fails, the
 * file is examined a second time to find the reason, which is logged and returned in the same
 * words.
 */
#include "shell/PictureHelpers.h"

#include "foundation/ErrorUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/FileNames.h"
#include "foundation/LngUnit.h"
#include "store/CoreLogs.h"
#include "store/CoreTexts.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPalette>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <new>

namespace
{

// Marks a colour whose low byte is a palette index instead of a red value.
constexpr std::uint32_t kSystemColourFlag = 0x80000000u;

// Built at the first call and shared from then on. The numbers are the keys the functions below
// ask for, so a changed number must be changed there too.
TLngUnitTexts& refusalTexts()
{
    static TLngUnitTexts table("PictureHelpers",
                               {
                                   {1, "Die Bilddatei wurde nicht gefunden."},
                                   {2, "Der Name bezeichnet einen Ordner, keine Bilddatei."},
                                   {3, "Die Bilddatei kann nicht gelesen werden."},
                                   {4, "Die Datei ist kein Bild in einem bekannten Format."},
                                   {5, "Das Bild ist größer als %1 MB (%2 x %3 Pixel)."},
                                   {6, "Das Bild ist beschädigt."},
                                   {7, "Die Metadatei ist leer."},
                                   {8, "Die Metadatei ist zu groß."},
                                   {9, "Die Metadatei ist beschädigt oder kann nicht umgewandelt werden."},
                                   {10, "Die Umwandlung der Metadatei hat zu lange gedauert."},
                                   {11, "Die Metadatei braucht zum Umwandeln zu viel Speicher."},
                                   {12, "Das Umwandlungsprogramm für Metadateien fehlt."},
                                   {13, "Das Umwandlungsprogramm für Metadateien ist abgestürzt."},
                                   {14, "Das Umwandlungsprogramm für Metadateien konnte nicht gestartet werden."},
                                   {15, "Das Bild der Metadatei ist kleiner als 10 x 10 Pixel."},
                                   {16, "Für das Bild der Metadatei reicht der Speicher nicht."},
                                   {17, "Das Bild konnte nicht als JPEG-Datei geschrieben werden."},
                                   {18, "Die Umwandlung der Metadatei wurde abgebrochen."},
                               });
    return table;
}

// The system colours of the design's palette indices that backgrounds use.
QColor systemColour(std::uint32_t index)
{
    // Read at each call, so a changed palette takes effect with the next colour. An index without
    // a case gets the window colour.
    const QPalette pal = QGuiApplication::palette();
    switch (index) {
    case 5: // window background
        return pal.color(QPalette::Base);
    case 8:  // window text
    case 18: // button text
        return pal.color(QPalette::Text);
    case 13: // highlight
        return pal.color(QPalette::Highlight);
    case 14: // highlighted text
        return pal.color(QPalette::HighlightedText);
    case 15: // button face
        return pal.color(QPalette::Button);
    default:
        return pal.color(QPalette::Window);
    }
}

// The loops below address three bytes a pixel, the first of them red, and would misread or overrun
// a row of another layout. An image already in the format is not converted.
void ensureBitmapFormat(QImage& bitmap)
{
    if (bitmap.format() != kBitmapFormat)
        bitmap = bitmap.convertToFormat(kBitmapFormat);
}

QByteArray encodeJpeg(const QImage& graphic, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may have left some bytes in the buffer; the empty result keeps them from being
    // taken for a picture.
    if (!graphic.save(&buffer, "JPEG", quality))
        return {};
    return bytes;
}

// The marker fills bytes 6 to 9, so ten bytes are the least to look at. A JPEG file that starts
// with an Exif block instead does not pass.
bool hasJfifMarker(std::string_view head)
{
    return head.size() >= 10 && head.substr(6, 4) == "JFIF";
}

// The size a PNG or BMP header gives, for pictures too large for the reader to tell (it reports none past its own
// limits, and the refusal would read as a damaged file).
QSize headerSize(const std::string& fileName)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(26);
    // The step through unsigned char matters where char is signed: 0xFF would otherwise become
    // 0xFFFFFFFF and spoil the other bytes of the number.
    const auto byte = [&head](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(head[i])); };
    const auto bigEndian = [&byte](int i) {
        return byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3);
    };
    const auto littleEndian = [&byte](int i) {
        return byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24;
    };
    std::int64_t width = 0;
    std::int64_t height = 0;
    // In a PNG file the signature (8 bytes), the block length (4) and "IHDR" (4) come first, so
    // the width is at 16 and the height at 20, high byte first. The bytes 00 00 4E 20 give 20000.
    if (head.size() >= 24 && head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR") {
        width = bigEndian(16);
        height = bigEndian(20);
    } else if (head.size() >= 26 && head.startsWith("BM")) {
        // BMP sizes are signed and have the low byte first; a height of -600 means 600 rows. The
        // 64-bit variable can hold the negated value of even the smallest 32-bit number.
        width = static_cast<std::int32_t>(littleEndian(18));
        height = static_cast<std::int32_t>(littleEndian(22));
        height = height < 0 ? -height : height; // a top-down bitmap
    }
    // QSize holds int, while a PNG header can give up to 4294967295. Such a size, a zero and an
    // unknown format all give an invalid size.
    const std::int64_t most = std::numeric_limits<int>::max();
    if (width <= 0 || height <= 0 || width > most || height > most)
        return {};
    return {static_cast<int>(width), static_cast<int>(height)};
}

} // namespace

// An ordinary colour has red in the low byte: 0xFF8040 gives red 64, green 128 and blue 255. With
// the flag set, as in 0x80000005, the low byte 5 selects the window background of the palette.
void colourToRgb(std::uint32_t colour, int& red, int& green, int& blue)
{
    if (colour & kSystemColourFlag) {
        const QColor c = systemColour(colour & 0xFFu);
        red = c.red();
        green = c.green();
        blue = c.blue();
        return;
    }
    red = static_cast<int>(colour & 0xFFu);
    green = static_cast<int>((colour >> 8) & 0xFFu);
    blue = static_cast<int>((colour >> 16) & 0xFFu);
}

// Counts in 1/65536 of a colour step, so that the fractions add up from row to row. The division
// is by the number of rows, so the last row stays one step short of the bottom colour: from 0 to
// 100 in 4 rows gives 0, 25, 50 and 75. The function of the same name that returns a list of
// colours does reach the bottom colour.
void VerticalGradient(QImage& bitmap, std::uint32_t topColour, std::uint32_t bottomColour)
{
    const int rows = bitmap.height();
    if (rows <= 0)
        return;
    ensureBitmapFormat(bitmap);
    int top[3];
    int bottom[3];
    colourToRgb(topColour, top[0], top[1], top[2]);
    colourToRgb(bottomColour, bottom[0], bottom[1], bottom[2]);
    std::int64_t value[3];
    std::int64_t step[3];
    for (int c = 0; c < 3; ++c) {
        value[c] = static_cast<std::int64_t>(top[c]) * 65536;
        step[c] = static_cast<std::int64_t>(bottom[c] - top[c]) * 65536 / rows;
    }
    for (int y = 0; y < rows; ++y) {
        // Fetched anew for each row, because rows may be padded and do not simply follow each
        // other at three bytes a pixel.
        uchar* line = bitmap.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x)
            for (int c = 0; c < 3; ++c)
                line[3 * x + c] = static_cast<uchar>(value[c] >> 16);
        for (int c = 0; c < 3; ++c)
            value[c] += step[c];
    }
}

void FadeBitmap(QImage& bitmap)
{
    if (bitmap.isNull())
        return;
    ensureBitmapFormat(bitmap);
    for (int y = 0; y < bitmap.height(); ++y) {
        uchar* line = bitmap.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x) {
            uchar* p = line + 3 * x;
            // Mixes each channel half and half with a grey that is itself drawn towards 127. For
            // (200, 100, 0) the grey is 100 and b is -27 / 2 + 127 = 114, which gives (157, 107,
            // 57). Black becomes 32 and white 223, so the results fit a byte.
            const int grey = (p[0] + p[1] + p[2]) / 3;
            const int b = (grey - 127) / 2 + 127; // division truncating toward zero
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uchar>((p[c] + b) / 2);
        }
    }
}

// Each new pixel is the mean of a 2 x 2 block; an odd last row or column is dropped. An image
// under 4 pixels in either direction stays as it is.
void HalveBitmap(QImage& bitmap)
{
    const int halfWidth = bitmap.width() / 2;
    const int halfHeight = bitmap.height() / 2;
    if (halfWidth < 2 || halfHeight < 2)
        return;
    ensureBitmapFormat(bitmap);
    QImage half(halfWidth, halfHeight, kBitmapFormat);
    for (int y = 0; y < halfHeight; ++y) {
        const uchar* row0 = bitmap.constScanLine(2 * y);
        const uchar* row1 = bitmap.constScanLine(2 * y + 1);
        uchar* out = half.scanLine(y);
        for (int x = 0; x < halfWidth; ++x) {
            const int x0 = 2 * x;
            const int x1 = x0 + 1 < bitmap.width() ? x0 + 1 : x0;
            for (int c = 0; c < 3; ++c) {
                const int s = row0[3 * x0 + c] + row0[3 * x1 + c] + row1[3 * x0 + c] + row1[3 * x1 + c];
                // Only a remainder of 3 rounds up: a sum of 43 gives 11, a sum of 42 gives 10.
                out[3 * x + c] = static_cast<uchar>(s % 4 == 3 ? (s + 1) / 4 : s / 4);
            }
        }
    }
    bitmap = half;
}

// Meant for a file whose loading has already failed: the tests run from the missing file to the
// oversized picture, and what passes them all is called damaged, even a good picture.
std::string PictureRefusalReason(const std::string& fileName)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    if (!std::filesystem::exists(status))
        return refusalTexts().text(1);
    if (std::filesystem::is_directory(status))
        return refusalTexts().text(2);
    // The file type is tested before the opening, since opening a named pipe could wait without
    // end.
    if (!std::filesystem::is_regular_file(status) || !QFile(QString::fromStdString(fileName)).open(QIODevice::ReadOnly))
        return refusalTexts().text(3);
    QImageReader probe(QString::fromStdString(fileName));
    if (!probe.canRead())
        return refusalTexts().text(4);
    const QSize size = probe.size().isValid() ? probe.size() : headerSize(fileName);
    // The limit is in megabytes, and 0 means none. At four bytes a pixel and a limit of 256, 10000
    // x 7000 pixels need 280000000 bytes against 268435456 and are refused. The product is formed
    // in 64 bits because int could overflow.
    const int limitMb = QImageReader::allocationLimit();
    if (size.isValid() && limitMb > 0 &&
        std::int64_t(size.width()) * std::int64_t(size.height()) * 4 > std::int64_t(limitMb) << 20) {
        std::string text = refusalTexts().text(5);
        (void)lngReplacePlaceholder(text, "%1", std::to_string(limitMb));
        (void)lngReplacePlaceholder(text, "%2", std::to_string(size.width()));
        (void)lngReplacePlaceholder(text, "%3", std::to_string(size.height()));
        return text;
    }
    // The reader's own words are no help here: before a read they are Qt's "unknown error" in Qt's language.
    return refusalTexts().text(6);
}

// General status codes have a narrower meaning here: Terminated stands for a conversion that took
// too long, ToTerminate for one the user stopped, and the two Dll codes concern the helper
// program. Ok has no case and would read as damaged, so call this only after a refusal.
std::string MetafileRefusalReason(const TStatusResult& refusal)
{
    switch (refusal.code) {
    case Status::FileNotFound:
        return refusalTexts().text(1);
    case Status::CannotOpenFile:
    case Status::FileReadError:
        return refusalTexts().text(3);
    case Status::FileIsEmpty:
        return refusalTexts().text(7);
    case Status::NumberTooBig:
        return refusalTexts().text(8);
    case Status::Terminated:
        return refusalTexts().text(10);
    case Status::ToTerminate: // the user stopped it
        return refusalTexts().text(18);
    case Status::OutOfMemory:
        return refusalTexts().text(11);
    case Status::DllNotFound:
        return refusalTexts().text(12);
    case Status::DllError:
        return refusalTexts().text(13);
    case Status::InternalError:
        return refusalTexts().text(14);
    default: // damaged, cut short, not a metafile, or a picture the helper could not make
        return refusalTexts().text(9);
    }
}

std::string PictureRefusalText(TPictureRefusal refusal)
{
    // The last value leaves the switch and shares the final return, which also gives a value
    // outside the enumeration a text.
    switch (refusal) {
    case TPictureRefusal::MetafileTooSmall:
        return refusalTexts().text(15);
    case TPictureRefusal::MetafileNoMemory:
        return refusalTexts().text(16);
    case TPictureRefusal::JpegNotWritten:
        break;
    }
    return refusalTexts().text(17);
}

std::string LogPictureRefused(const std::string& fileName)
{
    std::string reason = PictureRefusalReason(fileName);
    LogError(reason, fileName);
    return reason;
}

// The file name and the reason each start a new line; an empty one leaves no blank line behind.
std::string PictureNotOpenedText(const std::string& fileName, const std::string& reason)
{
    return CoreText(104) + (fileName.empty() ? std::string() : "\r" + fileName) +
           (reason.empty() ? std::string() : "\r" + reason);
}

// On failure the bitmap keeps its content and the reason, if asked for, is filled in; on success
// the reason is not touched.
bool LoadPictureIntoBitmap(const std::string& fileName, QImage& bitmap, std::string* reason)
{
    if (!isValidFullFileNameA(fileName)) {
        const std::string why = LogPictureRefused(fileName);
        if (reason)
            *reason = why;
        return false;
    }
    QImageReader reader(QString::fromStdString(fileName));
    const QImage picture = reader.read();
    if (picture.isNull()) {
        const std::string why = LogPictureRefused(fileName);
        if (reason)
            *reason = why;
        return false;
    }
    // A new bitmap starts white, so transparent parts of the picture come out white. One that
    // already has the size and format is drawn over, and its old content shows through such parts.
    if (bitmap.size() != picture.size() || bitmap.format() != kBitmapFormat) {
        bitmap = QImage(picture.size(), kBitmapFormat);
        bitmap.fill(Qt::white);
    }
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, picture);
    return true;
}

// Lowers the quality from 95 in steps of 5 until the size fits, but not below 20, so at most 16
// encodings are made and the last may still be too large. A limit of 0 or less accepts the first
// result. A failed encoding has size 0, which ends the loop and is returned empty.
QByteArray EncodeJpegWithinSize(const QImage& graphic, std::int64_t maxBytes)
{
    int quality = 95;
    QByteArray result = encodeJpeg(graphic, quality);
    while (maxBytes > 0 && result.size() > maxBytes && quality - 5 >= 20) {
        quality -= 5;
        result = encodeJpeg(graphic, quality);
    }
    return result;
}

bool SaveJpegWithinSize(const QImage& graphic, std::int64_t maxBytes, const std::string& fileName)
{
    const QByteArray bytes = EncodeJpegWithinSize(graphic, maxBytes);
    // Nothing is written after a failed encoding, so an existing file keeps its content. The size
    // is not tested again: a picture still too large at quality 20 is saved all the same.
    if (bytes.isEmpty())
        return false;
    return isOk(saveBufferToFile(fileName, bytes.constData(), bytes.size()));
}

bool LoadJfifFromString(std::string_view data, QImage& target)
{
    if (!hasJfifMarker(data))
        return false;
    // Decoded into an image of its own, so data that cannot be decoded leaves the target
    // unchanged.
    QImage decoded;
    if (!decoded.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()), "JPEG"))
        return false;
    target = decoded.convertToFormat(kBitmapFormat);
    return !target.isNull();
}

bool LoadJpegFileChecked(const std::string& fileName, QImage& target)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The bounds are tested before memory is taken for the content.
    const qint64 size = file.size();
    if (size < kJpegFileMinBytes || size > kJpegFileMaxBytes)
        return false;
    try {
        std::string data(static_cast<std::size_t>(size), '\0');
        // The first 16 bytes are enough to refuse a file without the marker before the rest is
        // read. Both reads must give the full count, so a file that became shorter meanwhile is
        // refused too.
        if (file.read(data.data(), 16) != 16 || !hasJfifMarker(std::string_view(data).substr(0, 16)))
            return false;
        if (file.read(data.data() + 16, size - 16) != size - 16)
            return false;
        return LoadJfifFromString(data, target);
    } catch (const std::bad_alloc&) {
        return false;
    }
}
