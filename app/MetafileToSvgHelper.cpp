// The metafile helper: converts the metafile on standard input ("emf" or "wmf" as its one argument) into SVG on
// standard output, after a line with the picture's size in pixels. The program starts it with a time and memory
// limit (foundation/MetafileConverter.h); it links no Qt.
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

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

bool readAll(std::string& bytes)
{
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(0, block, sizeof block);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        bytes.append(block, static_cast<std::size_t>(n));
    }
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string_view kind = argv[1];
    std::string bytes;
    if (!readAll(bytes) || bytes.empty())
        return 1;
    Svg svg;
    const bool converted = kind == "emf" ? emfToSvg(bytes, svg) : kind == "wmf" ? wmfToSvg(bytes, svg) : false;
    if (!converted)
        return 1;
    const std::string size = std::to_string(svg.width) + " " + std::to_string(svg.height) + "\n";
    if (std::fwrite(size.data(), 1, size.size(), stdout) != size.size() ||
        std::fwrite(svg.text.data(), 1, svg.text.size(), stdout) != svg.text.size() || std::fflush(stdout) != 0)
        return 1;
    return 0;
}
