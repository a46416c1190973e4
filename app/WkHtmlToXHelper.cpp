// The converter helper: loads the checked wkhtmltox library and runs one conversion (or, with --probe, only checks,
// loads and initialises it). It links no Qt, since the library brings a Qt of its own. Messages and status-log
// entries go to standard output for the program that started it.
#include "output/wkhtmltox/HelperProtocol.h"
#include "output/wkhtmltox/WkHtmlToXConvert.h"
#include "output/wkhtmltox/WkHtmlToXDynamic.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

void print(const std::vector<std::string>& fields)
{
    const std::string line = wkHtmlToXHelper::formatLine(fields);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void showError(std::int32_t textNumber, const std::string& path)
{
    print({std::string(wkHtmlToXHelper::kMessageLine), std::to_string(textNumber), path});
}

void logStatus(int level, Status code, std::string_view routine, std::string_view detail, std::string_view info)
{
    print({std::string(wkHtmlToXHelper::kLogLine), std::to_string(level), std::to_string(::code(code)),
           std::string(routine), std::string(detail), std::string(info)});
}

} // namespace

int main(int argc, char** argv)
{
    using namespace wkHtmlToXHelper;
    wkHtmlToXDynamic::TLibraryConfig config;
    wkHtmlToXDynamic::TConversionJob job;
    bool probe = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const int rest = argc - i - 1;
        if (arg == kLibrary && rest >= 1) {
            config.path = argv[++i];
        } else if (arg == kSha256 && rest >= 1) {
            config.sha256 = argv[++i];
        } else if (arg == kLength && rest >= 1) {
            char* end = nullptr;
            config.length = std::strtoll(argv[++i], &end, 10);
            if (!end || *end != '\0' || config.length < 0)
                return BadArguments;
        } else if (arg == kProbe) {
            probe = true;
        } else if (arg == kGlobal && rest >= 2) {
            job.globals.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (arg == kObject) {
            job.objects.emplace_back();
        } else if (arg == kSet && rest >= 2 && !job.objects.empty()) {
            job.objects.back().emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else {
            return BadArguments;
        }
    }

    wkHtmlToXDynamic::setLibraryConfig(config);
    wkHtmlToXDynamic::setLoaderSinks({showError, logStatus});
    if (!wkHtmlToXDynamic::initDLL())
        return LibraryUnusable;
    if (probe)
        return Converted;
    return wkHtmlToXDynamic::convertWithLibrary(job) ? Converted : ConversionFailed;
}
