/*
 * Moves files from the bundle sections of the running program to disk, both for a real
 * installation and for a program started straight from its setup. Either way copyProgramFiles
 * takes sections out of the bundle and hands each file to a TInstall object, with the order record
 * supplying the target folder. A start from the setup takes the reduced copy into a temporary
 * folder and then points the global program settings there. Single files can also be read from a
 * group in memory, without touching the disk. The global settings must be filled before
 * InstallSetupServices runs, because it looks for "System" below the program file's folder.
 */
#include "shell/InstallSetup.h"

#include "foundation/CommandStrUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/GuidText.h"
#include "foundation/InstanceTemp.h"
#include "foundation/PackedSysFiles.h"
#include "foundation/PgmSet.h"
#include "foundation/TextChars.h"
#include "shell/FileSections.h"
#include "shell/Install.h"
#include "shell/MakeSetup.h"
#include "shell/StartModeEntries.h"

#include <filesystem>

namespace
{

constexpr std::uint8_t kGroup = 1;

std::string slashed(std::string_view path)
{
    std::string result(path);
    for (char& c : result)
        if (c == '\\')
            c = '/';
    return result;
}

// A group's name stays inside the target folder: relative, without ".." steps.
bool isSafeRelativeName(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return false;
    // Looks at each part between slashes: "a/../b" gives "a", then ".." at positions 2 to 4 and is
    // refused, while "a..b" is one part and passes. Only "/" separates parts here, so backslashes
    // must have been converted beforehand.
    std::size_t begin = 0;
    while (begin <= name.size()) {
        const std::size_t end = std::min(name.find('/', begin), name.size());
        if (name.compare(begin, end - begin, "..") == 0)
            return false;
        begin = end + 1;
    }
    return true;
}

// Of the program files, a program started from its setup needs only its helpers: they are unpacked into the
// folder, executable by the owner alone, as the folder is the instance's own. A helper the bundle lacks or that
// cannot be written stays missing, as in an installation without it, and its reader says so.
void unpackHelperPrograms(TInstall& install, const std::string& folder)
{
    TFileSections* sections = ProgramFileSections();
    std::string group;
    if (!sections || !sections->ExtractSection(kSectionPgmFiles, true, group))
        return;
    for (const char* helper : kHelperPrograms) {
        std::string bytes;
        // A missing entry gives true with empty bytes, so both tests are needed to avoid writing
        // an empty helper.
        if (!ReadPackedSysFile(group, helper, bytes) || bytes.empty())
            continue;
        const std::string path = folder + helper;
        std::error_code error;
        // Replacing the permissions, not adding to them, also takes away whatever group and others
        // were given when the file was created.
        if (install.WriteFile(path, bytes))
            std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
    }
}

} // namespace

void InstallDefaults(TInstallOptions& options)
{
    // Starts from a fresh record so that no value from an earlier use survives in a field not set
    // below.
    options = TInstallOptions();
    options.DisplayName = gPgmSet.title.empty() ? "Clavora" : gPgmSet.title;
    options.Version = gPgmSet.version.empty() ? "2024-04b" : gPgmSet.version;
    options.ProductId = "Clavora";
    options.ExeName = kProgramFileName;
    options.Publisher = "Olvar GmbH";
    options.InfoUrl = "https://www.olvar.de/clavora";
    options.EstimatedSizeKB = 43008;
}

bool WriteFileGroup(std::string_view group, const std::string& targetFolder, TInstall& install)
{
    TCommandStr commands;
    commands.setText(group);
    TCommandRec rec;
    std::string pendingName;
    bool namePending = false;
    while (commands.readRecord(rec) == kCommandRecord) {
        if (rec.type == kGroupNameRecord) {
            // Two names in a row mean that the first has no data, so the group is malformed. Files
            // written before this point stay on disk.
            if (namePending)
                return false;
            pendingName = slashed(commandRecDataToStr(&rec));
            namePending = true;
        } else if (rec.type == kGroupDataRecord) {
            // The name was converted to "/" when it was read, which the check relies on. It has to
            // pass before it is joined to the target folder.
            if (!namePending || !isSafeRelativeName(pendingName))
                return false;
            const std::string_view bytes(reinterpret_cast<const char*>(rec.data), static_cast<std::size_t>(rec.length));
            if (!install.WriteFile(targetFolder + pendingName, bytes))
                return false;
            namePending = false;
        } else {
            // A record of another type breaks the pair: a data record after it has no name and is
            // refused.
            namePending = false;
        }
    }
    // The loop ends both at the end of the text and at a record that can't be read; only this
    // query tells them apart.
    return !commands.damaged();
}

