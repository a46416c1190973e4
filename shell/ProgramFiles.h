#pragma once
// Where the program's own system and help files lie, and opening links. Web links go through OpenWebLink so that
// an administrator's "WebLinks" setting holds for every one of them, those on help pages included.
#include <string>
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

// Opens the address or file with the system's default handler.
bool OpenUrl(const std::string& url);
// Opens the address when web links are allowed; otherwise tells the user and names the link.
bool OpenWebLink(const std::string& url);
// A link clicked on a help page: addresses that leave the computer are web links; everything else is a local page.
bool IsWebAddress(std::string_view url);
// True when the link was handled here (a web link, opened or refused); false for a local page the viewer loads.
bool OpenHelpLink(const std::string& url);
