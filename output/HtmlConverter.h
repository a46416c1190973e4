#pragma once
// The external HTML-to-PDF converter, reached in one of two ways:
// - the wkhtmltox library, which the helper program "clavora-wkhtmltox" (beside the program file) loads after
//   checking its SHA-256 digest; the library brings its own Qt, so it never enters this process;
// - the wkhtmltopdf program, started with an argument vector.
// Both are configured only in the program-wide settings, never in a client's data folder. Without a configured
// library and digest the library road is closed; there is no built-in digest.
#include "output/wkhtmltox/WkHtmlToXConvert.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TPrintOrder;

inline constexpr std::string_view kSettingWkHtmlToXLibrary = "WkHtmlToXLibrary";     // absolute path
inline constexpr std::string_view kSettingWkHtmlToXSha256 = "WkHtmlToXSha256";       // 64 hexadecimal digits
inline constexpr std::string_view kSettingWkHtmlToXLength = "WkHtmlToXLength";       // bytes, optional
inline constexpr std::string_view kSettingWkHtmlToPdfProgram = "WkHtmlToPdfProgram"; // absolute path
inline constexpr std::string_view kWkHtmlToXHelperName = "clavora-wkhtmltox";

struct THtmlConverterSettings {
    std::string libraryPath;
    std::string librarySha256;
    std::int64_t libraryLength = -1; // not checked
    std::string programPath;
    std::string helperPath;
};

enum class THtmlConverterRoad { None, Library, Program };

// The settings in use: the program-wide ones (the program's own helper, helperProgramPath) unless a test set others.
THtmlConverterSettings htmlConverterSettings();
// nullptr returns to the program-wide settings; also forgets the library probe.
void setHtmlConverterSettings(const THtmlConverterSettings* settings);

// The library when its absolute path and a digest of 64 hexadecimal digits are set, else the program when its
// absolute path is set, else none.
THtmlConverterRoad chooseHtmlConverterRoad(const THtmlConverterSettings& settings);

// The library as the helper sees it: one probe run checks, loads and initialises it. After a success every later
// call answers true at once; after a failure the next call probes again. The helper's messages and status-log
// entries are shown and logged here.
bool initDLL();
bool WkHtmlToXLoaded();
// Nothing: the library lives in the helper only.
void ReleaseWkHtmlToX();

// One conversion by the helper: true when it converted.
bool convertWithLibraryHelper(const THtmlConverterSettings& settings, const wkHtmlToXDynamic::TConversionJob& job);

// The wkhtmltopdf program's argument vector for one input file; header and footer only when the program was built
// with its patched Qt (the only build that draws them).
std::vector<std::string> wkHtmlToPdfArguments(const TPrintOrder& order, const std::string& inputFile,
                                              bool withHeaderAndFooter);
// The bound of the program's "--version" question (kProbeBoundMs unless set; negative restores it), for tests that
// cannot wait for it.
inline constexpr int kProbeBoundMs = 30000;
void setConverterProbeBound(int milliseconds);
// True when the configured program is there and may be run.
bool wkHtmlToPdfProgramPresent(const THtmlConverterSettings& settings);
// One conversion by the program: true when it ended with 0 and the PDF file is there. What it said on its error
// output (cut short) is handed back.
bool convertWithProgram(const THtmlConverterSettings& settings, const TPrintOrder& order, const std::string& inputFile,
                        std::string& errorOutput);
