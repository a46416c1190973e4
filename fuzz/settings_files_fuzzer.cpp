// Any bytes as the name=value files a user or an installation hands over: the program settings file
// ("Clavora.ini", beside the program), the registry stand-in ("registry.ini", with the settings kept in its value
// "ini") and the client register ("automaticRegister.csv", and an alternative register). Each is read as the
// program reads it and its values looked up; a value written into the registry file reads back as written, and the
// register lines that reach the register are those the file holds. Nothing may crash or read outside its bytes.
#include "FuzzFiles.h"

#include "foundation/MandantUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/Registry.h"
#include "foundation/SettingsFiles.h"
#include "platform/Folders.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace
{

struct Files {
    std::string folder; // with trailing "/": the program's folder, the base data folder, the config folders' root
    std::string settings;
    std::string registry;
    std::string clientRegister;
    std::string altRegister;
};

const Files& files()
{
    static const Files paths = [] {
        const std::string folder = fuzzTempFolder();
        ::setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
        setCommonFolderRoots(folder + "etc", folder + "var");
        gPgmSet.programFileFolder = folder;
        gPgmSet.registryKey = "Software\\Olvar\\Clavora";
        gBaseDataFolder = folder;
        Files made{folder, folder + std::string(kSettingsFileName), registryFileName(false),
                   folder + "automaticRegister.csv", folder + "register.txt"};
        std::filesystem::create_directories(std::filesystem::path(made.registry).parent_path());
        gAltRegisterFile = made.altRegister;
        return made;
    }();
    return paths;
}

// The names of the name=value lines.
template <typename Each> void eachName(std::string_view bytes, Each each)
{
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = bytes.substr(start, end - start);
        if (const std::size_t equals = line.find('='); equals != std::string_view::npos && equals > 0)
            each(line.substr(0, equals));
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Files& f = files();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    writeFuzzFile(f.settings, bytes);
    resetSettingsStores();
    (void)getSettingValue(0, "DataPath");
    (void)getSettingValue(0, "DocPath");
    eachName(bytes, [](std::string_view name) { (void)getSettingValue(0, name); });

    writeFuzzFile(f.registry, bytes);
    resetSettingsStores();
    (void)regReadString(false, kRegExec);
    (void)getRegistrySetting("Lng");
    eachName(bytes, [](std::string_view name) {
        (void)getRegistrySetting(name);
        std::string value;
        (void)regReadValue(false, name.substr(0, 64), value);
    });
    const std::string probe(bytes.substr(0, 40));
    if (regWriteString(false, "FuzzProbe", probe) && !probe.empty() && regReadString(false, "FuzzProbe") != probe)
        std::abort();

    writeFuzzFile(f.clientRegister, bytes);
    writeFuzzFile(f.altRegister, bytes);
    TMandantInfosArray entries;
    (void)readRegisterFile(true, entries);
    (void)readRegisterFile(false, entries);
    for (const TMandantInfoRec& entry : entries) {
        std::string text;
        registerEntryKey(text, &entry);
        registerEntryFilePath(text, &entry, "TimeTravel");
        dataFolderName(text, &entry);
    }
    reloadClientRegister();
    return 0;
}
