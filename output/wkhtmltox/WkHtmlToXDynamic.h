#pragma once
// The wkhtmltox converter library, loaded at run time. It brings a Qt of its own, so this unit and the helper
// program that uses it link no Qt; the program itself reaches the library only through that helper.
//
// The library file, its SHA-256 digest and (optionally) its length come from the program-wide settings; there is
// no built-in digest. The file is read once, its bytes are hashed, and exactly those bytes are loaded from a sealed
// in-memory file, so a file changed between the check and the load cannot slip through.
#include "foundation/ErrorUnit.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wkHtmlToXDynamic
{

// Language texts shown with the library's path.
inline constexpr std::int32_t kTextLibraryRefused = 67;     // wrong length or digest
inline constexpr std::int32_t kTextLibraryLoadFailed = 168; // the system refused to load it

struct TLibraryConfig {
    std::string path;         // absolute
    std::string sha256;       // 64 hexadecimal digits
    std::int64_t length = -1; // -1: not checked
};

// Where the unit's messages and status-log entries go (the helper prints them, tests record them).
struct TLoaderSinks {
    void (*showError)(std::int32_t textNumber, const std::string& path) = nullptr;
    void (*logStatus)(int level, Status code, std::string_view routine, std::string_view detail,
                      std::string_view info) = nullptr;
};

void setLibraryConfig(TLibraryConfig config);
const TLibraryConfig& libraryConfig();
void setLoaderSinks(TLoaderSinks sinks);

// Checks and loads the configured file; the path is handed back. nullptr without a configured file (no message),
// for a file of the wrong length or digest (text 67) and when loading fails (text 168).
void* LoadWkHtmlToXLibrary(std::string& path);
// Loads, resolves and initialises the library once; true when it is usable. A failed attempt unloads it again,
// so the next call tries anew.
bool initDLL();
bool WkHtmlToXLoaded();
// Nothing: the library stays loaded to the end of the process.
void ReleaseWkHtmlToX();

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// The converter's C entry points, valid after a successful initDLL.
struct wkhtmltopdf_global_settings;
struct wkhtmltopdf_object_settings;
struct wkhtmltopdf_converter;

struct TEntryPoints {
    int (*init)(int useGraphics) = nullptr;
    wkhtmltopdf_global_settings* (*create_global_settings)() = nullptr;
    int (*set_global_setting)(wkhtmltopdf_global_settings*, const char* name, const char* value) = nullptr;
    wkhtmltopdf_object_settings* (*create_object_settings)() = nullptr;
    int (*set_object_setting)(wkhtmltopdf_object_settings*, const char* name, const char* value) = nullptr;
    wkhtmltopdf_converter* (*create_converter)(wkhtmltopdf_global_settings*) = nullptr;
    void (*add_object)(wkhtmltopdf_converter*, wkhtmltopdf_object_settings*, const char* data) = nullptr;
    int (*convert)(wkhtmltopdf_converter*) = nullptr;
    void (*destroy_converter)(wkhtmltopdf_converter*) = nullptr;
    void (*destroy_global_settings)(wkhtmltopdf_global_settings*) = nullptr;
    void (*destroy_object_settings)(wkhtmltopdf_object_settings*) = nullptr;
};

const TEntryPoints& entryPoints();

// Unloads the library and forgets the failure flag (tests only).
void resetForTests();

} // namespace wkHtmlToXDynamic
