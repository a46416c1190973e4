/*
 * Finds the folder the program's data lies in and keeps the list of clients read from two register
 * files, an alternative one and one inside that folder. gBaseDataFolder has to be set before the
 * registers are read, since relative entry paths, client folders and entry keys are resolved
 * against it. Register lines become records, the first of which is the column header. Adding or
 * removing a client works on a freshly read copy of one file and writes that back, so
 * gClientRegister shows the change only after reloadClientRegister.
 */
#include "foundation/MandantUnit.h"

#include "foundation/CsvFields.h"
#include "foundation/FileCtrl2.h"
#include "foundation/FileNames.h"
#include "foundation/LogLineCodec.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/Registry.h"
#include "foundation/SLUnit.h"
#include "foundation/SettingsFiles.h"
#include "foundation/SpreadsheetRead.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "foundation/Utf16.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

#include <filesystem>

// Names are appended to it directly, so it must end in a path delimiter. Empty means not yet
// determined.
std::string gBaseDataFolder;
std::string gAltRegisterFile;
// Entry 0 is the header row and clients start at index 1; an empty list has no header either.
// Entries of both register files stand here together, told apart by fromAltRegister.
TMandantInfosArray gClientRegister;
const TMandantInfoRec* gCurrentClientEntry = nullptr;

namespace
{

constexpr int kCoreTextSandbox = 81;
constexpr int kCoreTextOriginalDatabase = 123;

std::string defaultCoreText(int n)
{
    switch (n) {
    case kCoreTextSandbox:
        return "Sandkasten";
    case kCoreTextOriginalDatabase:
        return "Original-Datenbank";
    default:
        return {};
    }
}

// Never null, because setRegisterCoreText puts the default back when given null; callers use it
// unchecked.
TRegisterCoreTextFn g_coreText = &defaultCoreText;

bool folderExists(const std::string& name)
{
    // With an error code the query reports an unreadable or malformed path as false instead of
    // throwing.
    std::error_code ec;
    return !name.empty() && std::filesystem::is_directory(name, ec);
}

// A register path made absolute against the base folder, without a trailing delimiter added. A leading "\" of a
// Windows-made path meant "from the drive's root" and is read as relative to the base folder.
std::string absoluteEntryPath(const std::string& stored)
{
    std::string path = stored;
    if (!path.empty() && path.front() == '\\')
        path.erase(0, 1);
    path = nativePath(path);
    makeAbsolutePath(gBaseDataFolder, path);
    return path;
}

// The first n characters (code points) of UTF-8 text.
std::string firstChars(const std::string& s, std::size_t n)
{
    std::size_t i = 0;
    std::size_t count = 0;
    while (i < s.size() && count < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length of the character, so the cut never falls inside one: 2
        // characters of "Müller" are 1 + 2 = 3 bytes. A stray continuation byte counts as one
        // character.
        i += c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        ++count;
    }
    // A sequence broken off at the end of the text can carry i past it.
    return s.substr(0, std::min(i, s.size()));
}

std::string trimRight(std::string s)
{
    // The cast matters: where char is signed, the bytes of UTF-8 letters are negative and would be
    // cut as if they were blanks. Tabs go too, and with them empty columns at the end of a line.
    while (!s.empty() && static_cast<unsigned char>(s.back()) < 33)
        s.pop_back();
    return s;
}

// Gives one field more than there are tabs, so even an empty line yields a field and fields[0] can
// be read unchecked.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

std::string entryToLine(const TMandantInfoRec& e)
{
    // The column order has to match the field indexes in readRegisterFile.
    return e.shortName + '\t' + e.title + '\t' + e.column3 + '\t' + e.column4 + '\t' + e.dataPath + '\t' +
           (e.sandbox ? "1" : "0");
}

// "datapath" (a folder) or "datafile" (a file in it) from the command line.
std::string dataPathFromCommandLine(bool verify)
{
    std::string value;
    // A folder that fails the check is not final: the search goes on with "datafile". Relative
    // values count from the program's folder, not from the current directory.
    if (PgmParams().findParam("datapath", &value) > 0 && !value.empty()) {
        ExpandUserNameMacro(value);
        makeAbsolutePath(gPgmSet.programFileFolder, value);
        value = includeTrailingPathDelimiter(value);
        if (!verify || isRegularFile(value + std::string(kDataFileName)))
            return value;
    }
    if (PgmParams().findParam("datafile", &value) > 0 && !value.empty()) {
        ExpandUserNameMacro(value);
        makeAbsolutePath(gPgmSet.programFileFolder, value);
        if (!verify || isRegularFile(value))
            return extractFilePath(value);
    }
    return {};
}

std::string dataPathFromSettings(bool verify)
{
    const std::string setting = getSettingValue(0, "DataPath");
    if (setting.empty())
        return {};
    const std::string folder = includeTrailingPathDelimiter(setting);
    if (!verify || folderExists(folder))
        return folder;
    // A missing folder is created only with portable settings; otherwise the empty result sends
    // initBaseDataFolder on to its next source.
    if (!gPortableSettings)
        return {};
    if (createFolders(folder))
        return folder;
    logStatus(3, Status::CannotCreateFolder, {}, "Cannot create DATA folder", folder);
    showError("Cannot create DATA folder\r" + folder);
    return {};
}

std::string programDataFolder()
{
    std::string folder;
    getSettingsFolder(folder);
    if (folder.empty())
        folder = gPgmSet.programFileFolder;
    if (folder.empty())
        return {};
    // "Data/" is tried first, so demo data is used only where no real data file exists. The names
    // are joined without a delimiter, so folder must already end in one.
    for (const char* sub : {"Data/", "DemoData/"}) {
        const std::string candidate = folder + sub;
        if (isRegularFile(candidate + std::string(kDataFileName)))
            return candidate;
    }
    return {};
}

std::string createDefaultDataFolder()
{
    // The folder shared by all users is preferred; the user's own is the fallback where the shared
    // one cannot be created.
    for (int csidl : {CSIDL_COMMON_APPDATA, CSIDL_APPDATA}) {
        std::string folder;
        defaultDataFolder(folder, csidl, false);
        if (!folder.empty() && createFolders(folder))
            return folder;
    }
    return {};
}

// The flag has to match the register the header goes to, since writeRegisterFile leaves out
// entries of the other one.
TMandantInfoRec headerEntry(bool alt)
{
    TMandantInfoRec header;
    header.title = "Title";
    header.fromAltRegister = alt;
    return header;
}

} // namespace

