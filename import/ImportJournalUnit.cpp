/*
 * Collects what an import changes as name=value records and turns the important ones into a
 * sorted, tab-separated journal that can be saved as a file. A record is filled in memory,
 * flattened to one comma text line on commit and parsed back when the journal is written, so a
 * single record can serve item after item. Quantities waiting in "imptotal" take a second path:
 * the sweeps fold them into the stock fields of MainDB. The reused record and the line list are
 * globals of this unit, so two imports at once would mix their lines, and the journal must be
 * written before the list is freed.
 */
#include "import/ImportJournalUnit.h"

#include "foundation/CommaText.h"
#include "foundation/FileCtrl2.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/LogLineCodec.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "import/ImportTexts.h"
#include "store/CoreGlobals.h"
#include "store/DataFileUnit.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"
#include "store/StockUnit.h"
#include "platform/SiteRights.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>

namespace
{

// CommitChangeRecord recognises this record by the address of the pointer, so callers must pass
// the reference from CurrentChangeRecord() itself.
TChangeRecordPtr gCurrentChangeRecord;
std::unique_ptr<std::vector<std::string>> gImportJournalLines;

} // namespace

// The whole text must be a number once blanks are trimmed: "+12" gives 12, while "12 x" and
// "3000000000" give 0. A result of 0 therefore does not tell a real zero from unreadable text.
std::int32_t importNumber(std::string_view text)
{
    text = trimBlanks(text);
    // from_chars accepts a minus sign but no plus sign, so the plus is taken off first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return 0;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(value);
}

// ---- change records ---------------------------------------------------------------------------------------------

std::string TChangeRecord::value(std::string_view name) const
{
    for (const auto& [n, v] : m_entries)
        if (n == name)
            return v;
    return {};
}

// Replacing a value keeps the entry's place; a name set again after its removal goes to the end.
void TChangeRecord::setValue(std::string_view name, std::string_view value)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.first == name; });
    if (value.empty()) {
        if (it != m_entries.end())
            m_entries.erase(it);
        return;
    }
    if (it != m_entries.end())
        it->second = std::string(value);
    else
        m_entries.emplace_back(std::string(name), std::string(value));
}

std::string TChangeRecord::commaText() const
{
    std::string line;
    for (const auto& [name, value] : m_entries) {
        if (!line.empty())
            line += ',';
        line += commaTextQuote(name + "=" + value);
    }
    return line;
}

