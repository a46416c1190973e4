/*
 * Ties holdings to their receipt PDFs through the yearly history files. HistoryLogPdf() writes a
 * line and extends that year's store if there is one; FindPdfReceipts() goes through the years,
 * has LoadPdfIndex() rebuild a missing or outdated store, and gathers the matches. Results point
 * into the stores, so they must not be used after a store has been replaced.
 */
#include "store/ReceiptIndex.h"

#include "foundation/CommaText.h"
#include "foundation/DateClock.h"
#include "foundation/LogLineCodec.h"
#include "store/HistoryUnit.h"

namespace
{

constexpr int kFirstReceiptYear = 2021;

std::string receiptItemValue(const std::vector<std::string>& items, std::string_view key)
{
    // The length test makes the look at item[key.size()] valid, and the "=" there demands the
    // whole key. The first match counts; a missing key reads as empty.
    for (const std::string& item : items)
        if (item.size() > key.size() && item[key.size()] == '=' && std::string_view(item).substr(0, key.size()) == key)
            return item.substr(key.size() + 1);
    return {};
}

} // namespace

const TPdfGuidAndLineGuid* TFoundPdfGuidsList::item(int index) const
{
    return index >= 0 && index < count() ? m_entries[static_cast<std::size_t>(index)] : nullptr;
}

const TPdfGuidAndLineGuid* TFoundPdfGuidsList::findByKind(std::int32_t kind) const
{
    for (const TPdfGuidAndLineGuid* entry : m_entries) {
        // List order decides: an overview of kind 8 that stands before a plain return of kind 3 is
        // the answer for 3. It does not work the other way: asking for 8 never finds a 3.
        if (entry->kind == kind || (entry->kind == 8 && kind == 3) || (entry->kind == 9 && kind == 2))
            return entry;
    }
    return nullptr;
}

const TPdfGuidAndLineGuid* TPdfGuidStore::add(std::string_view lineGuid, std::string_view pdfGuid,
                                              std::string_view pdfDate, std::int32_t kind)
{
    // Each entry has its own allocation, so the pointers handed out stay valid when the vector
    // grows.
    auto entry = std::make_unique<TPdfGuidAndLineGuid>();
    entry->lineGuid = strToGuid(lineGuid);
    entry->pdfGuid = strToGuid(pdfGuid);
    if (entry->lineGuid.isNull() || entry->pdfGuid.isNull())
        return nullptr;
    entry->pdfDate = std::string(pdfDate);
    entry->kind = kind;
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

std::unique_ptr<TFoundPdfGuidsList> TPdfGuidStore::findByLineGuid(const TGUID& guid) const
{
    std::unique_ptr<TFoundPdfGuidsList> found;
    for (const auto& entry : m_entries) {
        if (entry->lineGuid != guid)
            continue;
        if (!found)
            found = std::make_unique<TFoundPdfGuidsList>();
        found->add(entry.get());
    }
    return found;
}

bool HistoryLogPdf(const TUpdateBracket& change, std::string_view lineGuid, std::string_view pdfGuid,
                   std::string_view pdfDate, std::string_view receiptNumber, std::int32_t kind)
{
    if (lineGuid.empty() || pdfGuid.empty() || !gHistoryLog)
        return false;
    std::string line;
    // Has to be the first item, because LoadPdfIndex() recognises these lines by their beginning.
    AppendHistoryItem(line, "a", "Pdf");
    // The reverse of TransKindOf(): kind 3 gives character 51, "3", and so "Trans3".
    AppendHistoryItem(line, "tt", "Trans" + std::string(1, static_cast<char>(48 + kind)));
    std::string utc;
    todayAsBase32(utc);
    AppendHistoryItem(line, "utc", utc);
    AppendHistoryItem(line, "lig", lineGuid);
    AppendHistoryItem(line, "pdfg", pdfGuid);
    AppendHistoryItem(line, "pdfdate", pdfDate);
    AppendOptionalHistoryItem(line, "sqnr", receiptNumber);
    // One year text serves both the line and the store, so the two cannot fall into different
    // years at the turn of the year.
    const std::string year = HistoryNowStamp().substr(0, 4);
    if (!AddHistoryLine(change, year, line))
        return false;
    // Reached only once the line is accepted, so the store gets no entry without a line. With no
    // store yet nothing is lost: the first search builds it from the file.
    if (TLogFile* file = gHistoryLog->findOrAdd(year, false))
        if (TPdfGuidStore* store = PdfIndexOf(*file))
            store->add(lineGuid, pdfGuid, pdfDate, kind);
    return true;
}

std::int32_t TransKindOf(std::string_view text)
{
    if (text.size() > 5 && text.substr(0, 5) == "Trans")
        return static_cast<unsigned char>(text[5]) - 48;
    return 0;
}

TPdfGuidStore* PdfIndexOf(const TLogFile& file)
{
    return dynamic_cast<TPdfGuidStore*>(file.index());
}

bool LoadPdfIndex(TLogFile& file)
{
    const TStringList& lines = file.getLines();
    if (file.bad()) {
        // The old store is dropped too, so that searches do not go on answering from it.
        file.setIndex(nullptr);
        return false;
    }
    auto store = std::make_unique<TPdfGuidStore>();
    bool added = false;
    for (int i = 0; i < lines.count(); ++i) {
        const std::string& line = lines.strings(i);
        // The comma belongs to the test, so a longer value beginning with "Pdf" does not match.
        if (line.compare(0, 6, "a=Pdf,") != 0)
            continue;
        const std::vector<std::string> items = splitCommaText(line);
        const std::int32_t kind = TransKindOf(receiptItemValue(items, "tt"));
        if (store->add(receiptItemValue(items, "lig"), receiptItemValue(items, "pdfg"),
                       receiptItemValue(items, "pdfdate"), kind))
            added = true;
    }
    // Attached even when empty, so that an unchanged file without receipts is not read through
    // again at each search.
    file.setIndex(std::move(store));
    return added;
}

std::unique_ptr<TFoundPdfGuidsList> FindPdfReceipts(std::string_view holdingGuid)
{
    const TGUID guid = strToGuid(holdingGuid);
    if (guid.isNull() || !gHistoryLog)
        return nullptr;
    std::unique_ptr<TFoundPdfGuidsList> found;
    const int current = currentYearChecked();
    for (int year = kFirstReceiptYear; year <= current; ++year) {
        TLogFile* file = gHistoryLog->findOrAdd(std::to_string(year), true);
        if (!file)
            continue;
        // A store is trusted only while its file is as last read: lines of other workstations rebuild it.
        if (!PdfIndexOf(*file) || !file->isUnchanged())
            LoadPdfIndex(*file);
        const TPdfGuidStore* store = PdfIndexOf(*file);
        if (!store)
            continue;
        std::unique_ptr<TFoundPdfGuidsList> matches = store->findByLineGuid(guid);
        if (!matches)
            continue;
        if (!found)
            found = std::make_unique<TFoundPdfGuidsList>();
        // The matches object goes away after each round, but the entries belong to the year's
        // store and outlive it.
        for (const TPdfGuidAndLineGuid* entry : matches->entries())
            found->add(entry);
    }
    return found;
}
