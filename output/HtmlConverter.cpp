/*
 * Has an external program turn HTML into PDF and judges the run by its exit code.
 * chooseHtmlConverterRoad picks the library helper or the wkhtmltopdf program from the settings;
 * the two converting functions do not ask it, so the caller has to follow its answer. The library
 * road passes the helper's output on as messages and log entries. The program road first asks for
 * the version, because the answer decides the header and footer switches. The settings override,
 * library probe and version answers are shared state, which setHtmlConverterSettings replaces or
 * clears together.
 */
#include "output/HtmlConverter.h"

#include "foundation/HelperProcess.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/NumberParse.h"
#include "foundation/SettingsFiles.h"
#include "foundation/StatusMsgList.h"
#include "foundation/TextChars.h"
#include "output/ConverterProcess.h"
#include "output/PrintSettingsUnit.h"
#include "output/wkhtmltox/HelperProtocol.h"

#include <filesystem>
#include <map>
#include <optional>
#include <unistd.h>

namespace
{

std::optional<THtmlConverterSettings> g_settings;
bool g_libraryReady = false;
std::map<std::string, bool> g_patchedQt;

constexpr std::string_view kInitRoutine = "wkHtmlToXDynamic.initDLL()";

bool isAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

bool isDigest(const std::string& text)
{
    // A SHA-256 digest has 32 bytes, written as two digits each; the length test also refuses an
    // empty text, which the loop alone would let pass.
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (hexDigitValue(c) < 0)
            return false;
    return true;
}

// Shows the helper's messages and logs its status entries; answers nothing.
void relayHelperOutput(const std::string& output)
{
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::vector<std::string> f =
            wkHtmlToXHelper::parseLine(std::string_view(output).substr(start, end - start));
        start = end + 1;
        // The number of fields is tested before any field is read; a line of another shape is
        // skipped.
        if (f.size() == 3 && f[0] == wkHtmlToXHelper::kMessageLine) {
            const std::int64_t n = strToInt64M1(f[1]);
            (void)showError(lngNumberedTextRec(static_cast<std::int32_t>(n)).Text + "\r" + f[2]);
        } else if (f.size() == 6 && f[0] == wkHtmlToXHelper::kLogLine) {
            const std::int64_t level = strToInt64M1(f[1]);
            const std::int64_t statusCode = strToInt64M1(f[2]);
            // The range is tested on the 64-bit numbers, before the casts: a larger number could
            // be cut down to one that looks like a valid status.
            if (level >= 0 && statusCode >= 0 && statusCode < kStatusCodeCount)
                logStatus(static_cast<int>(level), static_cast<Status>(statusCode), f[3], f[4], f[5]);
        }
    }
}

std::vector<std::string> helperLibraryArguments(const THtmlConverterSettings& settings)
{
    std::vector<std::string> args{std::string(wkHtmlToXHelper::kLibrary), settings.libraryPath,
                                  std::string(wkHtmlToXHelper::kSha256), settings.librarySha256};
    if (settings.libraryLength >= 0) {
        args.emplace_back(wkHtmlToXHelper::kLength);
        args.push_back(std::to_string(settings.libraryLength));
    }
    return args;
}

bool helperPresent(const THtmlConverterSettings& settings)
{
    return isAbsolute(settings.helperPath) && ::access(settings.helperPath.c_str(), X_OK) == 0;
}

} // namespace

THtmlConverterSettings htmlConverterSettings()
{
    if (g_settings)
        return *g_settings;
    THtmlConverterSettings settings;
    settings.libraryPath = std::string(trimBlanks(getSettingValue(0, kSettingWkHtmlToXLibrary)));
    settings.librarySha256 = std::string(trimBlanks(getSettingValue(0, kSettingWkHtmlToXSha256)));
    const std::string length(trimBlanks(getSettingValue(0, kSettingWkHtmlToXLength)));
    // An absent length must become -1, the value for which helperLibraryArguments leaves the
    // length out, so the empty text is set apart before parsing.
    settings.libraryLength = length.empty() ? -1 : strToInt64M1(length);
    settings.programPath = std::string(trimBlanks(getSettingValue(0, kSettingWkHtmlToPdfProgram)));
    settings.helperPath = helperProgramPath(kWkHtmlToXHelperName);
    return settings;
}

