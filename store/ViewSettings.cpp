/*
 * Holds two pieces of state shared by views, and reads the start page's kind from the database.
 * The set of kinds is a string used as a set of bytes; SetSomeView changes and stores it, and the
 * toggle goes through it. Template paths are filled in by the loader and then picked by action and
 * kind, with the file's existence tested at each lookup.
 */
#include "store/ViewSettings.h"

#include "foundation/SettingsFiles.h"
#include "foundation/StringCuts.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <charconv>
#include <filesystem>

std::string SomeViewsSet;
std::array<std::string, 6> FormTemplateFiles;

bool SetSomeView(int kind, int value)
{
    // Without this limit the cast to one byte would fold kinds together: 260 would become 4.
    if (kind < 0 || kind > 255)
        return false;
    const char byte = static_cast<char>(kind);
    const std::size_t at = SomeViewsSet.find(byte);
    bool changed = false;
    // A full set takes no further kind, so the answer can be false although 1 was asked for.
    if (value == 1 && at == std::string::npos && SomeViewsSet.size() < kSomeViewsMax) {
        SomeViewsSet += byte;
        changed = true;
    } else if (value == 0 && at != std::string::npos) {
        SomeViewsSet.erase(at, 1);
        changed = true;
    }
    if (changed)
        (void)setSettingValue(1, "SomeViews", SomeViewsSet);
    return SomeViewsSet.find(byte) != std::string::npos;
}

bool ToggleSomeView(int kind)
{
    const bool present = kind >= 0 && kind <= 255 && SomeViewsSet.find(static_cast<char>(kind)) != std::string::npos;
    return SetSomeView(kind, present ? 0 : 1);
}

void LoadFormTemplateNames(int scope)
{
    std::string settingsFile;
    programSettingsFileName(settingsFile);
    const std::filesystem::path settingsPath(settingsFile);
    if (settingsFile.empty() || !settingsPath.is_absolute())
        return;
    const std::filesystem::path folder = settingsPath.parent_path();
    for (int slot = 1; slot <= 5; ++slot) {
        std::string& target = FormTemplateFiles[static_cast<std::size_t>(slot)];
        // A filled slot is kept, so after calls with two scopes the first one's values win and the
        // second only fills gaps.
        if (!target.empty())
            continue;
        const std::string value = trimStr(getSettingValue(scope, "FormTemplate" + std::to_string(slot)));
        if (value.empty())
            continue;
        const std::filesystem::path file(value);
        target = file.is_absolute() ? value : (folder / file).lexically_normal().string();
    }
}

std::string FormTemplateFile(int action, int kind)
{
    int slot = 0;
    // Has to come before the tests of the kind alone, which would give kinds 4 and 5 slot 3. Kinds
    // without a rule stay at slot 0, which the loader does not fill.
    if (action == 6 && (kind == 4 || kind == 5))
        slot = 5;
    else if (kind == 2)
        slot = 1;
    else if (kind == 3 || kind == 6)
        slot = 2;
    else if (kind == 4 || kind == 5)
        slot = 3;
    const std::string& file = FormTemplateFiles[static_cast<std::size_t>(slot)];
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec))
        return {};
    return file;
}

std::int32_t getDbSettingStic(TMiniDB* db)
{
    if (!db || !db->isOpen())
        return kKindKey;
    const std::string text = db->getUserIniValue("stic");
    std::int32_t kind = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), kind);
    // The number must reach the end of the text: "4x" stops early, " 4" does not start with a
    // digit, and a number too large sets the error; each gives the keys' page.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || kind == 0)
        return kKindKey;
    return kind;
}
