#pragma once
// Word templates filled without Word. A .docx is a zip container whose main story (word/document.xml) is edited
// here directly: no Word, no macros, no outside program. Only the PDF step, and opening a .doc or .rtf template,
// need LibreOffice, which runs headless from an argument vector with a private profile folder and a time limit.
// The names keep those of the Word automation they stand in for; "#Alias#" placeholders are found even when Word
// has split them over several runs (spelling marks, revisions, formatting changes).
//
// XML layer: an own small scanner over the part's text (tags, w:t contents, entities); no XML library.
//
// Its sources follow the steps: WordDocPackage.cpp opens (unpacks) and saves (packs) the container, WordDocXml.cpp
// scans and edits the story's XML, WordDocPlaceholders.cpp finds and replaces texts and fills a template,
// WordDocTable.cpp puts in tables, WordDocConversion.cpp runs LibreOffice.
#include "foundation/ListUnit.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TTable;
class TPlaceholderList;
class TValuesSampler;

// Word's save formats (the numbers of FileFormat).
constexpr int kWordFormatDocx = 16;
constexpr int kWordFormatPdf = 17;

// WordState: 0 not yet tried, 1 cannot be started, 2 can be started.
constexpr int kWordStateUnknown = 0;
constexpr int kWordStateCannotStart = 1;
constexpr int kWordStateCanStart = 2;
extern int WordState;

// Filling needs no outside program, so Word output is always available; only the PDF step needs LibreOffice.
bool WordAvailable();
// Kept for the batch printing of protocols; the substitute keeps nothing running between documents.
void SetKeepWordRunning(bool flag);
bool KeepWordRunning();

// The program setting that names the LibreOffice program (an absolute path of an executable file); without it
// "soffice" and then "libreoffice" are looked up on PATH.
inline constexpr std::string_view kLibreOfficeSetting = "LibreOffice";
// The LibreOffice program to start; empty when none is installed.
std::string LibreOfficeProgram();
bool LibreOfficeAvailable();
// The longest a conversion may run before LibreOffice is stopped (milliseconds); 0 restores the default.
void setLibreOfficeTimeLimit(int milliseconds);

// Why the last operation of a TWordOLE failed.
enum class TWordError {
    None,
    NoDocument,       // no document open, or an empty file name
    Refused,          // a macro-enabled document, or a file type that is not filled
    Unreadable,       // missing, no zip container, or no main story
    CannotReplace,    // the target exists and is held open elsewhere
    WriteFailed,      // the target could not be written
    ConverterMissing, // LibreOffice is not installed
    ConverterFailed,  // LibreOffice failed, ran too long, or made no file
    BadFormat,        // a save format other than DOCX and PDF
};

// source converted by LibreOffice into target; targetFilter is LibreOffice's --convert-to value ("pdf", "docx").
// The target is replaced only by a complete result.
bool ConvertWithLibreOffice(const std::string& source, const std::string& targetFilter, const std::string& target,
                            TWordError& error);

// One connection with at most one open document (a copy held in memory until SaveAs).
class TWordOLE : public TObject
{
public:
    TWordOLE() = default;
    ~TWordOLE() override;
    TWordOLE(const TWordOLE&) = delete;
    TWordOLE& operator=(const TWordOLE&) = delete;

    bool Connect();
    // Refuses .docm/.dotm and any document carrying macros; a .doc or .rtf is first converted by LibreOffice.
    bool OpenDocument(const std::string& fileName, bool readOnly);
    void CloseDocument();
    // Finds the first occurrence in the main story (case exact) and selects it; false when absent.
    bool FindText(std::string_view text);
    // True when the text occurs in the main story; the selection stays.
    bool ContainsText(std::string_view text);
    // Every occurrence replaced; the value takes the formatting of the run where the occurrence begins. A value
    // longer than 255 characters is cut to its first 252 and "...". False without a document or without a hit.
    bool ReplaceAll(std::string_view findText, std::string_view replacement);
    // Several ReplaceAll in one pass: a value put in is never searched again. True when anything was replaced.
    bool ReplaceEach(const std::vector<std::pair<std::string, std::string>>& pairs);
    // A table in place of the selection: single borders inside and outside, as wide as the longest row, heading
    // rows bold, right-aligned cells right-aligned, columns fitted to their texts. A nil table: true.
    bool InsertTable(const TTable* table);
    // kWordFormatDocx or kWordFormatPdf; an existing file is replaced only by a complete new one.
    bool SaveAs(const std::string& fileName, int format);

    // The texts of the main story's paragraphs in document order (tabs as "\t", line breaks as "\n").
    std::vector<std::string> ParagraphTexts() const;
    TWordError LastError() const { return m_error; }

    std::string FileName;

private:
    struct Member {
        std::string name;
        std::string bytes;
    };
    bool loadContainer(const std::string& fileName);
    bool fail(TWordError error);

    bool m_connected = false;
    bool m_open = false;
    bool m_readOnly = false;
    std::vector<Member> m_members;
    std::size_t m_main = 0;      // index of the main story in m_members
    std::string m_prefix = "w";  // the namespace prefix of WordprocessingML in the main story
    std::size_t m_selection = 0; // offset of the selected paragraph's start tag
    std::size_t m_selStart = 0;  // the selection inside that paragraph's text
    std::size_t m_selLength = 0;
    bool m_hasSelection = false;
    TWordError m_error = TWordError::None;
};

// The placeholders of the list replaced in the open document: for each placeholder with a new name, its second
// and then its first alias between two "#". Every placeholder but the list is expanded once, and only when one of
// its alias texts occurs in the document (no receipt number is drawn for a document that does not show it); the
// values go in in one pass, so that a value is never taken for a placeholder. Then "#List#" and "#KeyTable#"
// become the sampler's table. Nothing without a sampler or without the field catalogue.
void FillWordPlaceholders(const TPlaceholderList& list, TWordOLE& document, TValuesSampler* sampler);

// A Word template filled for the sampler and saved as resultFile: the template is copied to a temporary file
// (the template itself is never opened), the copy filled and saved, and the copy deleted. error (optional) tells
// why it failed.
bool FillWordTemplate(const std::string& templateFile, TValuesSampler* sampler, const std::string& resultFile,
                      int format, TWordError* error = nullptr);
