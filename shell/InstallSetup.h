#pragma once
// What is particular to this program's installation: the install data, the file groups carried in the setup
// bundle and where each lands, the folder-identity file, the removal of files of older versions, and the copy hook
// through which TInstall writes the groups. The same routines let the program run straight from its setup and read
// single system files out of the bundle when they are missing on disk.
//
// A file group is a command string of record pairs in group 1, sub-type 0: type "3" the path relative to the build
// folder (UTF-8, "/" between folders; "\" is accepted on reading), type "4" the file's bytes.
#include "foundation/XlsReader.h"

#include <array>
#include <string>
#include <string_view>

class TInstall;
struct TInstallOptions;
class TFileSections;

constexpr std::uint8_t kGroupNameRecord = '3';
constexpr std::uint8_t kGroupDataRecord = '4';

constexpr const char* kSectionPgmVersion = "PgmVersion";
constexpr const char* kSectionPgmFiles = "PgmFiles";
constexpr const char* kSectionMiscSysFiles = "MiscSysFiles";
constexpr const char* kSectionLngDE = "LngFiles:DE";
constexpr const char* kSectionLngEN = "LngFiles:EN";
constexpr const char* kSectionGuideDE = "UserGuideDE.pdf";
constexpr const char* kSectionGuideEN = "UserGuideEN.pdf";
constexpr const char* kSectionHtmlToPdf = "wkHtmlToX64.dll";

// The program file's one name: the build's (CMake's target "clavora"), the entry of the setup's program files, the
// installed file, what the launchers and the uninstall entry name and what the installation starts.
constexpr const char* kProgramFileName = "clavora";

constexpr const char* kHtmlToPdfLibrary = "wkHtmlToX64.dll";
// The helper program that runs the HTML-to-PDF library, beside the program file; packed with the program files.
constexpr const char* kHtmlToPdfHelper = "clavora-wkhtmltox";
// The helper program that converts metafile pictures, beside the program file; packed with the program files.
constexpr const char* kMetafileHelper = "clavora-metafile";
// The helper program that reads old binary workbooks (.xls), beside the program file, where the reader looks for it;
// packed with the program files.
constexpr const char* kXlsHelper = kXlsHelperName.data();
// Every helper program: packed with the program files, installed executable beside the program, and unpacked
// beside the system files of a program started from its setup.
constexpr std::array<const char*, 3> kHelperPrograms = {kHtmlToPdfHelper, kMetafileHelper, kXlsHelper};
// The program's icon among the system files (group "MiscSysFiles"): the launchers name it where it was installed.
constexpr const char* kProgramIconFile = "System/clavora.svg";
constexpr const char* kGuideFileDE = "Anleitung_CLAVORA.pdf";
constexpr const char* kGuideFileEN = "UserGuide.pdf";

void InstallDefaults(TInstallOptions& options);

// Writes every file of the group into the target folder through the install object (recorded). False for a data
// record first, a name after a name, a name that would leave the target folder, or a file that cannot be written.
bool WriteFileGroup(std::string_view group, const std::string& targetFolder, TInstall& install);
// The bytes of the group's entry whose name equals the relative path (without regard to case or separator). True
// with empty bytes when the entry is simply missing; false only for a malformed group.
bool ReadPackedSysFile(std::string_view group, std::string_view relativePath, std::string& bytes);
// A system file out of the program's bundle: the path is cut to begin at "System/" (either separator) and looked
// up in the unpacked group; other paths are looked up as given. Empty without bundle or entry.
void ReadSysFileFromSections(std::string& bytes, std::string_view groupName, std::string_view path);

// Whether the running program carries the group of system files needed to install it: only a setup has a bundle
// with it, an installed program has none.
bool installSectionsPresent();

// The copy hook: see TCopyHook.
bool copyProgramFiles(TInstall& install, bool full, bool write);
// Unpacks a section (unpacked) to the path: through the install object when given, else directly. Without write
// the answer is whether the section exists. sections null: the program's own.
bool ExtractSectionToFile(bool write, TFileSections* sections, TInstall* install, std::string_view sectionName,
                          const std::string& path);
// The HTML-to-PDF library below the program's "System/" folder, unpacked from the bundle when missing there.
bool EnsureHtmlToPdfLibrary(std::string& path);
bool WriteFolderIdIni(TInstall& install, const std::string& systemFolder);
void RemoveObsoleteFiles(TInstall& install);
// Unpacks the system and language files and the helper programs into "Program/" of the instance temporary folder
// and makes that the program folder and the helpers' folder, so that a program started from its setup finds its
// files and its helpers.
bool ExtractProgramFilesToTemp();
// Registers the copy hook and the section file reader of the language file.
void InstallSetupUnitInit();
// The program's start: the copy hook, the section reader of the language file, the start modes "MakeSetup",
// "action=uninstall" and "action=install.cs", and, for a program started from its setup without an installed
// "System" folder, the unpacking of its system files.
void InstallSetupServices();
