#pragma once
// One print or export job and the values its template's placeholders expand to. The code that wants a document
// creates the order, fills in what the document is about, hands it to the print dialog and then to the output
// road; the order keeps the user's choices, the chosen template, the produced file and what was done with it.
#include "foundation/DateClock.h"
#include "foundation/ErrorUnit.h"
#include "foundation/GuidText.h"
#include "foundation/ItemListUnit.h"
#include "foundation/OwnedObjectUnit.h"
#include "foundation/SLUnit.h"
#include "output/TemplateDefUnit.h"
#include "store/TypesUnit.h"

#include <cstdint>
#include <functional>
#include <string>

class TPrintOrder;

// Output kinds (TPrintOrder::OutputKind); 0 until the dialog sets one.
constexpr std::int32_t kOutputSpreadsheet = 1;
constexpr std::int32_t kOutputWord = 2;
constexpr std::int32_t kOutputPdf = 3;

// Run modes (TPrintOrder::RunMode).
constexpr std::int32_t kRunNormal = 0;
constexpr std::int32_t kRunEditorPreview = 3;

// What happened to the result (TPrintOrder::ResultState).
constexpr std::int32_t kResultNothing = 0;
constexpr std::int32_t kResultExported = 1;
constexpr std::int32_t kResultWordOpened = 2;
constexpr std::int32_t kResultOpened = 3;
constexpr std::int32_t kResultSigning = 4;

// The caller's output routine; it receives the variable holding the order and answers Status::Ok when done.
using TPrintOutputRoutine = std::function<Status(TPrintOrder*& order)>;

// The values a template's placeholders expand to.
class TValuesSampler : public TOwnerObject
{
public:
    TValuesSampler() = default;
    // The value lists go first, then the objects the sampler owns (an owned list table among them).
    ~TValuesSampler() override;

    std::string Title;         // placeholder doc.title
    std::int32_t ItemId = 0;   // the main record (the key of a receipt)
    TIdsByKind RecordOfKind{}; // one record per item kind (5 the key holder, 8 the key cabinet ...)
    // Placeholder values by full name ("handover.date"), names without regard to case; MoreValues is searched after
    // Values.
    TQStringList Values;
    TQStringList MoreValues;
    TObject* ListObject = nullptr;   // the table of placeholder list; owned or only referenced
    bool ZeroDocNumber = false;      // an empty document number expands to "0000" instead of drawing one
    bool DoorsWithBreaks = false;    // line breaks in the doors text become "<br>"
    std::int32_t DocumentNumber = 0; // the drawn receipt number; 0 = none yet
};

class TPrintOrder : public TOwnerObject
{
public:
    TPrintOrder();

    // Nil for a nil order; else the order's sampler, made (and owned by the order) on first request.
    static TValuesSampler* GetValuesSampler(TPrintOrder* order);
    // Makes the object the sampler's list table, owned or only referenced; an owned predecessor is freed.
    static void SetList(TPrintOrder* order, TObject* object, bool owned);
    // The template's own margins with OwnMargins, else those of the template record, else the defaults.
    static TPrintMargins GetPrintMargins(const TPrintOrder* order);
    // The signing program's file beside the result ("<result>.out.pdf") while it exists, else the result file.
    static std::string SignedOrResultFile(const TPrintOrder* order);
    // Hands the carried-out transfers to the order, which frees them when owned.
    void SetDoneTransfers(TObject* list, bool owned);

    std::uint8_t RecordKind = 0; // 0 when the document is not bound to one kind (printed grids)
    TransferModeType TransferMode = tmNone;
    std::uint8_t WhatIndex = 0; // the which-records option chosen in the dialog
    bool AllHeldItems = false;  // a protocol lists all the holder holds now, not only DoneTransfers
    TTemplateSolutionRec Template;
    TValuesSampler* Sampler = nullptr; // owned
    bool Landscape = false;
    std::int32_t OutputKind = 0;
    bool SignPad = false;
    bool SignAutostart = false;
    bool OwnEngine = false; // own HTML/CSS engine (true) or the external HTML-to-PDF library
    TPrintOutputRoutine OnOutput;
    TGUID DocumentGuid;
    TDateTime DocumentTime = 0; // 0 until an output succeeds
    bool OwnMargins = false;
    // Settings of the external HTML-to-PDF library; its own substitution words in brackets.
    std::string HeaderSpacing;
    std::string FooterSpacing;
    std::string HeaderLeft;
    std::string HeaderRight;
    std::string FooterRight;
    std::int32_t RunMode = kRunNormal;
    std::int32_t ResultState = kResultNothing;
    std::string DocumentName;
    std::string ListName; // the name an export of the list proposes before today's date; empty: "Tabelle"
    std::string ExportFile;
    std::string ResultFile;
    bool ResultIsTemporary = false; // deleted at program end unless the user keeps it
    // The output was stopped at its wait (its Cancel, its window closed) and the user was told so: its callers tell no
    // failure of their own.
    bool Stopped = false;
    TObject* DoneTransfers = nullptr; // a TDoneTransfersList; owned when handed over so
};

// The drawn receipt number ("0042") when there is one, else the value "handover.documentnumber"; empty for nil.
std::string DocumentNumberText(const TValuesSampler* sampler);
