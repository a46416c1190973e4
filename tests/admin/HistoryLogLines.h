#pragma once
// The history log of a year as another workstation reads it from the client folder.
#include "foundation/LogFilesUnit.h"
#include "foundation/StringList.h"

#include <string>
#include <vector>

namespace admintest
{

// The year's lines, without the file's marker line.
inline std::vector<std::string> historyLogLines(const std::string& folder, int year)
{
    TLogFilesList other;
    other.setLocation(folder, "Log", ".cvl", false);
    const TStringList* lines = other.getLines(std::to_string(year));
    std::vector<std::string> out;
    if (lines)
        for (int i = 0; i < lines->count(); ++i)
            if (lines->strings(i) != "\x01")
                out.push_back(lines->strings(i));
    return out;
}

} // namespace admintest
