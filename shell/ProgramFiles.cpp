#include "shell/ProgramFiles.h"

#include "foundation/DateUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/FileNames.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/SettingsFiles.h"
#include "foundation/TextChars.h"
#include "shell/DesktopServices.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreTexts.h"
#include "store/DataFileUnit.h"
#include "platform/Paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <vector>

bool WebLinksAllowed = true;
IUrlBuffer* TransferHelpBuffer = nullptr;

namespace
{

// The arguments as one command line split into words: blanks separate, double quotes group (and are dropped).
std::vector<std::string> splitArguments(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

// One argument of a desktop entry's Exec key: quoted, with the characters that are special inside quotes escaped,
// "%" doubled (field codes), then the string escaping of the key's value applied.
std::string execArgument(std::string_view word)
{
    std::string quoted = "\"";
    for (const char c : word) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\r')
            value += "\\r";
        else
            value += c;
    }
    return value;
}

// A line break in a value would start a key of its own (and has no place in a file name either).
std::string singleLine(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

} // namespace

std::string SystemFilePath(std::string_view name, bool mustExist, bool trySettingsFolder)
{
    std::string path = includeTrailingPathDelimiter(gPgmSet.programFolder) + "System/" + std::string(name);
    if (!mustExist || isRegularFile(path))
        return path;
    if (trySettingsFolder) {
        std::string folder;
        getSettingsFolder(folder);
        if (!folder.empty()) {
            path = includeTrailingPathDelimiter(folder) + "System/" + std::string(name);
            if (isRegularFile(path))
                return path;
        }
    }
    return {};
}

std::string HelpFolder()
{
    const char* language = lngCurrentLanguage() == lngGerman ? "de" : "en";
    return includeTrailingPathDelimiter(gPgmSet.programFolder) + "System/Languages/" + language + "/Help/";
}

std::string HelpFilePath(std::string_view name, bool mustExist)
{
    if (name.empty())
        return {};
    std::string path = HelpFolder() + std::string(name);
    return !mustExist || isRegularFile(path) ? path : std::string();
}

std::string PictureFileFilter(std::string_view pictureWord, std::string_view extraPatterns,
                              std::string_view extraFilters)
{
    return std::string(pictureWord) + "|*.jp*;*.bmp;*.gif;*.png;*.tif*" + std::string(extraPatterns) +
           "|JPEG|*.jp*|BMP|*.bmp|GIF|*.gif|PNG|*.png|TIFF|*.tif*" + std::string(extraFilters);
}

bool OpenUrl(const std::string& url)
{
    const auto& open = desktopServices().openAddress;
    return open && open(url);
}

bool OpenWebLink(const std::string& url)
{
    if (WebLinksAllowed)
        return OpenUrl(url);
    showInfo(ShellText(7) + "\r\r" + url);
    return false;
}

bool IsWebAddress(std::string_view url)
{
    const std::string lower = asciiLowerCopy(url.substr(0, std::min<std::size_t>(url.size(), 16)));
    // A scheme other than "file:" leaves the computer (http, https, mailto, ftp ...); "www." without one as well.
    const std::size_t colon = lower.find(':');
    if (lower.rfind("www.", 0) == 0)
        return true;
    if (colon == std::string::npos || colon < 2) // no scheme, or a drive letter
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(lower[i])) && lower[i] != '+' && lower[i] != '-' &&
            lower[i] != '.')
            return false;
    return lower.compare(0, colon, "file") != 0;
}

bool OpenHelpLink(const std::string& url)
{
    if (!IsWebAddress(url))
        return false;
    OpenWebLink(url);
    return true;
}

void ShowTransferHelp(std::string_view name)
{
    if (name.empty() || !TransferHelpBuffer)
        return;
    IUrlBuffer* buffer = TransferHelpBuffer;
    (void)buffer->loadFile(HelpFilePath("transfer/" + std::string(name), true), true);
    buffer->pageName = std::string(name);
}

void RefreshTransferHelp()
{
    const IUrlBuffer* buffer = TransferHelpBuffer;
    if (!buffer || buffer->pageName.empty())
        return;
    const std::string name = buffer->pageName;
    if (HelpFilePath("transfer/" + name, false) != buffer->fileName())
        ShowTransferHelp(name);
}

TProgramFileHooks& programFileHooks()
{
    static TProgramFileHooks hooks;
    return hooks;
}

