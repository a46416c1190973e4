#pragma once
// Where the program's own system and help files lie, and opening links. Web links go through OpenWebLink so that
// an administrator's "WebLinks" setting holds for every one of them, those on help pages included.
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

// Cleared when the client's setting "WebLinks" forbids internet links.
extern bool WebLinksAllowed;

// Program folder + "System/" + name; with mustExist a missing file gives "" (then, with trySettingsFolder, the
// settings folder's "System/" + name is tried the same way).
std::string SystemFilePath(std::string_view name, bool mustExist, bool trySettingsFolder);
// Program folder + "System/Languages/" + "de" (German in use) or "en" (any other language) + "/Help/".
std::string HelpFolder();
std::string HelpFilePath(std::string_view name, bool mustExist);
// The filter of picture open dialogs: extraPatterns begins with ";" and joins the first pattern list.
std::string PictureFileFilter(std::string_view pictureWord, std::string_view extraPatterns,
                              std::string_view extraFilters);

// A page buffer feeding an HTML viewer: the handover page's guidance is shown through one.
class IUrlBuffer
{
public:
    virtual ~IUrlBuffer() = default;
    // Shows the page; with mustExist a missing file is refused (false).
    virtual bool loadFile(const std::string& path, bool mustExist) = 0;
    // The page file held now.
    virtual std::string fileName() const = 0;
    std::string pageName; // the name last asked for, shown again after a language switch
};
// The handover page's guidance buffer; the page sets it while it exists (observed, never owned here).
extern IUrlBuffer* TransferHelpBuffer;
// Shows help page "transfer/" + name in the guidance viewer and remembers the name.
void ShowTransferHelp(std::string_view name);
// Shows the remembered guidance page again when its file changed (the language changed, say).
void RefreshTransferHelp();

// What this unit needs of the client's documents: FindDocumentFile of the data files (name, first and second
// year subfolder, report a missing file) -> the full path or "". Installed when a client's data file is opened.
struct TProgramFileHooks {
    std::function<std::string(std::string_view name, std::string_view firstSubfolder, std::string_view secondSubfolder,
                              bool reportMissing)>
        findDocumentFile;
};
TProgramFileHooks& programFileHooks();

// The client's document whose name ends with name + extension, in the year folder of date1, else of date2
// (dates "yyyy-..."); "" for an empty name or when none is found. withWait shows the wait panel meanwhile.
std::string FindFileByBaseName(std::string_view name, std::string_view date1, std::string_view date2, bool withWait,
                               bool reportMissing);
// The receipt filed for a holding (its receiptGuid, receiptDate and handover date); "" without a holding.
template <class THolding> std::string FindItemFile(const THolding* holding, bool withWait, bool reportMissing)
{
    return holding
               ? FindFileByBaseName(holding->receiptGuid, holding->receiptDate, holding->date, withWait, reportMissing)
               : std::string();
}
// Opens the holding's receipt with the desktop's document handler; true when one was found. Only a receipt document
// (PDF, Word, OpenDocument or RTF) inside the client's documents folder is opened.
bool OpenFoundItemFile(const std::string& file);
template <class THolding> bool OpenItemFile(const THolding* holding, bool reportMissing)
{
    return OpenFoundItemFile(FindItemFile(holding, true, reportMissing));
}

// The name proposed for a grid export: the list's name (without one "Tabelle" in the current language), a blank,
// today's date as shown, ".xlsx". Path delimiters of the name and the date format do not split the file name.
std::string DefaultExcelFileName(std::string_view listName = {});

// A launcher file (.desktop) for the target with the arguments, saved as folder + "/" + name (".desktop" appended
// unless the name ends so; a ".lnk" ending is replaced); the folder is made with all missing parents. The main
// window places the deadline check into the autostart folder this way. True when the file was written.
// What a launcher may carry beyond its target: the name it shows when that differs from its file's name, the name in
// other languages (language code, name), and its icon (a picture file's full path).
struct TShortcutExtras {
    std::string title;
    std::vector<std::pair<std::string, std::string>> localTitles;
    std::string icon;
};
bool CreateShortcut(const std::string& target, const std::string& arguments, const std::string& folder,
                    const std::string& name, const TShortcutExtras& extras = {});

// Opens the address or file with the system's default handler.
bool OpenUrl(const std::string& url);
// Opens the address when web links are allowed; otherwise tells the user and names the link.
bool OpenWebLink(const std::string& url);
// A link clicked on a help page: addresses that leave the computer are web links; everything else is a local page.
bool IsWebAddress(std::string_view url);
// True when the link was handled here (a web link, opened or refused); false for a local page the viewer loads.
bool OpenHelpLink(const std::string& url);
