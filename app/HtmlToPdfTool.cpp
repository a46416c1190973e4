// A developer's tool: renders an HTML file to PDF through the own engine of the HTML-to-PDF driver, so that pages
// can be looked at without the program.
//   clavora-htmltopdf [--landscape] [--margins TOP,RIGHT,BOTTOM,LEFT] input.html output.pdf
// Margins are whole millimetres (default 16,15,16,22). The engine's errors go to standard error.
#include "render/HtmlToPdf.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace
{

bool parseMargins(std::string_view text, TRenderOrder& order)
{
    std::int32_t* targets[] = {&order.marginTop, &order.marginRight, &order.marginBottom, &order.marginLeft};
    std::istringstream in{std::string(text)};
    std::string part;
    for (std::int32_t* target : targets) {
        if (!std::getline(in, part, ','))
            return false;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), *target);
        if (error != std::errc() || end != part.data() + part.size())
            return false;
    }
    return in.peek() == EOF;
}

int usage()
{
    std::fputs("usage: clavora-htmltopdf [--landscape] [--margins TOP,RIGHT,BOTTOM,LEFT] input.html output.pdf\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    TRenderOrder order;
    order.marginTop = 16;
    order.marginRight = 15;
    order.marginBottom = 16;
    order.marginLeft = 22;
    std::string input;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--landscape")
            order.landscape = true;
        else if (arg == "--margins" && i + 1 < argc) {
            if (!parseMargins(argv[++i], order))
                return usage();
        } else if (input.empty())
            input = arg;
        else if (output.empty())
            output = arg;
        else
            return usage();
    }
    if (input.empty() || output.empty())
        return usage();

    // Read into one string of the file's size: a string stream would hold it twice over for the whole run, which
    // outweighs the engine's own memory on a long list.
    std::ifstream in(input, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size >= 0) {
        order.html.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(order.html.data(), size);
    }
    if (size < 0 || !in) {
        std::fprintf(stderr, "cannot read %s\n", input.c_str());
        return 1;
    }

    TStatusResult result;
    RenderHtmlToPdf(result, order);
    if (!order.errorText.empty())
        std::fprintf(stderr, "%s\n", order.errorText.c_str());
    if (!isOk(result.code)) {
        std::fprintf(stderr, "status %u: %s\n", code(result.code), errorText(result.code).c_str());
        return 1;
    }
    if (!SaveRenderResult(order, std::filesystem::absolute(output).string())) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
