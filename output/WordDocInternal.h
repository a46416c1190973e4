#pragma once
// Shared by the Word document sources only (WordDoc*.cpp): work folders, and the scanner and editor of the main
// story's XML text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace worddoc
{

// Stands for a tab or line break in a paragraph's text: never part of XML text, so no search text spans it.
constexpr char kSeparator = '\x01';

// A private folder below the instance's temporary folder, with a trailing "/"; empty on failure.
std::string makeWorkFolder();
void removeWorkFolder(const std::string& folder);

// The end of the tag starting at i (the position of its ">"), quotes respected; npos when unclosed.
std::size_t tagEnd(const std::string& xml, std::size_t i);
// The value of an attribute inside a tag's text; empty when absent.
std::string attributeOf(std::string_view tag, std::string_view name);

// One w:t element, or a tab or break of a run, inside a paragraph.
struct TextPiece {
    std::size_t elemStart = 0;
    std::size_t elemEnd = 0;
    std::string text;
    char separator = 0; // '\t' or '\n' for a tab or break; 0 for text
};

struct Paragraph {
    std::size_t start = 0; // its start tag
    std::size_t end = 0;   // after its end tag
    std::vector<TextPiece> pieces;
    std::string merged;               // the pieces' texts, each tab or break one kSeparator
    std::vector<std::size_t> pieceOf; // merged index -> piece
};

// The paragraphs of the story in document order. A paragraph nested in a text box is a paragraph of its own; the
// outer paragraph's text does not include it.
std::vector<Paragraph> scanParagraphs(const std::string& xml, const std::string& prefix);

// The length in bytes of the line end starting at text[i], 0 where none starts. A line ends at CR LF, CR and LF,
// and at every other character that ends a line: the vertical tab (Word's own manual line break), the form feed,
// NEL (U+0085) and the line and paragraph separators (U+2028, U+2029). The text is UTF-8.
std::size_t lineEndAt(std::string_view text, std::size_t i);
// Where the word starting at text[i] ends: at the next blank, tab or line end, or at the text's end.
std::size_t wordEndFrom(std::string_view text, std::size_t i);

// A w:t element holding the text; line ends (lineEndAt) become breaks and tabs tabs of the same run, and the hyphens
// of a word with a digit non-breaking hyphens.
std::string textElement(const std::string& prefix, std::string_view text);

// A place inside a text where a line may end that the text itself does not show: an optional hyphen (shown only
// where the line ends), or a blank too narrow to see. The blank is a break each word processor honours wherever the
// word stands: LibreOffice ignores the break after a hyphen in a word that begins a line and holds non-breaking
// hyphens, and cuts the word anywhere instead ("Lager-Nord-2026-1" / "2-15").
struct TextCut {
    enum class Kind { OptionalHyphen, NarrowBlank };
    std::size_t at; // byte offset in the text, before which the cut stands
    Kind kind;
};

// textElement with the cuts (ascending) in place, for a run with the run properties given ("<w:rPr>...</w:rPr>" or
// empty); a narrow blank is a run of its own with blankProps.
std::string textElement(const std::string& prefix, std::string_view text, const std::vector<TextCut>& cuts,
                        const std::string& runProps, const std::string& blankProps);

// One occurrence of a search text in a paragraph's merged text and what replaces it.
struct Hit {
    std::size_t pos;
    std::size_t length;
    const std::string* value;
};

struct Edit {
    std::size_t start;
    std::size_t end;
    std::string text;
};

// The edits that put each hit's value in its place: the value lands in the piece where the hit begins, the hit's
// characters leave the pieces it spans.
void replacementEdits(const Paragraph& p, const std::vector<Hit>& hits, const std::string& prefix,
                      std::vector<Edit>& edits);
// Applies edits that do not overlap; answers the change in length.
std::ptrdiff_t applyEdits(std::string& xml, std::vector<Edit>& edits);

} // namespace worddoc
