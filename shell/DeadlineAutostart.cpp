#include "shell/DeadlineAutostart.h"

#include "foundation/MandantUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/ProcessStart.h"
#include "shell/Install.h"
#include "shell/InstallSetup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

std::string AutostartFolder()
{
    fs::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        base = fs::path(home) / ".config";
    else
        return {};
    const fs::path folder = base / "autostart";
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder, error))
        return {};
    return folder.string() + "/";
}

std::string AutostartFileName(std::string_view name)
{
    // The name comes from a language text: it must stay one file name inside the autostart folder.
    constexpr std::string_view extension = ".desktop";
    std::string stem(name);
    if (stem.size() >= extension.size() &&
        stem.compare(stem.size() - extension.size(), extension.size(), extension) == 0)
        stem.resize(stem.size() - extension.size());
    for (char& c : stem)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    if (stem.empty() || stem == "." || stem == "..")
        stem = "Clavora" + stem;
    return stem + std::string(extension);
}

namespace
{

// Desktop entries: an argument in double quotes, with ", `, $ and \ escaped; a literal % is doubled.
std::string quotedArgument(std::string_view argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '\\') {
            quoted += "\\\\\\\\"; // escaped for the quoting, then for the string value
            continue;
        }
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string AutostartExecLine(std::string_view programFile, const std::vector<std::string>& arguments)
{
    std::string line = quotedArgument(programFile) + " DeadlineCheck";
    for (const std::string& argument : arguments)
        line += " " + quotedArgument(argument);
    return line;
}

std::vector<std::string> DeadlineCheckArguments()
{
    std::vector<std::string> arguments;
    if (PgmParams().findParam("datapath") > 0 && !gBaseDataFolder.empty())
        arguments.push_back("datapath=" + gBaseDataFolder);
    // The check asks in the language this station works in, whatever the desktop's locale at login.
    if (std::string language = InstanceLanguageArgument(); !language.empty())
        arguments.push_back(std::move(language));
    return arguments;
}

bool CreateDeadlineCheckAutostart(const std::string& folder, std::string_view name, std::string_view programFile,
                                  const std::vector<std::string>& arguments)
{
    if (folder.empty() || programFile.empty())
        return false;
    std::string displayName(name);
    for (char& c : displayName)
        if (c == '\n' || c == '\r')
            c = ' ';
    // Named after its installation, so that two installations keep their entries apart; the program's icon marks it
    // as made by an installation, whose uninstall (or next install) removes it once the program is gone.
    const fs::path file = fs::path(folder) / deadlineCheckLauncherName(std::string(name), std::string(programFile));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << displayName << "\n"
        << "Exec=" << AutostartExecLine(programFile, arguments) << "\n"
        << "Icon=" << fs::path(programFile).parent_path().string() << "/" << kProgramIconFile << "\n"
        << "Terminal=false\n";
    out.close();
    return static_cast<bool>(out);
}