void setHtmlConverterSettings(const THtmlConverterSettings* settings)
{
    if (settings)
        g_settings = *settings;
    else
        g_settings.reset();
    // Both were found out with the settings before; a kept g_libraryReady would let initDLL answer
    // true for a library that was not probed.
    g_libraryReady = false;
    g_patchedQt.clear();
}

THtmlConverterRoad chooseHtmlConverterRoad(const THtmlConverterSettings& settings)
{
    // Only the form of the texts is judged, not whether the files exist. With a digest of 63
    // digits and the program path "/usr/bin/wkhtmltopdf" the answer is Program, although a library
    // path is set.
    if (isAbsolute(settings.libraryPath) && isDigest(settings.librarySha256))
        return THtmlConverterRoad::Library;
    if (isAbsolute(settings.programPath))
        return THtmlConverterRoad::Program;
    return THtmlConverterRoad::None;
}

// Runs the helper with the library arguments and the probe word but without a job, and keeps the
// outcome in g_libraryReady. The two refusals before the run are logged with the path concerned
// and start no process.
bool initDLL()
{
    if (g_libraryReady)
        return true;
    const THtmlConverterSettings settings = htmlConverterSettings();
    if (chooseHtmlConverterRoad(settings) != THtmlConverterRoad::Library) {
        logStatus(3, Status::DllNotFound, kInitRoutine, {}, settings.libraryPath);
        return false;
    }
    if (!helperPresent(settings)) {
        logStatus(3, Status::DllNotFound, kInitRoutine, "helper program missing", settings.helperPath);
        return false;
    }
    TConverterRun run;
    run.program = settings.helperPath;
    run.arguments = helperLibraryArguments(settings);
    run.arguments.emplace_back(wkHtmlToXHelper::kProbe);
    const TConverterRunResult result = runConverterProgram(run);
    relayHelperOutput(result.output);
    g_libraryReady = result.exitCode == wkHtmlToXHelper::Converted;
    return g_libraryReady;
}

bool WkHtmlToXLoaded()
{
    return g_libraryReady;
}

void ReleaseWkHtmlToX() {}

// Does not depend on initDLL: g_libraryReady is not read, and the helper gets path and digest
// again with each job. A missing helper gives false without a log entry.
bool convertWithLibraryHelper(const THtmlConverterSettings& settings, const wkHtmlToXDynamic::TConversionJob& job)
{
    if (!helperPresent(settings))
        return false;
    TConverterRun run;
    run.program = settings.helperPath;
    run.arguments = helperLibraryArguments(settings);
    for (const auto& [name, value] : job.globals)
        run.arguments.insert(run.arguments.end(), {std::string(wkHtmlToXHelper::kGlobal), name, value});
    // The order carries the grouping: each object marker is followed by its own settings. Objects
    // with two settings and one give object, set, set, object, set, where every set brings a name
    // and a value along.
    for (const wkHtmlToXDynamic::TSettingList& object : job.objects) {
        run.arguments.emplace_back(wkHtmlToXHelper::kObject);
        for (const auto& [name, value] : object)
            run.arguments.insert(run.arguments.end(), {std::string(wkHtmlToXHelper::kSet), name, value});
    }
    const TConverterRunResult result = runConverterProgram(run);
    relayHelperOutput(result.output);
    return result.exitCode == wkHtmlToXHelper::Converted;
}