void setRegisterCoreText(TRegisterCoreTextFn coreText)
{
    g_coreText = coreText ? coreText : &defaultCoreText;
}

// Data folders ---------------------------------------------------------------------------------------------------

void dataFolderName(std::string& name, const TMandantInfoRec* entry)
{
    name = entry && !entry->shortName.empty() ? "Data-" + entry->shortName : "Data";
}

bool initBaseDataFolder(bool verify, bool mayCreate)
{
    // The first folder found stays in force until resetClientRegister clears it; later calls
    // ignore their arguments.
    if (!gBaseDataFolder.empty())
        return true;
    // Each source is asked only if those before it gave nothing: command line, settings, the
    // user's folder, the shared folder, the program's folders. verify applies to the first two
    // alone; the default folders must hold the data file in any case.
    std::string folder = dataPathFromCommandLine(verify);
    if (folder.empty())
        folder = dataPathFromSettings(verify);
    if (folder.empty())
        defaultDataFolder(folder, CSIDL_APPDATA, true);
    if (folder.empty())
        defaultDataFolder(folder, CSIDL_COMMON_APPDATA, true);
    if (folder.empty())
        folder = programDataFolder();
    // mayCreate governs only this last step; dataPathFromSettings may create its folder without
    // it.
    if (folder.empty() && mayCreate)
        folder = createDefaultDataFolder();
    gBaseDataFolder = folder;
    return !gBaseDataFolder.empty();
}

