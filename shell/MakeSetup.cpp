/*
 * Builds the setup in memory and writes it to the desktop as two files, the program and its
 * bundle. makeSetup first refuses unsuitable starting conditions, then appends section after
 * section to one growing buffer, and writes the pair only when the last section is in. Groups of
 * files become name and data records through AddFileRecords, directly or by way of PackFileList,
 * before they go into a section. One failing step ends the build, so no setup file is written from
 * a partly filled buffer.
 */
#include "shell/MakeSetup.h"

#include "foundation/CacheUnit.h"
#include "foundation/CommandStrUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "shell/FileSections.h"
#include "shell/InstallSetup.h"
#include "shell/StartModeEntries.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{

constexpr std::int32_t kSetupGrowStep = 100000;
// 31 MiB, reserved before the first section so that a lack of memory shows before the packing
// starts.
constexpr std::int64_t kSetupReserve = 0x1F00000;

// Files directly in the folder (recursive: below it), sorted by name so that every build packs the same order.
std::vector<std::string> filesIn(const std::string& folder, bool recursive)
{
    std::vector<std::string> files;
    // A missing folder gives an empty list, not an error; the caller decides whether that matters.
    // The paths returned begin with the folder as given, which lets PackFileList cut off the base
    // folder.
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return files;
    auto take = [&](const fs::directory_entry& entry) {
        std::error_code e;
        if (entry.is_regular_file(e))
            files.push_back(entry.path().string());
    };
    if (recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(folder, error))
            take(entry);
    } else {
        for (const auto& entry : fs::directory_iterator(folder, error))
            take(entry);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Writes the bytes beside the path and puts them in place with one rename, so that an old file is replaced only by
// a complete new one.
bool writeInPlace(const std::string& path, std::string_view bytes, bool executable)
{
    // The temporary file lies in the target's folder because a rename replaces a file in one step
    // only within one file system.
    const std::string temporary = path + ".new";
    if (saveStringToFile(temporary, bytes) != Status::Ok)
        return false;
    // Done before the rename, so that the program does not appear under its final name before this
    // step.
    if (executable)
        ::chmod(temporary.c_str(), 0755);
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        // The old file under the path is still in place here; only the temporary one goes.
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

struct TBuildFailure {
    std::string reason;
};

} // namespace

std::string setupProgramName()
{
    return std::string("Clavora_v") + kSetupVersion;
}

bool AddFileRecords(TCommandStr& commands, const std::string& fullPath, const std::string& relativeName)
{
    // The file is read before the first record is added, so an unreadable one leaves the commands
    // as they were. The name record goes directly before its data record, and that order ties the
    // two together.
    std::string bytes;
    if (loadFileToStringMax(fullPath, bytes, 0) != Status::Ok) {
        DebugShowMessage(errorText(Status::FileNotFound) + "\r" + fullPath);
        return false;
    }
    return commands.addRec(1, kGroupNameRecord, 0, relativeName) && commands.addRec(1, kGroupDataRecord, 0, bytes);
}

std::string PackFileList(const std::vector<std::string>& files, const std::string& baseFolder)
{
    // With an empty base folder the prefix test below would match every file and cut nothing,
    // leaving full paths of the build machine in the setup.
    if (baseFolder.empty() || files.empty())
        return {};
    TCommandStr commands;
    commands.reset(1);
    for (const std::string& file : files) {
        // With the base "/b/", "/b/System/a.txt" is recorded as "System/a.txt". A file outside the
        // base keeps only its file name, so two such files with equal names would get equal
        // records.
        const std::string relative = file.compare(0, baseFolder.size(), baseFolder) == 0
                                         ? file.substr(baseFolder.size())
                                         : fs::path(file).filename().string();
        // One unreadable file discards the whole group; the empty result is the caller's sign of
        // failure.
        if (!AddFileRecords(commands, file, relative))
            return {};
    }
    return commands.text();
}

bool makeSetup(std::string* reason)
{
    // Ends the build with false and passes the reason on when the caller gave a place for it. The
    // refusals before the buffer is made show no box, so there the reason is the only word the
    // caller gets.
    auto fail = [reason](std::string why, bool showErr) {
        if (showErr)
            showError("Err");
        if (reason)
            *reason = std::move(why);
        return false;
    };
    const std::string programFile = gPgmSet.programFile;
    const std::string buildFolder = gPgmSet.programFileFolder;
    if (programFile.empty() || buildFolder.empty())
        return fail("the folder of the program file is unknown", false);
    TFileSections own(bundleFileFor(programFile));
    if (own.HasSections())
        return fail("the program runs from a setup (it has a bundle); a setup is built from the build folder", false);
    std::string program;
    // The program is read now and written unchanged at the very end; an empty file counts as
    // unreadable.
    if (loadFileToString(program, programFile) != Status::Ok || program.empty())
        return fail("the program file cannot be read: " + programFile, false);

    TGrowingMem buffer(kSetupGrowStep);
    if (!buffer.reserve(kSetupReserve))
        return fail("no memory for the setup", true);
    if (!AddSection(kSectionMarkerName, "", false, &buffer) ||
        !AddSection(kSectionPgmVersion, kSetupVersion, false, &buffer))
        return fail("the first sections cannot be written", true);

    // An empty group is a failure here, so a section passed through this helper needs at least one
    // file.
    auto addGroup = [&](const char* section, const std::vector<std::string>& files) {
        const std::string group = PackFileList(files, buildFolder);
        if (group.empty())
            return false;
        return AddSection(section, group, true, &buffer);
    };
    // The running program goes in under the program file's one name, whatever its own file is called: the
    // installation, its launchers and its start find it there. The helper programs lie beside it, where the
    // converters and the .xls reader look for them.
    TCommandStr programFiles;
    programFiles.reset(1);
    // ReadMe.txt and the program are required. A helper program that is absent is left out, but
    // one that exists and cannot be read fails the build; once packed is false, no further file is
    // loaded.
    bool packed = AddFileRecords(programFiles, buildFolder + "ReadMe.txt", "ReadMe.txt") &&
                  AddFileRecords(programFiles, programFile, kProgramFileName);
    for (const char* helper : kHelperPrograms)
        if (std::error_code missing; packed && fs::exists(buildFolder + helper, missing))
            packed = AddFileRecords(programFiles, buildFolder + helper, helper);
    if (!packed || !AddSection(kSectionPgmFiles, programFiles.text(), true, &buffer))
        return fail("the program files cannot be packed (ReadMe.txt and the program file)", true);

    // Both folders are read without their subfolders, because the files below de and en get
    // sections of their own. The PDF library is taken out for the same reason: it would otherwise
    // be packed twice.
    std::vector<std::string> systemFiles = filesIn(buildFolder + "System/Languages", false);
    for (const std::string& file : filesIn(buildFolder + "System", false))
        if (fs::path(file).filename() != kHtmlToPdfLibrary)
            systemFiles.push_back(file);
    if (!addGroup(kSectionMiscSysFiles, systemFiles))
        return fail("the system files cannot be packed (System/ and System/Languages/)", true);

    for (const auto& [section, language] : {std::pair{kSectionLngDE, "de"}, std::pair{kSectionLngEN, "en"}}) {
        const std::string folder = buildFolder + "System/Languages/" + language;
        const std::vector<std::string> files = filesIn(folder, true);
        // Tested apart from addGroup, which gives false for no files as well as for an unreadable
        // one, so that the reason can tell the two apart.
        if (files.empty())
            return fail("no files below " + folder, true);
        if (!addGroup(section, files))
            return fail("the files below " + folder + " cannot be packed", true);
    }

    if (!AddSectionFromFile(kSectionGuideDE, buildFolder + kGuideFileDE, true, &buffer) ||
        !AddSectionFromFile(kSectionGuideEN, buildFolder + kGuideFileEN, true, &buffer))
        return fail("a user guide cannot be read (" + std::string(kGuideFileDE) + ", " + kGuideFileEN + ")", true);
    // Debian ships no HTML-to-PDF library: a build folder without it gives a setup without it.
    const std::string library = buildFolder + "System/" + kHtmlToPdfLibrary;
    std::error_code error;
    if (fs::exists(library, error) && !AddSectionFromFile(kSectionHtmlToPdf, library, true, &buffer))
        return fail("the HTML-to-PDF library cannot be read: " + library, true);

    const std::string desktop = desktopFolder(false);
    if (desktop.empty() || !createFolders(desktop))
        return fail("the desktop folder is unknown or cannot be made", true);
    const std::string output = desktop + "/" + setupProgramName();
    // The bundle goes first: a setup program is only replaced once its new bundle is complete.
    if (!writeInPlace(bundleFileFor(output), buffer.content(), false) || !writeInPlace(output, program, true)) {
        // Names the path, which the general box of fail does not show.
        showError("Err #04\r" + output);
        return fail("the setup cannot be written: " + output, true);
    }
    showInfo("Setup erzeugt!\r" + output);
    return true;
}

// The reason is handed on because some refusals of makeSetup show no box.
int RunMakeSetup()
{
    std::string reason;
    if (makeSetup(&reason))
        return kExitOk;
    return endStartWithFailure(kExitFailure, "Clavora.makeSetup()", "MakeSetup failed: " + reason);
}
