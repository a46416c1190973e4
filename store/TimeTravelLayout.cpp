/*
 * Recognises the time travel's folders and files by their names, and scans directories where the
 * disk has to answer. Two private name tests, one for a year folder and one for a month file,
 * carry the rules: the path test applies them from the file name upwards, the folder walk from the
 * client's folder downwards, with a visitor that ends the walk at its first hit. No state is kept
 * between calls. Errors of the scans go into error codes, so an unreadable folder counts as one
 * without matches.
 */
#include "store/TimeTravelLayout.h"

#include "foundation/TextChars.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <vector>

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
    // The exact length is tested first, which makes the indexes 4 to 6 valid. For ".cvd" it is 7 +
    // 4 = 11, so "2024-03.cvd" passes in the folder "2024" and fails in "2023".
    if (name.size() != 7 + extension.size() || !endsWithIgnoringAsciiCase(name, extension) ||
        name.substr(0, 4) != year || name[4] != '-')
        return false;
    // A leading 0 takes 1 to 9 and a leading 1 takes 0 to 2, so "00" and "13" are refused.
    const char tens = name[5];
    const char ones = name[6];
    return (tens == '0' && ones >= '1' && ones <= '9') || (tens == '1' && ones >= '0' && ones <= '2');
}

// Whether visit (path, year) answers true for a file in one of the year folders of a time-travel folder.
template <typename Visit> bool anyFileOfAYear(const fs::path& timeTravelFolder, Visit visit)
{
    // The walk has its own error code and each year folder another: a year that cannot be listed
    // ends only its own loop, and the next year is still visited.
    std::error_code error;
    for (fs::directory_iterator years(timeTravelFolder, error), end; !error && years != end; years.increment(error)) {
        const std::string year = years->path().filename().string();
        std::error_code inner;
        if (!isYearName(year) || !years->is_directory(inner))
            continue;
        for (fs::directory_iterator months(years->path(), inner); !inner && months != end; months.increment(inner))
            if (visit(months->path(), year))
                return true;
    }
    return false;
}

} // namespace

bool isTimeTravelFolderName(std::string_view name, std::string* shortName)
{
    if (!startsWithIgnoringAsciiCase(name, kTimeTravelFolderName))
        return false;
    // "TimeTravel" leaves nothing and "TimeTravel-ab" leaves "-ab"; "TimeTravel-" and
    // "TimeTravels" leave one character and are refused.
    const std::string_view rest = name.substr(kTimeTravelFolderName.size());
    if (!rest.empty() && (rest.size() < 2 || rest.front() != '-'))
        return false;
    // Reached only for an accepted name: a refused one leaves shortName as it was, the plain
    // folder name empties it.
    if (shortName)
        *shortName = rest.empty() ? std::string() : std::string(rest.substr(1));
    return true;
}

// Works on the text of the path alone, from the end upwards, as in
// "TimeTravel-ab/2024/2024-03.cvd".
bool isMonthSnapshotPath(const fs::path& path)
{
    const fs::path yearFolder = path.parent_path();
    const std::string year = yearFolder.filename().string();
    return isYearName(year) && isMonthFileName(path.filename().string(), year, ".cvd") &&
           isTimeTravelFolderName(yearFolder.parent_path().filename().string());
}

bool holdsTimeTravelMonths(const fs::path& folder)
{
    return anyFileOfAYear(folder, [](const fs::path& file, const std::string& year) {
        const std::string name = file.filename().string();
        return isMonthFileName(name, year, ".cvd") || isMonthFileName(name, year, ".tbl");
    });
}

bool isHardLinkOfSnapshot(const fs::path& file, const std::vector<fs::path>& clientFolders)
{
    std::error_code error;
    // A file of one name is no other file's second name: most files end here, before any folder is read.
    if (const std::uintmax_t names = fs::hard_link_count(file, error); error || names < 2)
        return false;
    // Hard links share the file but not the name, so the file's identity is compared. The name
    // test comes first and spares that disk access for other files; a failed comparison counts as
    // no match.
    const auto sameFile = [&file](const fs::path& snapshot, const std::string& year) {
        std::error_code notThere;
        return isMonthFileName(snapshot.filename().string(), year, ".cvd") && fs::equivalent(file, snapshot, notThere);
    };
    std::vector<fs::path> searched{file.parent_path()};
    searched.insert(searched.end(), clientFolders.begin(), clientFolders.end());
    std::vector<fs::path> seen;
    for (const fs::path& client : searched) {
        // Every client folder once, however it is spelt.
        std::error_code unresolved;
        const fs::path folder = fs::weakly_canonical(client, unresolved);
        // The file's own folder is often a client folder too, hence the comparison of resolved
        // paths. A bare file name has an empty parent path, which is skipped.
        if (client.empty() || std::find(seen.begin(), seen.end(), folder) != seen.end())
            continue;
        seen.push_back(folder);
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (std::error_code typeError; isTimeTravelFolderName(it->path().filename().string()) &&
                                           it->is_directory(typeError) && anyFileOfAYear(it->path(), sameFile))
                return true;
        error.clear();
    }
    return false;
}