void defaultDataFolder(std::string& folder, int csidl, bool requireDataFile)
{
    folder.clear();
    const std::string special = specialFolderPath(csidl);
    if (special.empty())
        return;
    folder = joinPath(joinPath(special, kAppSubfolder), "Data/");
    if (requireDataFile && !isRegularFile(folder + std::string(kDataFileName)))
        folder.clear();
}

void sandboxFolderName(std::string& folder)
{
    folder.clear();
    if (gBaseDataFolder.empty())
        return;
    std::string stamp;
    nowStampUnderscore(stamp); // yyyy-mm-dd_hh:nn:ss
    // Colons are not allowed in Windows file names: "_14:07:09" becomes " 14.07.09".
    for (char& c : stamp)
        c = c == '_' ? ' ' : c == ':' ? '.' : c;
    const std::string candidate = gBaseDataFolder + "Sandbox " + stamp + "/";
    std::error_code ec;
    // The folder must be new, so that a sandbox never starts on existing files. A second call
    // within the same second finds the name taken and leaves folder empty, as does a failed
    // creation.
    if (std::filesystem::exists(candidate, ec) || !std::filesystem::create_directories(candidate, ec))
        return;
    folder = candidate;
}

// Entries --------------------------------------------------------------------------------------------------------

void registerEntryDataPath(std::string& path, const TMandantInfoRec* entry)
{
    if (!entry || entry->dataPath.empty()) {
        path = gBaseDataFolder;
        return;
    }
    path = absoluteEntryPath(entry->dataPath);
    // A path that is still relative, for example because the base folder is empty, gives an empty
    // result, which clientFolderPath passes on as empty.
    path = isAbsolutePath(path) ? includeTrailingPathDelimiter(path) : std::string();
}

void registerEntryFilePath(std::string& folder, const TMandantInfoRec* entry, std::string_view name)
{
    std::string dataPath;
    registerEntryDataPath(dataPath, entry);
    folder = clientFolderPath(dataPath, entry ? std::string_view(entry->shortName) : std::string_view(), name);
}

std::string clientFolderPath(const std::string& dataPath, std::string_view shortName, std::string_view name)
{
    if (dataPath.empty())
        return {};
    std::string folder = includeTrailingPathDelimiter(dataPath);
    std::string_view part = name;
    // Only delimiters at the ends are removed; those inside name stay and give subfolders. With
    // data path "/d", short name "a/b" and name "/Docs/" the result is "/d/Docs-a_b/".
    while (!part.empty() && isStoredPathDelimiter(part.front()))
        part.remove_prefix(1);
    while (!part.empty() && isStoredPathDelimiter(part.back()))
        part.remove_suffix(1);
    folder += part;
    if (!shortName.empty()) {
        // The short name comes from the register file or a file's name: it stays one name inside the data folder,
        // whatever it holds.
        std::string own(shortName);
        for (char& c : own)
            if (isStoredPathDelimiter(c) || c == '\0')
                c = '_';
        // A short name of dots alone turns into as many underscores: ".." gives "__".
        if (own.find_first_not_of('.') == std::string::npos)
            own.assign(own.size(), '_');
        folder += "-" + own;
    }
    folder += '/';
    return folder;
}

void registerEntryKey(std::string& key, const TMandantInfoRec* entry)
{
    key.clear();
    if (!entry)
        return;
    // An entry without a path and one that names the base folder exactly as gBaseDataFolder is
    // written get the same key. The tab keeps name and path apart, since a valid short name holds
    // none.
    key = entry->shortName + '\t' + (entry->dataPath.empty() ? gBaseDataFolder : absoluteEntryPath(entry->dataPath));
}