bool ReadPackedSysFile(std::string_view group, std::string_view relativePath, std::string& bytes)
{
    bytes.clear();
    // Both sides of the comparison get the same form, so "system\clavora.svg" finds
    // "System/clavora.svg".
    const std::string wanted = asciiUpperCopy(slashed(relativePath));
    TCommandStr commands;
    commands.setText(group);
    TCommandRec rec;
    bool namePending = false;
    bool nameMatches = false;
    while (commands.readRecord(rec) == kCommandRecord) {
        if (rec.type == kGroupNameRecord) {
            if (namePending)
                return false;
            namePending = true;
            nameMatches = asciiUpperCopy(slashed(commandRecDataToStr(&rec))) == wanted;
        } else if (rec.type == kGroupDataRecord) {
            if (!namePending)
                return false;
            if (nameMatches) {
                // The first match ends the search, so a later entry of the same name or damage
                // further on goes unnoticed.
                bytes = commandRecDataToStr(&rec);
                return true;
            }
            namePending = false;
        } else {
            namePending = false;
        }
    }
    return !commands.damaged();
}

void ReadSysFileFromSections(std::string& bytes, std::string_view groupName, std::string_view path)
{
    bytes.clear();
    std::string relative = slashed(path);
    // For "/opt/clavora/System/a.txt" the match is at 12 and 13 characters go, leaving
    // "System/a.txt". A path that already begins with "System/" has no slash before it and stays
    // whole.
    const auto cut = relative.find("/System/");
    if (cut != std::string::npos)
        relative.erase(0, cut + 1);
    TFileSections* sections = ProgramFileSections();
    std::string group;
    if (!sections || !sections->ExtractSection(groupName, true, group))
        return;
    if (!ReadPackedSysFile(group, relative, bytes))
        bytes.clear();
}

bool ExtractSectionToFile(bool write, TFileSections* sections, TInstall* install, std::string_view sectionName,
                          const std::string& path)
{
    if (!sections)
        sections = ProgramFileSections();
    if (!sections || !sections->LoadArea())
        return false;
    std::string data;
    if (!sections->ExtractSection(sectionName, true, data))
        return false;
    // The section has been extracted by now, so a check without writing also fails when the
    // section is there but can't be extracted.
    if (!write)
        return true;
    if (install)
        return install->WriteFile(path, data);
    return saveStringToFile(path, data) == Status::Ok;
}

bool WriteFolderIdIni(TInstall& install, const std::string& systemFolder)
{
    // A new GUID is made on every call, so installing again over the same folder changes its
    // Folder.GUID.
    TGUID guid;
    if (!createGuid(guid))
        return false;
    const std::string text = "Folder.Id=Olvar.Clavora.System\r\nApp.Id=Olvar.Clavora\r\nApp.Version=" +
                             (gPgmSet.version.empty() ? std::string("2024-04b") : gPgmSet.version) +
                             "\r\nFolder.GUID=" + guidToStr(guid) + "\r\n";
    return install.WriteFile(systemFolder + "FolderId.ini", text);
}

void RemoveObsoleteFiles(TInstall& install)
{
    const TInstallOrderRec* order = install.order();
    // With an empty target the names below would be relative and would delete from the current
    // directory.
    if (!order || order->DestPath8.empty())
        return;
    const std::string& target = order->DestPath8;
    std::error_code error;
    std::filesystem::remove(target + "uninstall.exe", error);
    const std::filesystem::path help(target + "Help");
    // The status of the link itself is asked for, so a "Help" that is a symbolic link is left
    // alone, along with the folder it points to.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(help, error)))
        std::filesystem::remove_all(help, error);
    for (const char* name : {"Clavora.lng", "DemoTour.lng", "DemoData-DE-PL.csv", "LockingPlan.lng", "SoCert.xml"})
        std::filesystem::remove(target + "System/" + name, error);
}

