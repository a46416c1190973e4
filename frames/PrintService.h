#pragma once
// The master-data pages' prints. A page describes its print or export as a TPrintJob (record choices, columns,
// templates) and supplies the content for the user's pick; the receipt-printing service (shell/ReceiptPrinting.h)
// opens the print dialog, produces the document and runs the after-output step.
#include "shell/ReceiptPrinting.h"

#include <cstdint>
#include <string>
#include <vector>

class TOwnerInfo;

// Through the installed service; without one the "not available yet" notice (NotAvailable, false).
TPrintResult RunPrintJob(const TPrintJob& job);
// The receipt of a copy of the holding of the record.
bool PrintHoldingReceipt(std::int32_t record, const TOwnerInfo& holding);

class TMiniDB;

// The list print of a master-data page: after the print right and an open database are tested, choice 0 is the
// shown record (enabled only while one is shown) and choice 1, checked, the records of the list; the title is the
// kind's word (singular or plural) and today's date. The chosen template is kept in lastTemplate. A failed output
// shows failureText. True only when the document was produced.
struct TRecordListPrint {
    std::uint8_t recordKind = 0;
    std::string shownCaption;
    std::string listCaption;
    std::string placeholderTitle;
    std::string failureText;
    std::int32_t current = 0;
    std::vector<std::int32_t> listed;
    bool preselectSpreadsheet = false;
};
bool PrintRecordList(TMiniDB* base, const TRecordListPrint& print, std::string& lastTemplate);