// An empty name is valid: it stands for a client whose folders carry no suffix. Length counts
// UTF-16 units; blanks and underscores are refused, while characters from 0xC0 to 0xFF, such as
// umlauts, pass.
bool isValidShortName(std::string_view name)
{
    const std::u16string units = utf8ToUtf16(name);
    if (units.size() > kMaxShortNameLength)
        return false;
    for (char16_t c : units) {
        const bool ascii =
            (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
        if (!ascii && !(c >= 0xC0 && c <= 0xFF))
            return false;
    }
    return true;
}

// An empty result means there is no such register; reading then reports FileNotFound and writing
// fails.
void registerFileName(std::string& fileName, bool alt)
{
    if (alt)
        fileName = gAltRegisterFile;
    else
        fileName = gBaseDataFolder.empty() ? std::string() : gBaseDataFolder + std::string(kRegisterFileName);
}

// Register -------------------------------------------------------------------------------------------------------

Status readRegisterFile(bool alt, TMandantInfosArray& entries)
{
    std::string fileName;
    registerFileName(fileName, alt);
    if (fileName.empty())
        return Status::FileNotFound;
    TStringList lines;
    Status status;
    if (isSpreadsheetFileName(fileName)) {
        // A missing file is told apart from an unreadable one because addRegisterEntry starts a
        // new register for the first and refuses the second.
        if (!isRegularFile(fileName))
            status = Status::FileNotFound;
        else
            status = ReadSpreadsheetIntoStrings(fileName, &lines) ? Status::Ok : Status::CannotOpenFile;
    } else {
        status = loadFileToStringlist(fileName, &lines, true, true, 0, LineEnds::CrOrLf);
        if (isOk(status))
            csvLinesToTabLines(lines);
    }
    if (!isOk(status)) {
        if (status != Status::FileNotFound)
            logStatus(3, status, "MandantUnit.readRegisterFile()", {}, fileName);
        return status;
    }
    const int start = entries.empty() ? 1 : 2;
    for (int i = start; i < lines.count(); ++i) {
        const std::string line = trimRight(lines.strings(i));
        if (line.empty())
            continue;
        std::vector<std::string> fields = splitTabs(line);
        for (std::string& f : fields)
            f = trimStr(std::move(f));
        // The header is exempt, as its first column is a caption and not a client's name.
        if (i != 1 && !isValidShortName(fields[0]))
            continue;
        // trimRight may have taken empty columns off: "A", a tab, "Title" and four more tabs
        // arrive as 2 fields and are filled up to 6. Further columns are ignored.
        fields.resize(std::max<std::size_t>(fields.size(), 6));
        TMandantInfoRec e;
        // Shortens only the header's caption in effect; the names of clients have passed the
        // length check above.
        e.shortName = firstChars(fields[0], kMaxShortNameLength);
        e.title = fields[1];
        e.column3 = fields[2];
        e.column4 = fields[3];
        e.dataPath = fields[4];
        e.sandbox = fields[5] == "1";
        e.fromAltRegister = alt;
        entries.push_back(std::move(e));
    }
    if (entries.size() == 1)
        entries.clear(); // a header alone lists no client
    return status;
}

void reloadClientRegister()
{
    // Clearing the list destroys its entries, so a pointer to one of them must not outlive it.
    gCurrentClientEntry = nullptr;
    gClientRegister.clear();
    (void)readRegisterFile(true, gClientRegister);
    const bool altGaveEntries = !gClientRegister.empty();
    (void)readRegisterFile(false, gClientRegister);
    // When only the register in the base folder lists clients, the base data itself is offered as
    // an entry too. Its short name and path are empty, so its key names the base folder, and an
    // entry that already has this key prevents a second one.
    if (!altGaveEntries && !gClientRegister.empty()) {
        TMandantInfoRec original;
        original.title = g_coreText(kCoreTextOriginalDatabase);
        int index = 0;
        findOrAddEntry(original, gClientRegister, index);
    }
}

bool writeRegisterFile(const TMandantInfosArray& entries, bool alt)
{
    std::string fileName;
    registerFileName(fileName, alt);
    if (fileName.empty())
        return false;
    // A workbook written back as text would lose its format: spreadsheets are read only.
    if (isSpreadsheetFileName(fileName)) {
        showError("An Excel file cannot be saved.");
        return false;
    }
    // Without clients the register in the base folder is deleted instead of kept with a bare
    // header. If deleting fails, the code below writes the header alone, which reads back as an
    // empty list.
    if (!alt && entries.size() <= 1) {
        if (deleteFileRetry(fileName))
            return true;
    }
    TStringList lines;
    lines.add(std::string());
    for (const TMandantInfoRec& e : entries)
        if (e.fromAltRegister == alt)
            lines.add(entryToLine(e));
    const bool saved = saveToFile_asAnsi_detourTMP(&lines, fileName);
    if (!saved)
        logStatus(3, Status::FileWriteError, "MandantUnit.writeRegisterFile()", {}, fileName);
    return saved;
}

bool findOrAddEntry(const TMandantInfoRec& entry, TMandantInfosArray& entries, int& index)
{
    std::string key;
    registerEntryKey(key, &entry);
    key = asciiUpperCopy(key);
    std::string other;
    // The search starts behind the header. With an empty list the new entry would land at index 0
    // and be taken for the header, so callers make sure one is there.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        registerEntryKey(other, &entries[i]);
        if (asciiUpperCopy(other) == key) {
            index = static_cast<int>(i);
            return false;
        }
    }
    index = static_cast<int>(entries.size());
    entries.push_back(entry);
    return true;
}

