#pragma once
// One receipt-printing service for the master-data pages, the handover page and the basket: list prints and exports
// described as a TPrintJob, the single receipt of a holding and the handover protocols of a holder. The document
// output implements it and app/ installs it (shell/Services.h); the pages and the handover engine reach the
// document output only through it, with plain data.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TDoneTransfersList;
class TOwnerInfo;

// One record choice of the print dialog (a radio button).
struct TPrintChoice {
    std::string caption;
    int tag = 0;
    bool enabled = true;
    bool checked = false;
};

// What the user chose in the print dialog.
struct TPrintPick {
    int choiceTag = 0;
    std::string templateName;
    bool spreadsheet = false;
    std::vector<bool> fieldsTicked{}; // per field of TPrintJob::tableFields
};

// One column of a job's own table offered in the print dialog's field list.
struct TPrintField {
    std::string caption;
    bool ticked = true;
};

// What the page hands to the output for one pick: a record list printed with the record kind's columns, or,
// when TableRows is not empty, these rows as a table (the first row is the heading).
struct TPrintContent {
    std::string title;                 // the document title
    std::string placeholderTitle;      // the order's title placeholder; empty: the title
    std::int32_t record = 0;           // the order's record placeholder
    std::vector<std::int32_t> records; // the records of the list, in list order
    std::vector<std::vector<std::string>> tableRows;
};

struct TPrintJob {
    std::uint8_t recordKind = 0;
    int documentKind = 10; // 10: a list
    std::vector<TPrintChoice> choices;
    bool showFields = true; // the check list of the record kind's default columns
    // When not empty: the field list offers these columns of the table rows instead, and only the ticked ones
    // are printed.
    std::vector<TPrintField> tableFields;
    bool preselectSpreadsheet = false;
    // The list's name, which an export proposes with today's date after it ("Schlüssel 18.12.2026.xlsx").
    std::string listName;
    std::string lastTemplate;
    // Called after OK with the user's pick; nullopt: nothing to output (the job counts as failed).
    std::function<std::optional<TPrintContent>(const TPrintPick&)> content;
};

enum class TPrintOutcome {
    NotAvailable, // no service installed: the notice was shown
    Cancelled,    // the dialog was closed without OK
    Failed,       // the output failed or produced nothing; the after-output step did not run
    Stopped,      // the user stopped the output at its wait and was told so; nothing more is said
    Done,         // the document was produced and the after-output step ran
};

struct TPrintResult {
    TPrintOutcome outcome = TPrintOutcome::NotAvailable;
    TPrintPick pick; // valid unless NotAvailable or Cancelled
};

class IReceiptPrinting
{
public:
    virtual ~IReceiptPrinting() = default;
    // The print dialog with the job's choices, then the record list (or the job's table rows) as a document and the
    // after-output step.
    virtual TPrintResult PrintList(const TPrintJob& job) = 0;
    // The receipt of one holding; done (may be null) is what the handover carried out and is taken over. False when
    // nothing was printed.
    virtual bool PrintSingleReceipt(std::unique_ptr<TOwnerInfo> holding, std::unique_ptr<TDoneTransfersList> done) = 0;
    // The handover protocols of the holder, taking the list over (may be null); allHeldItems lists every key the
    // holder holds now instead of only the done ones.
    virtual void PrintHandoverProtocols(std::int64_t holder, std::unique_ptr<TDoneTransfersList> done,
                                        bool allHeldItems) = 0;
};
