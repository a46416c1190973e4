#pragma once
// One print service for the master-data pages. A page describes its print or export as a TPrintJob (record
// choices, columns, templates) and supplies the content for the user's pick; the document output installs the
// service that opens the print dialog, produces the document and runs the after-output step. The pages cannot
// reach the document output themselves (it builds on them), so everything passes through plain data here.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    bool preselectSpreadsheet = false;
    std::string lastTemplate;
    // Called after OK with the user's pick; nullopt: nothing to output (the job counts as failed).
    std::function<std::optional<TPrintContent>(const TPrintPick&)> content;
};

enum class TPrintOutcome {
    NotAvailable, // no service installed: the notice was shown
    Cancelled,    // the dialog was closed without OK
    Failed,       // the output failed or produced nothing; the after-output step did not run
    Done,         // the document was produced and the after-output step ran
};

struct TPrintResult {
    TPrintOutcome outcome = TPrintOutcome::NotAvailable;
    TPrintPick pick; // valid unless NotAvailable or Cancelled
};

class IPrintService
{
public:
    virtual ~IPrintService() = default;
    virtual TPrintResult PrintList(const TPrintJob& job) = 0;
    // The receipt of one holding of the record; false when nothing was printed.
    virtual bool PrintSingleReceipt(std::int32_t record, const TOwnerInfo& holding) = 0;
};

// The installed service; null until the document output installs one (tests install fakes).
void setPrintService(IPrintService* service);
IPrintService* printService();

// Through the installed service; without one the "not available yet" notice (NotAvailable, false).
TPrintResult RunPrintJob(const TPrintJob& job);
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