bool addRegisterEntry(const TMandantInfoRec& entry, bool alt)
{
    TMandantInfosArray entries;
    const Status status = readRegisterFile(alt, entries);
    if (!isOk(status) && status != Status::FileNotFound) {
        // Taking an unreadable register for an empty one would overwrite every client in it.
        std::string fileName;
        registerFileName(fileName, alt);
        showError(errorTextWithDetail(status, fileName));
        return false;
    }
    if (entries.empty())
        entries.push_back(headerEntry(alt));
    TMandantInfoRec added = entry;
    added.fromAltRegister = alt; // the entry belongs to the file it is written to
    int index = 0;
    // A client already listed counts as failure here, and the file stays untouched.
    if (!findOrAddEntry(added, entries, index))
        return false;
    return writeRegisterFile(entries, alt);
}

bool removeRegisterEntry(const TMandantInfoRec& entry, bool alt)
{
    TMandantInfosArray entries;
    const Status status = readRegisterFile(alt, entries);
    // The result tells whether the entry is gone from the file, so a missing register and an entry
    // not found both give true.
    if (status == Status::FileNotFound)
        return true;
    if (!isOk(status))
        return false;
    if (entries.size() <= 1)
        return true;
    std::string key;
    registerEntryKey(key, &entry);
    key = asciiUpperCopy(key);
    std::string other;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        registerEntryKey(other, &entries[i]);
        if (asciiUpperCopy(other) == key) {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            return writeRegisterFile(entries, alt);
        }
    }
    return true;
}

bool rememberLastClient(std::string_view dataPath, TMandantInfoRec* made)
{
    TMandantInfoRec e;
    if (gCurrentClientEntry)
        e = *gCurrentClientEntry;
    // The copy keeps the short name and the free columns of the current client. With the default
    // text, a client titled "Muster" is listed as "Muster SANDKASTEN".
    e.fromAltRegister = false;
    e.title = trimStr(e.title) + " " + upperCaseQuick(g_coreText(kCoreTextSandbox));
    e.dataPath = std::string(dataPath);
    e.sandbox = true;
    if (!addRegisterEntry(e, false))
        return false;
    std::string key;
    // The remembered value is the entry's key, so it depends on the base folder whenever dataPath
    // is relative or empty.
    registerEntryKey(key, &e);
    regWriteString(false, kRegLastSubscriber, key);
    if (made)
        *made = e;
    return true;
}

void resetClientRegister()
{
    gCurrentClientEntry = nullptr;
    gClientRegister.clear();
    // Emptying the base folder makes the next initBaseDataFolder search again.
    gBaseDataFolder.clear();
    gAltRegisterFile.clear();
}
