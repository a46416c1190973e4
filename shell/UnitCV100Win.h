#pragma once
// The shell-wide texts, messages and checks that every view calls before or after it acts. Everything here reads
// the shell's state through TShellContext, which the main window fills and tests script; each check shows its one
// message and answers whether the caller must stop.
#include "shell/ShellSession.h"
#include "shell/ShellWait.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TItemList;
class TMiniDB;
class TStringList;

// A message frame titled "Info" that waits for its close (frames/ui implements it, app/ installs it); without it the
// information shows in a message box.
class IInfoFrame
{
public:
    virtual ~IInfoFrame() = default;
    virtual void ShowInfoFrame(const std::string& text) = 0;
};

// What the checks read of the rest of the program. Unset members count as "nothing there".
struct TShellContext {
    std::function<TMiniDB*()> database;         // the client's database object (MainDB)
    std::function<std::string(int n)> coreText; // the store's shared German text table, translated
    std::function<bool()> historyBuffered;      // the history log still holds unwritten lines
    std::function<bool()> terminating;          // the application is ending
    std::function<void(int page, bool forceTab)> showPage;
    std::function<void()> beep;
    std::function<std::string()> timeTravelDateText;        // TimeTravelDate in local time, short date and time format
    std::function<std::string()> userNice;                  // the logged-in user's issuing name
    std::function<bool(std::int32_t id)> belowMinimumStock; // the key's stock is below its minimum
    std::function<void(bool enabled)> enablePageControl;    // the main window's tab strip
    // A wait panel over the main window with the text and no cancel button; unset: openWaitPanel's default.
    std::function<std::unique_ptr<IWaitPanel>(const std::string& text)> mainWaitPanel;
};
TShellContext& shellContext();

// Core text n through the shell context (empty when none is installed).
std::string ShellCoreText(int n);
// Text n of this unit's table, translated, "#13#" turned into CR; ShellTextParam also replaces every "%1".
std::string ShellText(int n);
std::string ShellTextParam(int n, std::string_view s);

// Fixed messages.
// "Der Dateizugriff wird derzeit von einem anderen Benutzer blockiert.", or that nothing was saved where the user
// cancelled the wait for the write access.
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
// The same for the program's end: where only history lines wait that no file takes, asks whether to end anyway
// (their lines then go to the error log); true (stop) unless the user says Yes.
[[nodiscard]] bool CheckUnsavedChangesAtExit();
[[nodiscard]] bool CanSaveChanges();
[[nodiscard]] bool CheckNameChars(std::string_view text, std::string_view fieldLabel);
// True (stop) when the open database holds generated demo data (load state 5), after showing its load text.
[[nodiscard]] bool CheckDatabaseMode5();

// Notices.
// With MinStockWarning: one info box naming every listed record below its minimum stock, in list order.
void WarnBelowMinimumStock(const TItemList* ids);
// Refuses to act on a record that others link to (link kind 16): names each of them and the record's own name as
// the reason.
void ShowLinkedRecordsMsg(std::int32_t id);
// Warns when the logged-in user may not see the record's locking system or building.
void InfoItemRestrictedForUser(std::int32_t id);
// The record's locking-system number; a door without one takes its first cylinder's, else its first key's.
[[nodiscard]] std::int32_t KeySystemOfItem(std::int32_t id);
// Reads which version ran last ("Ver" of the program key) when a client is opened.
void ReadPreviousVersionFlag();
// Once per run after an update from a version before 2021: points the user to the automatic import.
void ShowAutoImportNotice();
// Adds the kind's word with the kind as the item's object; false for kind 0, no list or an empty word.
bool AddItemKindToList(std::uint8_t kind, TStringList* list);

// The main window's caption; in time travel without a prefix the prefix names the date shown.
std::string MainCaption(std::string prefix);
// The taskbar text: "Clavora", then "  -  " and the text when there is one ("Zeitreise" in time travel).
std::string ApplicationTitle(std::string text);
