// A stand-in for the wkhtmltox converter library. Every call and setting it receives is appended to the file named
// by FAKE_WKHTMLTOX_LOG as one tab-separated line; loading it writes "loaded". FAKE_WKHTMLTOX_INIT and
// FAKE_WKHTMLTOX_CONVERT set what init and convert answer (1 when unset); a page file's content is logged too; a
// successful convert writes a stub PDF to the "out" setting. Built without one entry point when
// FAKE_WITHOUT_DESTROY_OBJECT is defined.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Opens, appends and closes on each call, so a line is in the file as soon as the logged call
// returns, even while the library stays loaded.
void logLine(const std::string& line)
{
    // Read afresh on each call; with the variable unset nothing is logged and the calls work as
    // usual.
    const char* file = std::getenv("FAKE_WKHTMLTOX_LOG");
    if (!file)
        return;
    if (FILE* f = std::fopen(file, "a")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

// The variable is read at the time of the call, so a test can change the answer between calls. "0"
// gives 0, and so does text that doesn't start with a number, since atoi finds no digits.
int answer(const char* variable)
{
    const char* value = std::getenv(variable);
    return value ? std::atoi(value) : 1;
}

// Shared base of both settings types: id is filled for object settings, out for global settings.
struct Settings {
    int id = 0;
    std::string out;
};

// Counts up for as long as the library stays loaded and is never reset: the first object logs id
// 1, the second id 2.
int g_nextObject = 0;

// Runs while the loader brings the library in, before any entry point can be called, so "loaded"
// comes first in the log of that load.
__attribute__((constructor)) void onLoad()
{
    logLine("loaded");
}

} // namespace

struct wkhtmltopdf_global_settings : Settings {
};
struct wkhtmltopdf_object_settings : Settings {
};
struct wkhtmltopdf_converter {
    std::string out;
};

extern "C" {

__attribute__((visibility("default"))) int wkhtmltopdf_init(int useGraphics)
{
    logLine("init\t" + std::to_string(useGraphics));
    return answer("FAKE_WKHTMLTOX_INIT");
}

__attribute__((visibility("default"))) wkhtmltopdf_global_settings* wkhtmltopdf_create_global_settings()
{
    logLine("create_global_settings");
    return new wkhtmltopdf_global_settings;
}

__attribute__((visibility("default"))) int wkhtmltopdf_set_global_setting(wkhtmltopdf_global_settings* settings,
                                                                          const char* name, const char* value)
{
    logLine(std::string("set_global_setting\t") + name + "\t" + value);
    // Only "out" is kept, because convert needs it; other names are just logged and accepted.
    if (std::string(name) == "out")
        settings->out = value;
    return 1;
}

__attribute__((visibility("default"))) wkhtmltopdf_object_settings* wkhtmltopdf_create_object_settings()
{
    auto* object = new wkhtmltopdf_object_settings;
    object->id = ++g_nextObject;
    logLine("create_object_settings\t" + std::to_string(object->id));
    return object;
}

__attribute__((visibility("default"))) int wkhtmltopdf_set_object_setting(wkhtmltopdf_object_settings* settings,
                                                                          const char* name, const char* value)
{
    logLine("set_object_setting\t" + std::to_string(settings->id) + "\t" + name + "\t" + value);
    // The page is read at this moment, so the log keeps its text even if the file is deleted
    // before convert.
    if (std::string(name) == "page") {
        std::string content;
        if (FILE* f = std::fopen(value, "rb")) {
            char buffer[256];
            // One read, so at most the first 256 bytes are logged. A file that can't be opened
            // still gets its page_content line, with empty content.
            content.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
            std::fclose(f);
        }
        logLine("page_content\t" + std::to_string(settings->id) + "\t" + content);
    }
    return 1;
}

__attribute__((visibility("default"))) wkhtmltopdf_converter*
wkhtmltopdf_create_converter(wkhtmltopdf_global_settings* settings)
{
    logLine("create_converter");
    // Copies the output path, so "out" must be set before this call; later changes to the settings
    // don't reach the converter.
    return new wkhtmltopdf_converter{settings->out};
}

__attribute__((visibility("default"))) void
wkhtmltopdf_add_object(wkhtmltopdf_converter*, wkhtmltopdf_object_settings* settings, const char* data)
{
    logLine("add_object\t" + std::to_string(settings->id) + "\t" + (data ? data : "(null)"));
}

__attribute__((visibility("default"))) int wkhtmltopdf_convert(wkhtmltopdf_converter* converter)
{
    logLine("convert");
    const int result = answer("FAKE_WKHTMLTOX_CONVERT");
    // An answer of 0 leaves the output path untouched.
    if (result != 0) {
        if (FILE* f = std::fopen(converter->out.c_str(), "wb")) {
            std::fputs("%PDF-1.4\n%%EOF\n", f);
            std::fclose(f);
        }
    }
    return result;
}

__attribute__((visibility("default"))) void wkhtmltopdf_destroy_converter(wkhtmltopdf_converter* converter)
{
    logLine("destroy_converter");
    delete converter;
}

__attribute__((visibility("default"))) void wkhtmltopdf_destroy_global_settings(wkhtmltopdf_global_settings* settings)
{
    logLine("destroy_global_settings");
    delete settings;
}

#ifndef FAKE_WITHOUT_DESTROY_OBJECT
__attribute__((visibility("default"))) void wkhtmltopdf_destroy_object_settings(wkhtmltopdf_object_settings* settings)
{
    // The id is logged before the delete, as it lives in the object being freed.
    logLine("destroy_object_settings\t" + std::to_string(settings->id));
    delete settings;
}
#endif
}
