/*
 * Finds the configured signing programs and starts one of them with a receipt PDF. SignPdfWithPad
 * turns the programs found into a bit set and hands the PDF to the first match by priority; the
 * chosen Sign function looks its program up again, so it also works when called alone. All lookups
 * share one path table, which keeps usable paths until resetSigningPrograms empties it. A true
 * result means that the program was started, not that anything was signed.
 */
#include "output/SignPadUnit.h"

#include "foundation/FileCtrl2.h"
#include "foundation/MessagePump.h"
#include "foundation/PgmSet.h"
#include "foundation/SettingsFiles.h"
#include "foundation/StringCuts.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/ProcessLauncher.h"
#include "shell/InstallSetup.h"

#include <array>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The values index the path table and ProgramCount sizes it, so it has to stay last. A new program
// also needs its own case in settingOf, which answers every value without one with the pDoc Signer
// setting.
enum Program { StepOver, Wacom, Signotec, PDocSigner, ProgramCount };

std::array<std::string, ProgramCount>& cachedPaths()
{
    static std::array<std::string, ProgramCount> paths;
    return paths;
}

std::string_view settingOf(Program program)
{
    switch (program) {
    case StepOver:
        return kStepOverSetting;
    case Wacom:
        return kWacomSetting;
    case Signotec:
        return kSignotecSetting;
    default:
        return kPDocSignerSetting;
    }
}

// An absolute path to an existing regular file this user may execute.
bool isExecutableProgram(const std::string& path)
{
    struct stat info {
    };
    // The order matters: info is read only after stat has filled it. The regular-file test is
    // needed because a folder that may be entered also passes X_OK. A symbolic link counts when
    // its target qualifies, since stat follows links.
    return !path.empty() && path.front() == '/' && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The program's file from the program settings file (scope 0, never a switch or the data folder's settings);
// empty when not configured or not usable. A usable path is kept for the run.
std::string programPath(Program program)
{
    // A reference into the shared table, so the assignment below fills the slot for later calls.
    // An empty slot is looked up again on each call, so a program configured later is found
    // without a reset.
    std::string& cached = cachedPaths()[program];
    if (!cached.empty())
        return cached;
    const TSettingsStore* store = getSettingsStore(0);
    if (!store)
        return {};
    std::string path = trimStr(store->lines.getValue(settingOf(program)));
    // Drops one pair of surrounding quotes: a quoted /opt/pad/sign has 15 characters, and the 13
    // from index 1 remain. The length test keeps a single quote character from counting as both
    // ends.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    if (isExecutableProgram(path))
        cached = path;
    return cached;
}

// With wait off, the result covers the launch only; how the program ends is not seen here.
bool start(const std::string& program, std::vector<std::string> arguments)
{
    ProcessRequest request;
    request.program = program;
    request.arguments = std::move(arguments);
    request.workingFolder = extractFilePath(program);
    request.wait = false;
    return processLauncher().start(request);
}