// Splits each item at its first "=", so a value may hold further ones: "a=b=c" gives name "a" and
// value "b=c". An item without "=" is dropped.
TChangeRecord TChangeRecord::fromCommaText(std::string_view line)
{
    TChangeRecord rec;
    for (const std::string& item : splitCommaText(line)) {
        const auto eq = item.find('=');
        if (eq == std::string::npos)
            continue;
        rec.m_entries.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    return rec;
}

TChangeRecordPtr& CurrentChangeRecord()
{
    return gCurrentChangeRecord;
}

const std::vector<std::string>* ImportJournalLines()
{
    return gImportJournalLines.get();
}

void BeginImportJournalLines()
{
    if (gImportJournalLines)
        gImportJournalLines->clear();
    else
        gImportJournalLines = std::make_unique<std::vector<std::string>>();
}

void FreeImportJournalLines()
{
    gImportJournalLines.reset();
}

// Clearing the old record first keeps fields of the previous item out of this one. An empty name
// or position leaves no entry, which the journal shows as an empty column.
void NewChangeRecord(TChangeRecordPtr& rec, std::uint8_t kind, std::string_view name, std::string_view position)
{
    if (!rec)
        rec = std::make_unique<TChangeRecord>();
    else
        rec->clear();
    if (kind == kKindKey)
        rec->setValue("Class", "Key");
    else if (kind == kKindCylinder)
        rec->setValue("Class", "Cyl");
    rec->setValue("k205", position);
    rec->setValue("Name", name);
}

// With an empty count "New" becomes "Neu" and "AbsCnt" is removed. A later changeCount puts its
// own value into "AbsCnt", so this call belongs before it.
void MarkChangeRecordNew(TChangeRecord* rec, std::string_view count)
{
    if (!rec)
        return;
    rec->setValue("New", count.empty() ? std::string_view("Neu") : count);
    rec->setValue("AbsCnt", count);
    rec->setValue("Important", "1");
}

// The counter moves by the same difference as the field rather than being set: with 5 stored, a
// new value of 8 and a counter of 3, the counter becomes 6 and "CntDiff" 3. An unchanged count
// still fills "AbsCnt" but does not make the record important.
void changeCount(std::int32_t id, std::string_view newValue, std::string_view key, std::string_view counterKey,
                 TChangeRecord* rec)
{
    if (id == 0 || key.empty() || newValue.empty() || !MainDB) {
        showError("Internal Error: changeCount()");
        return;
    }
    // Field codes are at most 31 characters.
    key = key.substr(0, 31);
    // The old value must be read before the write, or the difference would always be 0.
    const std::string old = MainDB->getField(id, key);
    MainDB->setField(id, key, newValue);
    // Computed in 64 bits, since the difference of two 32-bit numbers can exceed 32 bits.
    const std::int64_t diff = std::int64_t{importNumber(newValue)} - importNumber(old);
    if (diff != 0 && !counterKey.empty()) {
        counterKey = counterKey.substr(0, 31);
        MainDB->setIntField(id, counterKey, importNumber(MainDB->getField(id, counterKey)) + diff);
    }
    if (!rec)
        return;
    rec->setValue("AbsCnt", newValue);
    if (diff != 0) {
        rec->setValue("CntDiff", std::to_string(diff));
        rec->setValue("Important", "1");
    }
}

void CommitChangeRecord(TChangeRecordPtr& rec)
{
    if (!rec)
        return;
    if (!rec->value("Important").empty()) {
        // The mark only steers the commit; removing it keeps it out of the journal line and makes
        // a second commit of the same record add nothing.
        rec->setValue("Important", "");
        if (!gImportJournalLines)
            gImportJournalLines = std::make_unique<std::vector<std::string>>();
        gImportJournalLines->push_back(rec->commaText());
    }
    if (&rec != &gCurrentChangeRecord)
        rec.reset();
}

// ---- journal ----------------------------------------------------------------------------------------------------

std::vector<std::string> WriteImportJournal()
{
    std::vector<std::string> lines;
    if (gImportJournalLines) {
        for (const std::string& line : *gImportJournalLines) {
            const TChangeRecord rec = TChangeRecord::fromCommaText(line);
            std::string diff = rec.value("CntDiff");
            // Negative differences already carry their sign, so only the others get one: "3" is
            // shown as "+3".
            if (!diff.empty() && diff.front() != '-')
                diff.insert(0, "+");
            lines.push_back(rec.value("Class") + '\t' + rec.value("k205") + '\t' + rec.value("Name") + '\t' +
                            rec.value("New") + '\t' + diff + '\t' + rec.value("AbsCnt"));
        }
    }
    // Sorted before the header goes in, since the header would otherwise be sorted among the
    // lines. Lines that differ only in case keep their commit order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return compareIgnoringAsciiCase(a, b) < 0; });
    lines.insert(lines.begin(), std::string(kImportJournalHeader));
    return lines;
}

std::string ImportJournalHeaderShown()
{
    std::string shown;
    std::size_t start = 0;
    const std::string header(kImportJournalHeader);
    // Each title is translated by itself. The last one has no tab after it, so its end is the end
    // of the text, and start then passes the size and ends the loop.
    while (start <= header.size()) {
        std::size_t tab = header.find('\t', start);
        if (tab == std::string::npos)
            tab = header.size();
        if (start > 0)
            shown += '\t';
        shown += lngTranslated(header.substr(start, tab - start));
        start = tab + 1;
    }
    return shown;
}

std::optional<std::string> importJournalFolder()
{
    return ClientFolder("ImportJournal");
}

std::string importJournalFileName()
{
    std::string stamp;
    nowStampUnderscore(stamp); // yyyy-mm-dd_hh:nn:ss, local time
    // Colons are not allowed in Windows file names: "2024-03-05_14:07:09" becomes "2024-03-05
    // 14.07.09".
    for (char& c : stamp)
        c = c == '_' ? ' ' : c == ':' ? '.' : c;
    return stamp + ".csv";
}

bool SaveImportJournal(const std::vector<std::string>& lines, std::string& path)
{
    path.clear();
    const std::optional<std::string> journals = importJournalFolder();
    if (!journals)
        return false;
    const std::string& folder = *journals;
    // Set before the folders are made, so that a failure there still tells the caller which folder
    // it was.
    path = folder;
    std::error_code ec;
    if (!createFolders(folder))
        return false;
    std::string bytes = "\xEF\xBB\xBF";
    // The file is read by people in a spreadsheet: its header speaks the user's language, as the window does.
    for (std::size_t i = 0; i < lines.size(); ++i)
        bytes += (i == 0 && lines[i] == kImportJournalHeader ? ImportJournalHeaderShown() : lines[i]) + "\r\n";
    path = folder + importJournalFileName();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so the test below also catches a write that fails only now;
        // a partly written file is then removed.
        out.close();
    }
    if (!out) {
        std::filesystem::remove(path, ec);
        return false;
    }
    // Read by every user of the client, as its data file is.
    giveMadeRightsByName(path);
    return true;
}

