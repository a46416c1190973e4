#pragma once
// The special functions' shared parts and the bulk deletes of its first page: persons without keys, every record of
// a kind (optionally of one locking system, department or building), and every handover of a locking system. Each
// tool runs under the bulk-change protocol (admin/BulkChange.h) and tests the rights of the kinds it changes.
#include "foundation/ToldText.h"
#include "shell/UserAuthUnit.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Text n of the special functions' table, translated, "#13#" as CR; the second form replaces "%1".
std::string SpecialDeleteText(int n);
std::string SpecialDeleteText1(int n, std::string_view s);
// Numbered language text n of the tools (25, 27, 28, 42 to 44, 52, 170 to 172), "#13#" as CR; its German wording
// when the language files have none. The second form replaces "%1".
std::string ToolLngText(int n);
std::string ToolLngText1(int n, std::string_view s);
// The count message n of the special functions' table (SpecialDeleteCount) or of the numbered tool texts
// (ToolCount) with the count in it; a count of 1 takes the message's singular form ("1 persons" reads wrong).
std::string SpecialDeleteCount(int n, int count);
std::string ToolCount(int n, int count);
// The same texts of the special functions' table in their parts (an account kept for a later start).
TToldText SpecialDeleteTold(int n);
TToldText SpecialDeleteCountTold(int n, int count);

// The small choices the tools ask for; the window implements them with its choice dialog, tests script them.
class IToolChoices
{
public:
    virtual ~IToolChoices() = default;
    // A locking system of the global list (0 when cancelled; "-" cannot be confirmed).
    virtual std::int32_t SelectKeySystem(const std::string& caption) = 0;
    // An active building (0 when cancelled).
    virtual std::int32_t SelectBuilding(const std::string& caption) = 0;
};

// True (stop) when the logged-in user lacks one of the rights; the refusal shows its own message.
[[nodiscard]] bool AnyRightDenied(std::initializer_list<TUserAuthIndex> rights);
// Shows the page of a kind's records, switching to it.
void ShowToolPage(int page);
// A count message; the tools show their results through it.
void ShowToolResult(const std::string& text);

// "Personen ohne Schlüssel löschen": asks first; the number deleted, -1 when it stopped before changing anything.
int DeletePersonsWithoutKeys();
// The common delete of one kind: asks text 3 with the word, then deletes the active records of the kind (of the
// locking system when not 0), skipping records whose first building is not the given one (when given) and records
// whose "Abt" does not contain the department filter (when given; letter case ignored). Keys and persons first return
// what they hold with the remark. Shows the page and the count of records actually deleted; that count, -1 when
// stopped.
int DeleteAllOfKind(const std::string& word, std::uint8_t kind, int page, std::int32_t keySystem, std::string remark,
                    std::string departmentFilter, std::int32_t building);
// Returns every holding of the active keys of the locking system (all for 0); the number returned, 0 when the question
// is declined, -1 when the run was refused or stopped by the user (nothing of it saved, and told).
int DeleteAllHandovers(std::int32_t keySystem, const std::string& remark);

// The buttons of the first page, with their inputs.
void DeleteAllPersonsCommand();
void DeleteAllKeysCommand(IToolChoices& choices, const std::string& caption);
void DeleteAllDoorsCommand(IToolChoices& choices, const std::string& caption);
void DeleteAllCylindersCommand(IToolChoices& choices, const std::string& caption);
void DeleteAllHandoversCommand(IToolChoices& choices, const std::string& caption);
