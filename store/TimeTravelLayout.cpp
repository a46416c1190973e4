#include "store/TimeTravelLayout.h"

#include "foundation/TextChars.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace
{

bool isYearName(std::string_view name)
{
    return name.size() == 4 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<year>-<mm>" + extension, month 01 to 12, the year that of its folder.
bool isMonthFileName(std::string_view name, std::string_view year, std::string_view extension)
{
    if (name.size() != 7 + extension.size() || !endsWithIgnoringAsciiCase(name, extension) ||
        name.substr(0, 4) != year || name[4] != '-')
        return false;
    const char tens = name[5];
    const char ones = name[6];
    return (tens == '0' && ones >= '1' && ones <= '9') || (tens == '1' && ones >= '0' && ones <= '2');
}

} // namespace

bool isTimeTravelFolderName(std::string_view name, std::string* shortName)
{
    if (!startsWithIgnoringAsciiCase(name, kTimeTravelFolderName))
        return false;
    const std::string_view rest = name.substr(kTimeTravelFolderName.size());
    if (!rest.empty() && (rest.size() < 2 || rest.front() != '-'))
        return false;
    if (shortName)
        *shortName = rest.empty() ? std::string() : std::string(rest.substr(1));
    return true;
}

bool isMonthSnapshotPath(const fs::path& path)
{
    const fs::path yearFolder = path.parent_path();
    const std::string year = yearFolder.filename().string();
    return isYearName(year) && isMonthFileName(path.filename().string(), year, ".cvd") &&
           isTimeTravelFolderName(yearFolder.parent_path().filename().string());
}