std::vector<std::string> wkHtmlToPdfArguments(const TPrintOrder& order, const std::string& inputFile,
                                              bool withHeaderAndFooter)
{
    const TPrintMargins margins = TPrintOrder::GetPrintMargins(&order);
    std::vector<std::string> args{"--quiet",
                                  "--encoding",
                                  "utf-8",
                                  "--orientation",
                                  order.Landscape ? "Landscape" : "Portrait",
                                  "--margin-top",
                                  margins.MarginTop + "mm",
                                  "--margin-right",
                                  margins.MarginRight + "mm",
                                  "--margin-bottom",
                                  margins.MarginBottom + "mm",
                                  "--margin-left",
                                  margins.MarginLeft + "mm",
                                  "--dpi",
                                  "300",
                                  "--image-dpi",
                                  "300",
                                  "--image-quality",
                                  "90",
                                  "--disable-javascript",
                                  "--enable-local-file-access"};
    // Each switch is followed by its value even when that is empty; leaving an empty text out
    // would make the next switch its value.
    if (withHeaderAndFooter) {
        args.insert(args.end(), {"--header-font-size", "10", "--header-left", order.HeaderLeft, "--header-right",
                                 order.HeaderRight, "--header-spacing", order.HeaderSpacing, "--footer-right",
                                 order.FooterRight, "--footer-spacing", order.FooterSpacing});
    }
    // Input first, output last, as wkhtmltopdf expects them. An absolute path starts with "/", so
    // a file name such as "-x.html" cannot be read as a switch.
    args.push_back(std::filesystem::absolute(inputFile).string());
    args.push_back(std::filesystem::absolute(order.ResultFile).string());
    return args;
}

namespace
{

int g_probeBoundMs = kProbeBoundMs;

// Whether "--version" of the program says "with patched qt"; asked once per program path. Nothing when the user
// stopped the question at its wait panel or the program did not answer it within its bound: the answer is not kept,
// and no conversion follows (a program that cannot tell its version in 30 s is not waited for again).
std::optional<bool> askPatchedQt(const std::string& program, bool& timedOut)
{
    timedOut = false;
    if (const auto known = g_patchedQt.find(program); known != g_patchedQt.end())
        return known->second;
    TConverterRun run;
    run.program = program;
    run.arguments = {"--version"};
    run.timeoutMs = g_probeBoundMs;
    const TConverterRunResult result = runConverterProgram(run);
    timedOut = result.timedOut;
    if (result.stopped || result.timedOut)
        return std::nullopt;
    // A version call that ends with an error code counts as not patched, and this is remembered
    // too: later conversions with this path go without header and footer.
    const bool patched =
        result.exitCode == 0 && asciiLowerCopy(result.output).find("with patched qt") != std::string::npos;
    g_patchedQt[program] = patched;
    return patched;
}

} // namespace

void setConverterProbeBound(int milliseconds)
{
    g_probeBoundMs = milliseconds < 0 ? kProbeBoundMs : milliseconds;
}

bool wkHtmlToPdfProgramPresent(const THtmlConverterSettings& settings)
{
    return isAbsolute(settings.programPath) && ::access(settings.programPath.c_str(), X_OK) == 0;
}

bool convertWithProgram(const THtmlConverterSettings& settings, const TPrintOrder& order, const std::string& inputFile,
                        std::string& errorOutput)
{
    if (!wkHtmlToPdfProgramPresent(settings))
        return false;
    bool probeTimedOut = false;
    const std::optional<bool> patched = askPatchedQt(settings.programPath, probeTimedOut);
    // An empty answer ends the conversion, while a known false goes on without header and footer.
    // The fixed words tell the caller which of the two causes ended it.
    if (!patched) {
        errorOutput = probeTimedOut ? "timeout" : "stopped";
        return false;
    }
    TConverterRun run;
    run.program = settings.programPath;
    run.arguments = wkHtmlToPdfArguments(order, inputFile, *patched);
    // The converter's Qt needs no display for printing.
    run.environment = {"QT_QPA_PLATFORM=offscreen"};
    std::error_code error;
    std::filesystem::remove(order.ResultFile, error); // an old file must not pass for the new one
    const TConverterRunResult result = runConverterProgram(run);
    errorOutput = result.timedOut ? "timeout" : result.errorOutput.substr(0, 500);
    // Both tests are needed: a program that ends with 0 but leaves no PDF has failed, and so has
    // one that leaves a PDF but ends with an error.
    return result.exitCode == 0 && std::filesystem::is_regular_file(order.ResultFile, error);
}
