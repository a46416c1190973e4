#pragma once
// The records that carry a print template through the system: the page margins, the definition of one template
// (an own template record or the standard one) and the template resolved for one print job, with the margin
// helpers. Finding and saving templates is the template store's work.
#include <cstdint>
#include <string>

// The four page margins as texts of whole millimetres (at most 7 characters each); an empty entry means its
// default.
struct TPrintMargins {
    std::string MarginLeft;
    std::string MarginRight;
    std::string MarginTop;
    std::string MarginBottom;
};

// One template definition; id 0 stands for the standard template.
struct TTemplateDsRec {
    std::int32_t id = 0;
    std::string name;
    std::uint8_t dskind = 0;    // item kind of the documents it serves
    std::int32_t transtype = 0; // TransferModeType
    std::string useWord;        // any text means a Word template
    std::string WordFN;         // may begin with "*DataPath*"
    std::string html;
    // Change mark of the html text, set by the template editor; compared in place of the text.
    std::int64_t HtmlStamp = 0;
    TPrintMargins margins;
};

// How a template was resolved for one print job (SolutionCode).
constexpr std::int32_t kSolutionOwnHtml = 1;
constexpr std::int32_t kSolutionWordFellBackToHtml = 2;
constexpr std::int32_t kSolutionStandardHtml = 3;
constexpr std::int32_t kSolutionOwnWordFile = 4;
constexpr std::int32_t kSolutionStandardWord = 5;
constexpr std::int32_t kSolutionFormTemplate = 6;
constexpr std::int32_t kSolutionWordFileMissing = 7;
constexpr std::int32_t kSolutionNoTemplate = 8;
constexpr std::int32_t kSolutionWordUnavailable = 9;

// The resolved template of a print job: the definition it came from and what was made of it.
struct TTemplateSolutionRec : TTemplateDsRec {
    bool IsWord = false;
    std::int32_t SolutionCode = 0;
    std::string WordFile; // the resolved Word template file
    std::string HtmlText; // the resolved HTML template text
};

// The stored margin fields of a print-template record.
inline constexpr const char* kMarginFields[4] = {"MarginLeft", "MarginRight", "MarginTop", "MarginBottom"};

// No record, no name, no Word template, no html; the document kinds set. Stamp and margins stay.
void ResetTemplateDef(TTemplateDsRec& def, std::uint8_t dskind, std::int32_t transtype);
// Equal margins, id, name, useWord, WordFN and HtmlStamp; the html texts themselves are not compared.
bool TemplateDefsEqual(const TTemplateDsRec& a, const TTemplateDsRec& b);
// Fills each empty margin with its default: left "22", right "15", top "16", bottom "16".
void DefaultMargins(TPrintMargins& margins);
// Empty below 0, "100" from 100 on, else the number.
std::string MarginText(std::int64_t millimetres);
void SetMargins(TPrintMargins& margins, std::int64_t top, std::int64_t right, std::int64_t bottom, std::int64_t left);
bool MarginsEqual(const TPrintMargins& a, const TPrintMargins& b);
// The margins of a print-template record of MainDB, empty ones defaulted; the defaults without a database.
TPrintMargins ReadMarginsOfRecord(std::int32_t recordId);
// Writes each margin as a whole number of at most 100 into the record of MainDB; a negative or non-numeric
// margin removes its field. The caller holds write access and the record lock.
void WriteMarginsToRecord(const TPrintMargins& margins, std::int32_t recordId);
