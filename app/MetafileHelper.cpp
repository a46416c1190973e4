// The metafile helper: draws the metafile on standard input ("emf" or "wmf" as its first argument) onto a bitmap
// of the size asked for, within the given number of pixels, and writes that bitmap to standard output; asked for
// no bitmap, it only checks that the picture can be read (the protocol is in foundation/MetafileConverter.h). The
// program starts it with a time and memory limit: the converter libraries turn the metafile into SVG and Qt SVG draws
// it here, so whatever the file costs to convert, parse and draw stays inside those limits and the program receives a
// bitmap of a size it chose.
#include "HelperSide.h"
#include "foundation/MetafileConverter.h"

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
// Pixels per inch of the screen the picture's size is given for.
constexpr int kScreenDpi = 96;

struct Svg {
    std::string text;
    unsigned width = 0;
    unsigned height = 0;
};

std::uint16_t u16(const std::string& b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t u32(const std::string& b, std::size_t at)
{
    return u16(b, at) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

bool emfToSvg(std::string bytes, Svg& svg)
{
    char nameSpace[] = "";
    generatorOptions options{nameSpace, false, true, true, 0, 0};
    char* out = nullptr;
    size_t outLength = 0;
    const int ok = emf2svg(bytes.data(), bytes.size(), &out, &outLength, &options);
    if (ok && out)
        svg.text.assign(out, outLength);
    std::free(out);
    return !svg.text.empty();
}

bool wmfToSvg(std::string bytes, Svg& svg)
{
    wmfAPI* api = nullptr;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        return false;
    }
    wmfD_Rect bbox{};
    unsigned int displayWidth = 0, displayHeight = 0;
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(bytes.data()), static_cast<long>(bytes.size())) ==
            wmf_E_None &&
        wmf_scan(api, 0, &bbox) == wmf_E_None &&
        wmf_display_size(api, &displayWidth, &displayHeight, kScreenDpi, kScreenDpi) == wmf_E_None &&
        displayWidth > 0 && displayHeight > 0) {
        // The scan measures only what is drawn; a placeable header gives the picture's own frame, in points.
        if (bytes.size() >= 16 && u32(bytes, 0) == kPlaceableKey && u16(bytes, 14) != 0) {
            const double toPoints = 72.0 / u16(bytes, 14);
            bbox.TL.x = static_cast<float>(static_cast<std::int16_t>(u16(bytes, 6)) * toPoints);
            bbox.TL.y = static_cast<float>(static_cast<std::int16_t>(u16(bytes, 8)) * toPoints);
            bbox.BR.x = static_cast<float>(static_cast<std::int16_t>(u16(bytes, 10)) * toPoints);
            bbox.BR.y = static_cast<float>(static_cast<std::int16_t>(u16(bytes, 12)) * toPoints);
        }
        wmf_svg_t* device = WMF_SVG_GetData(api);
        device->out = wmf_stream_create(api, nullptr);
        device->bbox = bbox;
        device->width = displayWidth;
        device->height = displayHeight;
        const bool played = device->out && wmf_play(api, 0, &bbox) == wmf_E_None;
        char* out = nullptr;
        unsigned long outLength = 0;
        if (device->out)
            wmf_stream_destroy(api, device->out, &out, &outLength);
        // The stream's memory belongs to the library's allocator and goes with the API object.
        if (played && out)
            svg.text.assign(out, outLength);
        svg.width = displayWidth;
        svg.height = displayHeight;
    }
    wmf_api_destroy(api);
    return !svg.text.empty();
}

// The size asked for, made smaller in proportion when it holds more pixels than allowed.
QSize bitmapSize(double width, double height, double maxPixels)
{
    if (width * height <= maxPixels)
        return {static_cast<int>(width), static_cast<int>(height)};
    const double scale = std::sqrt(maxPixels / (width * height));
    return {std::max(1, static_cast<int>(std::floor(width * scale))),
            std::max(1, static_cast<int>(std::floor(height * scale)))};
}

} // namespace

int main(int argc, char** argv)
{
    installHelperHandlers();
    if (argc != 7)
        return kMetafileHelperUsage;
    const std::string_view kind = argv[1];
    const double maxPixels = std::strtod(argv[2], nullptr);
    const long askedWidth = std::strtol(argv[3], nullptr, 10);
    const long askedHeight = std::strtol(argv[4], nullptr, 10);
    // The program's size of an EMF; a WMF's size comes from its converter.
    const long givenWidth = std::strtol(argv[5], nullptr, 10);
    const long givenHeight = std::strtol(argv[6], nullptr, 10);
    if (!(maxPixels >= 1))
        return kMetafileHelperUsage;
    std::string bytes;
    if (!readAllInput(bytes) || bytes.empty())
        return kMetafileHelperNotConverted;
    Svg svg;
    const bool converted = kind == "emf" ? emfToSvg(bytes, svg) : kind == "wmf" ? wmfToSvg(bytes, svg) : false;
    if (!converted)
        return kMetafileHelperNotConverted;
    std::string().swap(bytes);
    if (givenWidth > 0 && givenHeight > 0) {
        svg.width = static_cast<unsigned>(givenWidth);
        svg.height = static_cast<unsigned>(givenHeight);
    }
    if (svg.width == 0 || svg.height == 0)
        return kMetafileHelperNotConverted;

    // Text needs the font database, which needs an application; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);
    QSvgRenderer renderer(QByteArray::fromRawData(svg.text.data(), static_cast<qsizetype>(svg.text.size())));
    if (!renderer.isValid())
        return kMetafileHelperNotConverted;
    std::string().swap(svg.text);
    // Drawing is most of the cost of a picture of many shapes: only a bitmap asked for is drawn.
    QImage bitmap;
    if (askedWidth > 0 && askedHeight > 0) {
        bitmap = QImage(bitmapSize(askedWidth, askedHeight, maxPixels), QImage::Format_ARGB32_Premultiplied);
        if (bitmap.isNull())
            helperOutOfMemory();
        bitmap.fill(Qt::transparent);
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Stretched like a played metafile, not kept in proportion.
        renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
        renderer.render(&painter, QRectF(bitmap.rect()));
    }
    const std::string header = std::to_string(svg.width) + " " + std::to_string(svg.height) + " " +
                               std::to_string(bitmap.width()) + " " + std::to_string(bitmap.height()) + "\n";
    if (!writeAllOutput(header.data(), header.size()) ||
        (!bitmap.isNull() && !writeAllOutput(reinterpret_cast<const char*>(bitmap.constBits()),
                                             static_cast<std::size_t>(bitmap.sizeInBytes()))))
        return kMetafileHelperNotConverted;
    return 0;
}