// ---- sweeps -----------------------------------------------------------------------------------------------------

void ApplyImportedKeyTotals(bool add)
{
    if (!MainDB)
        return;
    TItemList ids;
    MainDB->listIdsOfClass(kKindKey, ids);
    for (int i = 0; i < ids.count(); ++i) {
        const auto id = static_cast<std::int32_t>(ids.get(i));
        const std::string pending = MainDB->getField(id, "imptotal");
        if (pending.empty())
            continue;
        // Removing the pending value keeps a later sweep from adding it twice. Keys without one
        // were skipped above and keep their "total" and "cnt".
        MainDB->deleteField(id, "imptotal");
        std::int64_t total = importNumber(pending);
        if (add)
            total += importNumber(MainDB->getField(id, "total"));
        MainDB->setIntField(id, "total", total);
        // With 10 pending, 5 stored and 4 issued, add gives a total of 15 and a "cnt" of 11;
        // without add they are 10 and 6.
        MainDB->setIntField(id, "cnt", total - CountIssuedQuantity(id));
    }
}

void ApplyImportedCylinderTotals(bool add)
{
    if (!MainDB)
        return;
    TItemList ids;
    MainDB->listIdsOfClass(kKindCylinder, ids);
    for (int i = 0; i < ids.count(); ++i) {
        const auto id = static_cast<std::int32_t>(ids.get(i));
        const std::string pending = MainDB->getField(id, "imptotal");
        if (pending.empty())
            continue;
        MainDB->deleteField(id, "imptotal");
        std::int64_t count = importNumber(pending);
        // The stored count must be read before "total" is deleted below, as it may come from that
        // field.
        if (add)
            count += importNumber(TotalOrCcnt(id));
        MainDB->deleteField(id, "total");
        MainDB->setIntField(id, "ccnt", count);
    }
}

void ShowImportDoneInfo()
{
    showInfo(importText(2) + "\r\r" + importText(3) + "\r\r" + importText(4));
}

void ShowImportCancelledInfo()
{
    // Stopped as the system ends the program, nobody reads it now: the account waits for the next start.
    tellOutcome(TMsgDlgType::Information, importTold(ProgramEndedBySystem() ? 45 : 37));
}

// The function runs only when the account is needed and reads the flags as they are then. An ended
// bracket with the database still modified means the save is under way, so the text stays empty.
TPlanImportCutOff::TPlanImportCutOff(const TMiniDB& db)
    : m_db(db), m_scope(std::make_unique<TAccountIfCutOff>(
                    [this] {
                        if (m_over || (m_begun && m_db.updateNesting() == 0 && m_db.isModified()))
                            return TToldText();
                        return importTold(45);
                    },
                    TMsgDlgType::Information))
{
}

// Defined here because the header only declares TAccountIfCutOff, and unique_ptr needs the full
// type to delete it. m_scope is the last member and so goes first, while the flags its function
// reads still exist.
TPlanImportCutOff::~TPlanImportCutOff() = default;
