#pragma once
// What a run of transfer orders carried out, collected for receipts and handover overviews. Whoever receives a
// list (receipt and overview printing) owns it; once the PDF of such a document is filed, the list records the
// receipt in the holdings it names and writes the "a=Pdf" history lines.
#include "foundation/DateUnit.h"
#include "foundation/GuidText.h"
#include "foundation/ListUnit.h"
#include "store/TypesUnit.h"

#include <cstdint>
#include <memory>
#include <string>

class TItemList;
class TOwnerInfo;

// A filed receipt as the done list needs it; the document output's print order implements it.
class IFiledReceipt
{
public:
    virtual ~IFiledReceipt() = default;
    virtual std::string receiptDocumentNumber() const = 0;
    // The date of the document's creation time.
    virtual TPackedDate receiptDate() const = 0;
    virtual TGUID receiptPdfGuid() const = 0;
    virtual std::int32_t receiptTransferKind() const = 0;
};

class TDoneTransfer : public TObject
{
public:
    std::int64_t Key = 0;
    TGUID HoldingGuid;           // the holding created or changed; all zero when none
    std::string PrevHoldingGuid; // the ended holding's GUID text, or an extra text of the creator
    std::int32_t RowIndex = 0;
    std::string Marking;
    std::int64_t Cabinet = 0;
    TPackedDate Date = 0;       // handover date; for a return the date of the earlier issue
    TPackedDate ReturnDate = 0; // for a return the date of the return
    TPackedDate Deadline = 0;
    std::int32_t Quantity = 0;
    std::string DocNo;
    std::string Remark;
};

class TDoneTransfersList : public TObjectOwnerList
{
public:
    std::int64_t Holder = 0;    // the holder the list is about (CollectTransfersOfHolder)
    std::int32_t Kind = tmNone; // document to print: 2 issue, 3 return, 8 return overview
    // The entries are what the holder holds (CollectTransfersOfHolder), not handovers just carried out: a document
    // made of them is dated the day it is made.
    bool HeldNow = false;

    TDoneTransfer* entry(int index) const { return itemAs<TDoneTransfer>(index); }
    TDoneTransfer* addEntry(std::unique_ptr<TDoneTransfer> entry);

    // An entry with only key, GUID and the extra text; null for key 0, or a zero GUID with an empty extra text.
    TDoneTransfer* AddTransfer(std::int64_t key, const TGUID& holdingGuid, const std::string& extraText);
    // An entry of the holding as the record holds it: key, GUID, marking, cabinet, quantity (1 when the record names
    // none), issue date, deadline, document number and remark; null for a holding of no item or without GUID.
    TDoneTransfer* AddHolding(const TOwnerInfo& holding);

    // Filing: with a true flag and a filed receipt as subject, records it (RecordReceipt) and answers true.
    bool doAction(std::uint8_t code, TObject* subject) override;
    // Stores document number, receipt date and PDF GUID in every listed holding that still exists and writes one
    // "a=Pdf" line per entry (for an ended holding with its GUID only the line). Nothing when the document number
    // is empty and the PDF GUID all zero, or when the write access is refused (with its message).
    void RecordReceipt(const std::string& documentNumber, TPackedDate date, const TGUID& pdfGuid,
                       std::int32_t transferKind);
};

// One entry per holding of the holder on the keys and key rings linked to it; with openOnly just the holdings that
// carry no receipt PDF yet. Holdings without GUID get one first (under the write access). Null for holder 0.
[[nodiscard]] std::unique_ptr<TDoneTransfersList> CollectTransfersOfHolder(std::int64_t holder, bool openOnly);
// The list of one holding, for the receipt a page prints of it: the filed receipt is then recorded with the holding,
// as one made at the handover is. A holding without GUID gets one first (under the write access), and the holding
// passed carries it. Null for a holding of no item.
[[nodiscard]] std::unique_ptr<TDoneTransfersList> DoneTransferOfHolding(TOwnerInfo& holding);
// The entry's holding, detached from the key's list (only the filter's holder when given); null when gone.
[[nodiscard]] std::unique_ptr<TOwnerInfo> HoldingOfDoneTransfer(const TDoneTransfer& entry, std::int64_t holderFilter);
// Appends key, marking, cabinet and quantity of every source entry that has a key (the memorised returns).
void CopyDoneTransfers(TDoneTransfersList& target, const TDoneTransfersList& source);
void DoneTransferRowIndexes(const TDoneTransfersList& list, TItemList& rows);
// Each distinct non-zero key.
void DoneTransferKeys(const TDoneTransfersList& list, TItemList& keys);
