#pragma once
// The bookkeeping every file importer shares: pending imported quantities ("imptotal") turned into stock at the end
// of a pass, one change record per imported key or cylinder, the import journal built from the committed records,
// its file in the client's journal folder, and the closing notice.
//
// Order of calls for one item: NewChangeRecord(CurrentChangeRecord(), ...), write the record's fields,
// MarkChangeRecordNew when it was created, changeCount for its quantity, CommitChangeRecord(CurrentChangeRecord()).
// After the last row: the two sweeps, rebuild the list texts, WriteImportJournal, FreeImportJournalLines,
// ShowImportDoneInfo, then SaveImportJournal when the importer keeps a journal.
//
// All database work happens on MainDB inside the importer's write bracket; nothing here opens or closes one.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TAccountIfCutOff;
class TMiniDB;

// A change record: ordered name=value entries. Setting an empty value removes the entry.
class TChangeRecord
{
public:
    std::string value(std::string_view name) const;
    void setValue(std::string_view name, std::string_view value);
    void clear() { m_entries.clear(); }
    bool empty() const { return m_entries.empty(); }
    const std::vector<std::pair<std::string, std::string>>& entries() const { return m_entries; }
    // The entries as one comma text line ("name=value" items, quoted when they hold a comma, blank or quote).
    std::string commaText() const;
    // The entries read back from a comma text line.
    static TChangeRecord fromCommaText(std::string_view line);

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

using TChangeRecordPtr = std::unique_ptr<TChangeRecord>;

// The record the importers reuse for every item; made on first use and kept for the run.
TChangeRecordPtr& CurrentChangeRecord();

// The committed change records, one comma text line each; null until the first commit (or BeginImportJournalLines).
const std::vector<std::string>* ImportJournalLines();
// Creates the list, or empties it (the XML and KWD imports do this at the start of each pass).
void BeginImportJournalLines();
// Frees the list, so that the next import starts empty.
void FreeImportJournalLines();

// Starts a change record for a key (kind 4, "Class=Key") or cylinder (kind 6, "Class=Cyl"); other kinds get no class.
void NewChangeRecord(TChangeRecordPtr& rec, std::uint8_t kind, std::string_view name, std::string_view position);
// Marks the item new: "New" = count or "Neu", "AbsCnt" = count, important.
void MarkChangeRecordNew(TChangeRecord* rec, std::string_view count);
// Writes newValue into field key of record id and books the difference into rec (and into counterKey when given).
// No id, no key or an empty value shows "Internal Error: changeCount()" and changes nothing.
void changeCount(std::int32_t id, std::string_view newValue, std::string_view key, std::string_view counterKey,
                 TChangeRecord* rec);
// Moves an important record into ImportJournalLines; frees rec unless it is CurrentChangeRecord().
void CommitChangeRecord(TChangeRecordPtr& rec);

// The journal text: the header line, then one TAB-separated line per committed record, sorted without regard to case.
std::vector<std::string> WriteImportJournal();
constexpr std::string_view kImportJournalHeader = "Typ\tPosition\tBezeichnung\tNeu\tBuchung\tGesamt";
// The header line in the user's language: the saved journal and the window show it so.
std::string ImportJournalHeaderShown();

// The key sweep over all key records (deleted ones included): pending "imptotal" becomes "total" (added to the
// stored one with add) and "cnt" the total less the issued quantity.
void ApplyImportedKeyTotals(bool add);
// The cylinder sweep: pending "imptotal" becomes "ccnt" (added to "total" or "ccnt" with add); "total" is removed.
void ApplyImportedCylinderTotals(bool add);

// The closing notice of every file importer.
void ShowImportDoneInfo();
// The closing notice of an import the user stopped while it wrote: nothing of it was saved.
void ShowImportCancelledInfo();

// While one lives a plan import's pass runs (its write-access wait, its questions): where the display's death ends
// the program meanwhile, it keeps the account of the import cut off (see TAccountIfCutOff). That account says that
// nothing of the import was saved, which holds until the pass's bracket ends: the core's end at exit closes the
// database without saving a bracket still open. Cut off in the save itself, it claims nothing; once over, the pass's
// own boxes tell.
class TPlanImportCutOff
{
public:
    explicit TPlanImportCutOff(const TMiniDB& db);
    ~TPlanImportCutOff();
    TPlanImportCutOff(const TPlanImportCutOff&) = delete;
    TPlanImportCutOff& operator=(const TPlanImportCutOff&) = delete;
    // The pass's bracket is open now.
    void begun() { m_begun = true; }
    // Its save has ended (saved, dropped or refused).
    void over() { m_over = true; }

private:
    const TMiniDB& m_db;
    bool m_begun = false;
    bool m_over = false;
    std::unique_ptr<TAccountIfCutOff> m_scope;
};

// The open client's journal folder ("ImportJournal", "-" + short name, ClientFolder), with trailing "/"; none while
// the client has none.
std::optional<std::string> importJournalFolder();
// "yyyy-mm-dd hh.nn.ss.csv" for the current local time (the clock seam).
std::string importJournalFileName();
// Writes the lines (UTF-8 with byte order mark, CR LF) into a new file of the journal folder, creating the folders.
// path receives the file written, or the folder or file that could not be made (empty when the client has no
// folder); false, and nothing written, then.
bool SaveImportJournal(const std::vector<std::string>& lines, std::string& path);

// A field's number as the bookkeeping reads it: a signed 32-bit decimal, 0 for anything else.
std::int32_t importNumber(std::string_view text);
