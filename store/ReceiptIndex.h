#pragma once
// The receipt-PDF index: "a=Pdf" history lines tie the GUID of a holding to the GUID of the PDF that documents
// it. Each year's history file carries an in-memory index of its "a=Pdf" lines, built on first use, extended by
// the writer and built again whenever the file changed on disk (also by another workstation).
#include "foundation/GuidText.h"
#include "foundation/LogFilesUnit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One filed receipt.
struct TPdfGuidAndLineGuid {
    TGUID lineGuid;        // the holding ("lig")
    TGUID pdfGuid;         // the PDF ("pdfg")
    std::string pdfDate;   // yyyy-mm-dd ("pdfdate")
    std::int32_t kind = 0; // document kind: 2 issue, 3 return, 4 defect, 5 loss, 6 found, 8 return / 9 issue overview
};

// The result of a search; its entries belong to the year stores.
class TUpdateBracket;

class TFoundPdfGuidsList
{
public:
    void add(const TPdfGuidAndLineGuid* entry) { m_entries.push_back(entry); }
    int count() const { return static_cast<int>(m_entries.size()); }
    const TPdfGuidAndLineGuid* item(int index) const;
    const std::vector<const TPdfGuidAndLineGuid*>& entries() const { return m_entries; }
    // The first entry of that kind; an overview (8, 9) also answers the return (3) or issue (2) it documents.
    const TPdfGuidAndLineGuid* findByKind(std::int32_t kind) const;

private:
    std::vector<const TPdfGuidAndLineGuid*> m_entries;
};

// The index of one year, attached to (and owned by) the year's history file object.
class TPdfGuidStore : public TLogFileIndex
{
public:
    // The entry made from the texts; nullptr (nothing added) when either GUID is all zero.
    const TPdfGuidAndLineGuid* add(std::string_view lineGuid, std::string_view pdfGuid, std::string_view pdfDate,
                                   std::int32_t kind);
    // Every entry of that holding, in store order; nullptr when none.
    [[nodiscard]] std::unique_ptr<TFoundPdfGuidsList> findByLineGuid(const TGUID& guid) const;
    int count() const { return static_cast<int>(m_entries.size()); }

private:
    std::vector<std::unique_ptr<TPdfGuidAndLineGuid>> m_entries;
};

// Writes the "a=Pdf" line (nothing unless both GUID texts are given) and adds the entry to the year's store when
// that is built. The line belongs to the change that stores the receipt in the holding: it takes that change's bracket
// (see AddHistoryLine) and answers whether the line waits for its save.
bool HistoryLogPdf(const TUpdateBracket& change, std::string_view lineGuid, std::string_view pdfGuid,
                   std::string_view pdfDate, std::string_view receiptNumber, std::int32_t kind);
// "Trans" + digit: the digit's code minus 48, for a text longer than 5 characters; 0 otherwise.
std::int32_t TransKindOf(std::string_view text);
// Replaces the file's store with one built from its lines; true when an entry was added. A file that cannot be
// read keeps no store.
bool LoadPdfIndex(TLogFile& file);
// The store attached to the file, or nullptr.
TPdfGuidStore* PdfIndexOf(const TLogFile& file);
// The receipts of a holding in the years 2021 up to now, oldest year first; nullptr when none.
[[nodiscard]] std::unique_ptr<TFoundPdfGuidsList> FindPdfReceipts(std::string_view holdingGuid);