std::string FindFileByBaseName(std::string_view name, std::string_view date1, std::string_view date2, bool withWait,
                               bool reportMissing)
{
    if (name.empty())
        return {};
    if (withWait)
        ShowPleaseWait();
    std::string file;
    if (const auto& find = programFileHooks().findDocumentFile)
        file = find(name, date1.substr(0, 4), date2.substr(0, 4), reportMissing);
    if (withWait)
        HidePleaseWait();
    return file;
}

namespace
{

// The document types a filed receipt can have.
constexpr std::array<std::string_view, 5> kReceiptDocumentTypes = {".pdf", ".docx", ".doc", ".odt", ".rtf"};

// The file's real path when it is a receipt document (a regular file, not executable, of a document type, so
// never a launcher) lying inside the client's documents folder (after resolving links and ".."), else "". The name and
// folder come from a holding's stored fields, so they are not trusted.
std::string receiptDocumentPath(const std::string& file)
{
    const std::string documents = DocumentsFolder();
    if (documents.empty() || file.empty())
        return {};
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = fs::canonical(fs::path(documents), ec);
    if (ec)
        return {};
    const fs::path target = fs::canonical(fs::path(file), ec);
    if (ec || !fs::is_regular_file(target, ec))
        return {};
    // A file marked executable is started, not shown, by the desktop's handler.
    constexpr fs::perms executable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    if ((fs::status(target, ec).permissions() & executable) != fs::perms::none || ec)
        return {};
    const auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (rootEnd != root.end() || targetAt == target.end())
        return {};
    const std::string extension = asciiLowerCopy(target.extension().string());
    if (std::find(kReceiptDocumentTypes.begin(), kReceiptDocumentTypes.end(), extension) == kReceiptDocumentTypes.end())
        return {};
    return target.string();
}

} // namespace

bool OpenFoundItemFile(const std::string& file)
{
    // Only a receipt document of the client's documents folder is handed to the desktop's document handler.
    const std::string document = receiptDocumentPath(file);
    if (document.empty())
        return false;
    (void)OpenUrl(document);
    return true;
}

std::string DefaultExcelFileName(std::string_view listName)
{
    std::string date = gPackedDateToText ? gPackedDateToText(todayPacked()) : packedDateToIsoText(todayPacked());
    std::replace_if(
        date.begin(), date.end(), [](char c) { return c == '/' || c == '\\'; }, '-');
    std::string name;
    textToFileName(name, listName.empty() ? TranslateFromGerman("Tabelle").Text : std::string(listName), 200);
    return name + " " + date + ".xlsx";
}

bool CreateShortcut(const std::string& target, const std::string& arguments, const std::string& folder,
                    const std::string& name, const TShortcutExtras& extras)
{
    // One file name inside the folder: no folder separator, no NUL, not "." or "..".
    std::string fileName = singleLine(name);
    std::replace_if(
        fileName.begin(), fileName.end(), [](char c) { return c == '/' || c == '\\' || c == '\0'; }, '_');
    if (endsWithIgnoringAsciiCase(fileName, ".lnk"))
        fileName.resize(fileName.size() - 4);
    std::string title = fileName;
    if (endsWithIgnoringAsciiCase(fileName, ".desktop"))
        title.resize(title.size() - 8);
    else
        fileName += ".desktop";
    if (title.find_first_not_of(". ") == std::string::npos)
        return false;
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec && !std::filesystem::is_directory(dir))
        return false;

    std::string exec = execArgument(target);
    for (const std::string& word : splitArguments(arguments))
        exec += " " + execArgument(word);
    std::string entry =
        "[Desktop Entry]\nType=Application\nName=" + singleLine(extras.title.empty() ? title : extras.title) + "\n";
    for (const auto& [language, local] : extras.localTitles)
        entry += "Name[" + singleLine(language) + "]=" + singleLine(local) + "\n";
    entry += "Exec=" + exec + "\n";
    if (!extras.icon.empty())
        entry += "Icon=" + singleLine(extras.icon) + "\n";
    entry += "Terminal=false\n";
    const std::string path = dir + "/" + fileName;
    if (!isOk(saveStringToFile(path, entry)))
        return false;
    // Desktops start a launcher on the desktop only when it is marked executable.
    std::filesystem::permissions(path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add, ec);
    return true;
}
