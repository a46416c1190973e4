#pragma once
// The shell-wide texts, messages and checks that every view calls before or after it acts. Everything here reads
// the shell's state through TShellContext, which the main window fills and tests script; each check shows its one
// message and answers whether the caller must stop.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TMiniDB;

// Who is logged in; set by the login and cleared by the logout.
extern bool LoggedIn;
extern bool PreviousVersionBefore2021;
extern bool AutoImportNoticeShown;

// What the checks read of the rest of the program. Unset members count as "nothing there".
struct TShellContext {
    std::function<TMiniDB*()> database;                  // the client's database object (MainDB)
    std::function<std::string(int n)> coreText;          // the store's shared German text table, translated
    std::function<bool()> historyBuffered;               // the history log still holds unwritten lines
    std::function<bool()> terminating;                   // the application is ending
    std::function<void(int page, bool forceTab)> showPage;
    std::function<void()> beep;
    std::function<std::string()> timeTravelDateText; // TimeTravelDate in local time, short date and time format
    std::function<std::string()> userNice;           // the logged-in user's issuing name
};
TShellContext& shellContext();

// Text n of this unit's table, translated, "#13#" turned into CR; ShellTextParam also replaces every "%1".
std::string ShellText(int n);
std::string ShellTextParam(int n, std::string_view s);

// Fixed messages.
void ShowFileAccessBlockedMsg();
void ShowCannotCreateDatabaseMsg(std::string_view dataPath);
void ShowPrintErrorMsg();
void ShowLoginFirstMsg();
void ShowEnterNameMsg();
void ShowFinishInputFirstMsg();
void ShowProgramIncompleteMsg(std::uint8_t n);
void ShowNotInEditModeMsg();

// Bits of PendingWorkFlags.
inline constexpr std::uint8_t kPendingWriteAccess = 1;
inline constexpr std::uint8_t kPendingUpdateBracket = 2;
inline constexpr std::uint8_t kPendingHistoryLines = 4;

// Checks. "Check..." answering true means: stop (except CheckLoggedInAndSaved and CanSaveChanges, which answer
// true when the caller may go on).
[[nodiscard]] bool CheckLoggedInAndSaved();
[[nodiscard]] std::uint8_t PendingWorkFlags();
[[nodiscard]] bool CheckUnsavedChanges();
[[nodiscard]] bool CanSaveChanges();
[[nodiscard]] bool CheckNameChars(std::string_view text, std::string_view fieldLabel);

// The main window's caption; in time travel without a prefix the prefix names the date shown.
std::string MainCaption(std::string prefix);
// The taskbar text: "Clavora", then "  -  " and the text when there is one ("Zeitreise" in time travel).
std::string ApplicationTitle(std::string text);
