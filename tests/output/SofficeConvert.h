#pragma once
// The real LibreOffice as a reader of written files: `soffice --headless --convert-to` with a private profile and
// HOME inside the test's temporary folder, so that a run neither reads nor leaves a user's profile.
#include "support/TestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport
{

inline bool sofficeInstalled()
{
    return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

inline std::string singleQuoted(const std::string& text)
{
    return "'" + text + "'";
}

// Converts the files into the folder in one start of soffice; true when it ended well.
inline bool sofficeConvert(const TempDir& temp, const std::string& filter, const std::vector<std::string>& files,
                           const std::string& folder)
{
    std::string command = "HOME=" + singleQuoted(temp.file("home")) + " soffice -env:UserInstallation=file://" +
                          temp.file("profile") + " --headless --convert-to " + singleQuoted(filter) + " --outdir " +
                          singleQuoted(folder);
    for (const std::string& file : files)
        command += " " + singleQuoted(file);
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace testsupport