bool folderExists(const std::string& folder)
{
    struct stat info {
    };
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool regularFileExists(const std::string& file)
{
    struct stat info {
    };
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// Several bits can be set at once: StepOver and signotec found give 8 + 16 = 24.
int DetectSigningPrograms()
{
    int bits = 0;
    if (!programPath(StepOver).empty())
        bits |= kSignBitStepOver;
    if (!programPath(Wacom).empty())
        bits |= kSignBitWacom;
    if (!programPath(Signotec).empty())
        bits |= kSignBitSignotec;
    if (!programPath(PDocSigner).empty())
        bits |= kSignBitPDocSigner;
    return bits;
}

// Choice 1, the value of SigningProgramChoice, has no case of its own and reaches the default
// branch. A named choice whose program is not found gives 0 and does not fall back to another
// program.
int SigningProgramFlags(int choice)
{
    switch (choice) {
    case 0:
        return 0;
    case 2:
        return programPath(Wacom).empty() ? 0 : kSignBitWacom;
    case 3:
        return programPath(StepOver).empty() ? 0 : kSignBitStepOver;
    case 4:
        return programPath(Signotec).empty() ? 0 : kSignBitSignotec;
    case 5:
        return programPath(PDocSigner).empty() ? 0 : kSignBitPDocSigner;
    default:
        return DetectSigningPrograms();
    }
}

bool SigningProgramAvailable()
{
    return SigningProgramFlags(SigningProgramChoice) != 0;
}

bool SignPdfWithPad(const std::string& pdfPath, std::string_view signatureSet, bool autoStart)
{
    if (pdfPath.empty())
        return false;
    // The tests follow the priority, not the size of the bits: with Wacom and StepOver found, bits
    // is 4 + 8 = 12 and StepOver is taken. The result of the chosen function is final; a failed
    // start does not lead on to the next program.
    const int bits = SigningProgramFlags(SigningProgramChoice);
    if (bits & kSignBitStepOver)
        return SignWithStepOver(pdfPath, signatureSet, autoStart);
    if (bits & kSignBitWacom)
        return SignWithWacom(pdfPath);
    if (bits & kSignBitSignotec)
        return SignWithSignotec(pdfPath);
    if (bits & kSignBitPDocSigner)
        return SignWithPDocSigner(pdfPath);
    return false;
}

bool WriteDefaultSignatureSet(const std::string& targetPath)
{
    std::string bytes;
    // A failed load clears bytes, so that being empty is the one sign that the packed copy has to
    // be tried. An empty file in the program folder therefore counts as missing too.
    if (!gPgmSet.programFolder.empty() && loadFileToString(bytes, includeTrailingPathDelimiter(gPgmSet.programFolder) +
                                                                      "System/StepOver.sss") != Status::Ok)
        bytes.clear();
    if (bytes.empty() && (!ReadPackedSysFile("MiscSysFiles", "System/StepOver.sss", bytes) || bytes.empty()))
        return false;
    const bool written =
        createFolders(extractFilePath(targetPath)) && saveStringToFile(targetPath, bytes) == Status::Ok;
    ProcessMessagesCounted();
    return written;
}

bool SignWithStepOver(const std::string& pdfPath, std::string_view signatureSet, bool autoStart)
{
    const std::string program = programPath(StepOver);
    if (pdfPath.empty() || program.empty())
        return false;
    std::string setFile;
    const std::string documents = userDocumentsFolder();
    const std::string folder =
        documents.empty() ? std::string() : includeTrailingPathDelimiter(documents) + "StepOver/SignatureSets/";
    // The folder is only tested, not made: without it the PDF is still opened, just without a
    // signature set.
    if (!folder.empty() && folderExists(folder)) {
        const std::string named = folder + "Clavora " + std::string(signatureSet) + ".sss";
        // The empty name is excluded because it would ask for a file with a blank before its
        // extension. When the named set is missing, the general one is used, and it is written
        // first if it is not there yet.
        if (!signatureSet.empty() && regularFileExists(named))
            setFile = named;
        else if (regularFileExists(folder + "Clavora.sss") || WriteDefaultSignatureSet(folder + "Clavora.sss"))
            setFile = folder + "Clavora.sss";
    }
    std::vector<std::string> arguments = {"-pdf=" + pdfPath};
    // Without a set file the PDF is the only argument, so autoStart has no effect then.
    if (!setFile.empty()) {
        arguments.push_back("-sss=" + setFile);
        arguments.push_back("-autosave");
        if (autoStart)
            arguments.push_back("-autostartsig");
    }
    return start(program, std::move(arguments));
}

std::string JsonEscape(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // Bytes of UTF-8 sequences are 128 or more and would be negative in a signed char;
        // unsigned, they fail the test below 32 and pass through unchanged.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c < 32) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    return out;
}

std::string WacomJobText(std::string_view pdfPath)
{
    // Escaped once and used for both input and output. The output suffix is appended after the
    // escaping and holds no character that needs it.
    const std::string p = JsonEscape(pdfPath);
    std::string job;
    job += "{ \"file\": {\r\n\"input\": {\r\n\"filesystem\": \"";
    job += p;
    job += "\",\r\n";
    job += "\"http_get\": null\r\n";
    job += "},\r\n";
    job += "\"output\": {\r\n";
    job += "\"filesystem\": \"";
    job += p;
    job += ".out.pdf\",\r\n";
    job += "\"http_post\": null\r\n";
    job += "},\r\n";
    job += "\"authentication\": {\r\n";
    job += "\"pdf_user_password\": null,\r\n";
    job += "\"http_user\": null,\r\n";
    job += "\"http_password\": null\r\n";
    job += "}\r\n";
    job += "},\r\n";
    job += "\"configuration\": {\r\n";
    job += "\"show_annotate\": true,\r\n";
    job += "\"show_manual_signature\": true,\r\n";
    job += "\"error_handler_url\": null,\r\n";
    job += "\"process_text_tags\": false\r\n";
    job += "},\r\n";
    job += "\"initials\": null }";
    return job;
}

bool SignWithWacom(const std::string& pdfPath)
{
    const std::string program = programPath(Wacom);
    if (pdfPath.empty() || program.empty())
        return false;
    const std::string data = userDataFolder();
    if (data.empty())
        return false;
    const std::string folder = includeTrailingPathDelimiter(data) + "Wacom";
    if (!createFolders(folder))
        return false;
    // The job file has to be complete before the start, because the program gets only its path and
    // not the PDF's. Any failure up to here returns false with nothing started.
    const std::string jobFile = folder + "/Clavora.json";
    if (saveStringToFile(jobFile, WacomJobText(pdfPath)) != Status::Ok)
        return false;
    return start(program, {"-apiFile", jobFile});
}

bool SignWithSignotec(const std::string& pdfPath)
{
    const std::string program = programPath(Signotec);
    return !pdfPath.empty() && !program.empty() && start(program, {pdfPath});
}

bool SignWithPDocSigner(const std::string& pdfPath)
{
    const std::string program = programPath(PDocSigner);
    return !pdfPath.empty() && !program.empty() && start(program, {pdfPath});
}

// Needed when a configured path changes, because a kept path is returned without looking at the
// setting or the file again.
void resetSigningPrograms()
{
    for (std::string& path : cachedPaths())
        path.clear();
}