bool copyProgramFiles(TInstall& install, bool full, bool write)
{
    const TInstallOrderRec* order = install.order();
    // The order is needed only for writing; a check run may come without one, and the target then
    // stays empty.
    if (write && (!order || order->DestPath8.empty())) {
        DebugShowMessage("Err #294");
        return false;
    }
    TFileSections* sections = ProgramFileSections();
    if (!sections || !sections->LoadArea()) {
        DebugShowMessage("Err #295");
        return false;
    }
    const std::string target = write ? order->DestPath8 : std::string();
    const std::string systemFolder = target + "System/";
    // Without write, a group counts as good once it can be extracted; its records are not parsed.
    auto copyGroup = [&](const char* name) {
        std::string group;
        if (!sections->ExtractSection(name, true, group))
            return false;
        return !write || WriteFileGroup(group, target, install);
    };
    if (full && !copyGroup(kSectionPgmFiles))
        return false;
    // The program and its helpers are started: they must be executable.
    if (full && write) {
        std::vector<std::string> programs{install.ProgramExePath()};
        for (const char* helper : kHelperPrograms)
            programs.push_back(target + helper);
        for (const std::string& program : programs) {
            std::error_code error;
            // Execute rights are added to those present, so 0644 becomes 0755. Programs that are
            // not there are skipped, and a failed change does not stop the installation.
            if (!program.empty() && std::filesystem::is_regular_file(program, error))
                std::filesystem::permissions(program,
                                             std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec,
                                             std::filesystem::perm_options::add, error);
        }
    }
    for (const char* name : {kSectionMiscSysFiles, kSectionLngDE, kSectionLngEN})
        if (!copyGroup(name))
            return false;
    // The path is recorded even when the copy is not full and nothing is written, or when an
    // optional section is absent.
    auto copySingle = [&](const std::string& path, const char* section, bool optional) {
        if (write)
            install.RecordFile(path);
        if (!full)
            return true;
        if (optional && !sections->SectionExists(section))
            return true;
        return ExtractSectionToFile(write, sections, &install, section, path);
    };
    if (!copySingle(target + kGuideFileDE, kSectionGuideDE, false) ||
        !copySingle(target + kGuideFileEN, kSectionGuideEN, false))
        return false;
    // The HTML-to-PDF library is optional: a bundle built without it installs without it.
    if (!copySingle(systemFolder + kHtmlToPdfLibrary, kSectionHtmlToPdf, true))
        return false;
    if (!write)
        return true;
    if (!WriteFolderIdIni(install, systemFolder))
        return false;
    const std::string settings = target + "Clavora.ini";
    // Existing settings are kept; an empty file is created only where there is none.
    if (!isRegularFile(settings) && !install.WriteFile(settings, ""))
        return false;
    if (full)
        RemoveObsoleteFiles(install);
    return true;
}

bool EnsureHtmlToPdfLibrary(std::string& path)
{
    const std::string relative = std::string("System/") + kHtmlToPdfLibrary;
    path = gPgmSet.programFileFolder + relative;
    if (isRegularFile(path))
        return true;
    // The second folder is tried only if it differs. The path then stays on the last folder tried,
    // which is also where the library is unpacked.
    if (!gPgmSet.programFolder.empty() && gPgmSet.programFolder != gPgmSet.programFileFolder) {
        path = gPgmSet.programFolder + relative;
        if (isRegularFile(path))
            return true;
    }
    TFileSections* sections = ProgramFileSections();
    if (!sections || !sections->SectionExists(kSectionHtmlToPdf))
        return false;
    return ExtractSectionToFile(true, sections, nullptr, kSectionHtmlToPdf, path);
}

bool ExtractProgramFilesToTemp()
{
    TInstallOptions options;
    InstallDefaults(options);
    const std::string temp = getInstanceTempFolder(true);
    if (temp.empty())
        return false;
    TInstallOrderRec order;
    // Paths are built by plain joining, so the folder must end in a slash: "/tmp/x" becomes
    // "/tmp/x/Program/".
    order.DestPath8 = temp + (temp.back() == '/' ? "" : "/") + "Program/";
    TInstall install(&options, &order);
    // The reduced copy leaves out the program files, the guides and the library, and removes no
    // obsolete files.
    if (!copyProgramFiles(install, false, true))
        return false;
    // Set only after the copy succeeded, so a failure leaves the global folders as they were.
    gPgmSet.programFolder = order.DestPath8;
    unpackHelperPrograms(install, order.DestPath8);
    gPgmSet.helperFolder = order.DestPath8;
    return true;
}

bool installSectionsPresent()
{
    TFileSections* sections = ProgramFileSections();
    return sections && sections->SectionExists(kSectionMiscSysFiles);
}

void InstallSetupUnitInit()
{
    setInstallCopyHook(&copyProgramFiles);
    setSectionFileReader([](const std::string& group, const std::string& relativePath) {
        std::string bytes;
        ReadSysFileFromSections(bytes, group, relativePath);
        return bytes;
    });
}

void InstallSetupServices()
{
    InstallSetupUnitInit();
    TStartModeEntries& entries = startModeEntries();
    entries.makeSetup = &RunMakeSetup;
    entries.uninstall = &RunUninstall;
    entries.postInstall = &RunPostInstall;
    std::error_code error;
    // The bundle is asked first, so a program without these sections never unpacks. If unpacking
    // fails, the start goes on with the folders unchanged.
    if (installSectionsPresent() && !std::filesystem::is_directory(gPgmSet.programFileFolder + "System", error))
        ExtractProgramFilesToTemp();
}
