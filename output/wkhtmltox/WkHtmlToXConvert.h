#pragma once
// The call sequence of one conversion by the wkhtmltox library: global settings, the converter, one object per
// page file, convert, and every object destroyed again. The settings are the driver's; this only hands them on.
#include <string>
#include <utility>
#include <vector>

namespace wkHtmlToXDynamic
{

using TSettingList = std::vector<std::pair<std::string, std::string>>;

struct TConversionJob {
    TSettingList globals;
    std::vector<TSettingList> objects; // one per page file, "page" among its settings
};

// Runs the job on the initialised library (initDLL first). True when an object was added and the library's
// convert answered other than 0.
bool convertWithLibrary(const TConversionJob& job);

} // namespace wkHtmlToXDynamic
