#pragma once
// Carrying out the handovers an imported table describes. import/ describes each handover as plain data; the
// handover engine (handover/) carries it out as a transfer order and app/ installs it (shell/Services.h).
#include <cstdint>
#include <string>

// One handover of an imported row. Statuses are the holder types of store/HolderLists.h (2 stock, 3 cabinet,
// 4 person, 5 lost, 6 retired, 7 key ring); kinds those of store/TypesUnit.h (2 issue, 3 return, 4 defect, 5 lost).
struct TImportTransfer {
    std::int32_t Kind = 0;
    std::int32_t Key = 0; // key or key ring
    std::int32_t SourceStatus = 0;
    std::int32_t SourceId = 0;
    std::int32_t DestStatus = 0;
    std::int32_t DestId = 0;
    std::int32_t Cabinet = 0;  // the cabinet the piece leaves from or returns to, 0 for none
    std::int32_t Date = 0;     // packed date
    std::string DateText;      // "yyyy-mm-dd"
    std::int32_t Deadline = 0; // packed date, 0 for none
    std::string PrevDateText;  // of a return or loss: the issue date "yyyy-mm-dd", empty when the row had none
    std::int32_t Quantity = 1;
    std::int32_t Sign = 0; // +1 stock rises, -1 falls
    std::string Marking;   // "keyemboss"
    std::string Remark;
    // Nobody is there to answer the stock question: an order that would take the key's stock below zero is refused
    // instead of asked.
    bool Unattended = false;

    bool operator==(const TImportTransfer&) const = default;
};

// What became of one handover.
enum class TImportTransferResult {
    Done,
    Refused,
    // It would take the key's stock below zero while the caller holds the write access or a record lock: nothing
    // was written and nobody asked, since the question would keep every other workstation waiting. Carried out
    // again once the caller holds nothing, it asks then.
    StockQuestionOpen,
};

class IImportTransfers
{
public:
    virtual ~IImportTransfers() = default;
    // Carries the handover out under its own write access and record locks (both nest inside a caller's). When it
    // was refused, failure holds the text the engine gave, and no box was shown.
    virtual TImportTransferResult ExecuteImportTransfer(const TImportTransfer& transfer, std::string& failure) = 0;
};
