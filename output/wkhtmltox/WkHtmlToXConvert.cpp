/*
 * Builds settings, converter and objects through the library's entry points, converts once and
 * destroys what it created before the result goes back.
 */
#include "output/wkhtmltox/WkHtmlToXConvert.h"

#include "output/wkhtmltox/WkHtmlToXDynamic.h"

namespace wkHtmlToXDynamic
{

bool convertWithLibrary(const TConversionJob& job)
{
    const TEntryPoints& lib = entryPoints();
    // The entry table is filled as a whole by a successful initDLL and emptied after a failed one,
    // so this one pointer answers for the others.
    if (!lib.init)
        return false;
    wkhtmltopdf_global_settings* globals = lib.create_global_settings();
    for (const auto& [name, value] : job.globals)
        lib.set_global_setting(globals, name.c_str(), value.c_str());
    wkhtmltopdf_converter* converter = lib.create_converter(globals);

    std::vector<wkhtmltopdf_object_settings*> objects;
    for (const TSettingList& settings : job.objects) {
        wkhtmltopdf_object_settings* object = lib.create_object_settings();
        for (const auto& [name, value] : settings)
            lib.set_object_setting(object, name.c_str(), value.c_str());
        lib.add_object(converter, object, nullptr);
        objects.push_back(object);
    }
    // Without objects convert is not called and the job counts as failed, but the cleanup below
    // still runs.
    const bool converted = !objects.empty() && lib.convert(converter) != 0;

    lib.destroy_converter(converter);
    lib.destroy_global_settings(globals);
    for (wkhtmltopdf_object_settings* object : objects)
        lib.destroy_object_settings(object);
    return converted;
}

} // namespace wkHtmlToXDynamic
