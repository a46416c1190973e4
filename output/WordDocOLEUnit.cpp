/*
 * Fills placeholders and tables into Word files held in memory as zip members, and saves them as
 * docx or, through LibreOffice, as pdf. A template is copied to a temporary file, opened (doc and
 * rtf by way of a docx conversion), changed and saved. Each search or change scans the main
 * story's XML anew into paragraphs, looks in their merged text and writes edits back by byte
 * offset, so offsets from one scan hold only until the next change. OpenDocument must succeed
 * before anything can be searched, replaced or saved, and FindText sets the selection that
 * InsertTable then uses up.
 */
#include "output/WordDocOLEUnit.h"

#include "foundation/FileCtrl2.h"
#include "foundation/InstanceTemp.h"
#include "foundation/MarkupEscape.h"
#include "foundation/MessagePump.h"
#include "foundation/SettingsFiles.h"
#include "foundation/TextChars.h"
#include "foundation/ZipReader.h"
#include "foundation/ZipWriter.h"
#include "tables/FieldCatalogue.h"
#include "output/OutputQuittungUnit.h"
#include "output/PrintSettingsUnit.h"
#include "tables/TableUnit.h"
#include "platform/FileLock.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Process-wide; WordAvailable and Connect both move it to kWordStateCanStart without starting or
// looking for a program.
int WordState = kWordStateUnknown;

namespace
{

namespace fs = std::filesystem;

bool g_keepWordRunning = false;
constexpr int kDefaultTimeLimitMs = 120000;
// Limit for one converter run, two minutes unless setLibreOfficeTimeLimit changes it. It is read
// when a conversion starts, so a change does not reach a run already waiting.
int g_timeLimitMs = kDefaultTimeLimitMs;

// Compared as plain text with the namespace in the story, so it must match to the letter;
// namespacePrefix falls back to "w" when it is not found.
constexpr std::string_view kWordMainNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// The content type that marks the main part as a template. SaveAs exchanges it for
// kDocumentMainType, because a .docx whose main part is still declared a template does not match
// its extension.
constexpr std::string_view kTemplateMainType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
constexpr std::string_view kDocumentMainType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
// Stands for a tab or line break in a paragraph's text: never part of XML text, so no search text spans it.
constexpr char kSeparator = '\x01';
// Word's limit for a replacement text, in UTF-16 units.
constexpr std::size_t kMaxReplacement = 255;
// Leaves room for the three dots: 252 + 3 = 255, exactly kMaxReplacement.
constexpr std::size_t kCutReplacement = 252;

bool fileExists(const std::string& path)
{
    // The error_code overload keeps an unreadable folder from throwing; such a path simply counts
    // as missing, as does a folder or an empty name.
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

std::vector<std::string> splitPath(std::string_view path)
{
    std::vector<std::string> folders;
    for (std::size_t start = 0;;) {
        const std::size_t colon = path.find(':', start);
        // Without a further colon the count is npos minus start, which substr limits to the rest
        // of the text. "/usr/bin::/opt" gives "/usr/bin", "" and "/opt"; empty entries stay in the
        // list and the caller has to skip them.
        folders.emplace_back(path.substr(start, colon - start));
        if (colon == std::string_view::npos)
            return folders;
        start = colon + 1;
    }
}

bool isExecutableFile(const std::string& path)
{
    // The regular file test comes first because X_OK alone also succeeds for a folder that may be
    // entered.
    return fileExists(path) && ::access(path.c_str(), X_OK) == 0;
}

std::string lowerExtension(const std::string& fileName)
{
    // "Brief.DOCX" gives ".docx", a name without an extension gives an empty text. OpenDocument
    // compares with the dot included.
    return asciiLowerCopy(fs::path(fileName).extension().string());
}

// A private folder below the instance's temporary folder, with a trailing "/"; empty on failure.
std::string makeWorkFolder()
{
    const std::string base = getInstanceTempFolder(true);
    if (base.empty())
        return {};
    // mkdtemp needs the six X at the very end and overwrites them in place, so the "/" can be
    // added only after the call. The folder it makes is open to the current user alone.
    std::string pattern = base + "word-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern + "/";
}

void removeWorkFolder(const std::string& folder)
{
    // Errors are dropped on purpose: a folder that cannot be removed does not turn a finished
    // conversion into a failure. An empty name, the answer of a failed makeWorkFolder, does
    // nothing.
    std::error_code ec;
    if (!folder.empty())
        fs::remove_all(folder, ec);
}

// file:// URL of a local path, every byte outside the unreserved set and "/" percent-encoded.
std::string fileUrl(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char ch : path) {
        // Bytes from 0x80 up are negative where char is signed, and c >> 4 would then index before
        // kHex. A blank becomes %20, and an "ä" in UTF-8 (C3 A4) becomes %C3%A4.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            url += ch;
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

// Runs the program from an argument vector in a process group of its own, output discarded; the whole group is
// stopped when the time limit passes. True when it ended by itself with exit code 0.
bool runWithTimeLimit(const std::string& program, const std::vector<std::string>& arguments, int limitMs)
{
    // posix_spawn takes writable char pointers, so argv points into the local copies argv0 and
    // args. Neither may be changed in size after its pointers are taken, and the list has to end
    // with a null pointer. No shell is involved, so blanks and quotes in file names need no
    // escaping.
    std::vector<char*> argv;
    std::string argv0 = program;
    argv.push_back(argv0.data());
    std::vector<std::string> args = arguments;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Descriptors 0, 1 and 2 go to /dev/null: the child cannot wait for input, and its messages do
    // not mix with this program's output.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Group 0 makes the child the leader of a new group whose id equals its pid. That is what lets
    // kill(-pid) below reach the processes it starts in turn without touching this program.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    // The result is an error number rather than -1 with errno, and pid is meaningful only when it
    // is 0. A program that fails to execute may instead show up later as a child with exit code
    // 127, which the last line turns into false.
    const int started = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (started != 0)
        return false;

    // The steady clock keeps the limit right when the system time is set during the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // Starts at now, so the first pass already handles messages; afterwards they are handled about
    // every 100 ms while the child is checked about every 10 ms.
    auto nextPump = std::chrono::steady_clock::now();
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child still runs, so the loop can watch the deadline and
        // handle messages instead of blocking.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        // An interrupted call is simply tried again on the next pass. Another error, such as no
        // such child, means the exit status can no longer be had and counts as failure.
        if (done < 0 && errno != EINTR)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            ::kill(-pid, SIGKILL);
            // After the kill the child must still be reaped, or it stays as a zombie; a signal may
            // interrupt this wait, hence the loop. The blocking call ends soon because SIGKILL
            // cannot be ignored.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        if (now >= nextPump) {
            // Message handlers run inside this call, so other code of the program can execute
            // while a conversion is under way.
            ProcessMessagesCounted();
            nextPump = now + std::chrono::milliseconds(100);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal has no exit code, so WIFEXITED is asked first; a crash therefore
    // counts as failure too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- XML text ----------------------------------------------------------------------------------------------

void appendUtf8(std::string& out, std::uint32_t cp)
{
    // The ranges follow the UTF-8 lengths of one to four bytes: U+00E4 becomes C3 A4, U+20AC
    // becomes E2 82 AC. Values above 0x10FFFF have to be kept out by the caller, as unescapeXml
    // does.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// XML character data with its entities and character references resolved.
std::string unescapeXml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        // The longest valid reference, such as &#x10FFFF;, has its semicolon nine places after the
        // "&". When none comes within ten, the "&" is taken as an ordinary character and only that
        // one byte is consumed.
        const std::size_t semi = text.find(';', i);
        if (semi == std::string_view::npos || semi - i > 10) {
            out += text[i];
            continue;
        }
        const std::string_view name = text.substr(i + 1, semi - i - 1);
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits(name.substr(hex ? 2 : 1));
            char* end = nullptr;
            const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            // Rejects "&#;", "&#x;", digits followed by other characters, zero and values beyond
            // Unicode; the reference then stays in the text as written.
            if (digits.empty() || *end || cp == 0 || cp > 0x10FFFF) {
                out += text[i];
                continue;
            }
            appendUtf8(out, static_cast<std::uint32_t>(cp));
        } else {
            out += text[i];
            continue;
        }
        // Moves to the semicolon, and the loop's ++i steps past it. The resolved character is not
        // read again, so "&amp;lt;" becomes "&lt;" and not "<".
        i = semi;
    }
    return out;
}

// The placeholder values come HTML-escaped from the expansion; this gives back the plain text.
std::string unescapeHtmlValue(std::string_view value)
{
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&apos;", '\''}, {"&gt;", '>'}, {"&lt;", '<'}, {"&amp;", '&'}, {"&quot;", '"'}};
    std::string out;
    out.reserve(value.size());
    // One pass over the input, with i jumping past each entity found, so what is written out is
    // not resolved a second time. Entities other than the five listed stay as they are.
    for (std::size_t i = 0; i < value.size();) {
        bool matched = false;
        if (value[i] == '&')
            for (const auto& [entity, c] : kEntities)
                if (value.substr(i, entity.size()) == entity) {
                    out += c;
                    i += entity.size();
                    matched = true;
                    break;
                }
        if (!matched)
            out += value[i++];
    }
    return out;
}

// At most 255 UTF-16 units; a longer text becomes its first 252 units (whole characters) and "...".
std::string cutReplacement(std::string_view text)
{
    std::size_t units = 0;
    std::size_t cutAt = std::string_view::npos;
    for (std::size_t i = 0; i < text.size();) {
        // A byte that does not start a valid sequence reports length 0 and is stepped over as one
        // byte, which keeps the loop moving on damaged text.
        const Utf8Sequence seq = utf8ShapeAt(text, i);
        const std::size_t len = seq.length ? seq.length : 1;
        // Characters from U+10000 up take a surrogate pair in UTF-16 and so count twice. With 251
        // units used, such a character would reach 253, so the cut falls before it and the result
        // has 254 units.
        const std::size_t charUnits = seq.codePoint >= 0x10000 ? 2 : 1;
        if (cutAt == std::string_view::npos && units + charUnits > kCutReplacement)
            cutAt = i;
        units += charUnits;
        i += len;
    }
    // The whole text is counted before deciding, because only a text over 255 is cut: 255 letters
    // stay whole, 256 become 252 letters and three dots.
    if (units <= kMaxReplacement)
        return std::string(text);
    return std::string(text.substr(0, cutAt)) + "...";
}

// The end of the tag starting at i (the position of its ">"), quotes respected; npos when unclosed.
std::size_t tagEnd(const std::string& xml, std::size_t i)
{
    // Holds the quote character that opened the current value, or 0 outside one. A ">" inside a
    // value such as a="x>y" therefore does not end the tag, nor does the other kind of quote end
    // the value.
    char quote = 0;
    for (std::size_t k = i + 1; k < xml.size(); ++k) {
        const char c = xml[k];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return k;
        }
    }
    return std::string::npos;
}

// The value of an attribute inside a tag's text; empty when absent.
std::string attributeOf(std::string_view tag, std::string_view name)
{
    for (std::size_t pos = tag.find(name); pos != std::string_view::npos; pos = tag.find(name, pos + 1)) {
        // The name must follow white space and lead to "=", so a search for "w:w" does not stop at
        // the end of a longer name or at the start of one such as "w:wide"; those places are
        // passed over and the search goes on.
        if (pos == 0 || (tag[pos - 1] != ' ' && tag[pos - 1] != '\t' && tag[pos - 1] != '\n' && tag[pos - 1] != '\r'))
            continue;
        std::size_t k = pos + name.size();
        while (k < tag.size() && tag[k] == ' ')
            ++k;
        if (k >= tag.size() || tag[k] != '=')
            continue;
        ++k;
        while (k < tag.size() && tag[k] == ' ')
            ++k;
        if (k >= tag.size() || (tag[k] != '"' && tag[k] != '\''))
            continue;
        const std::size_t end = tag.find(tag[k], k + 1);
        if (end == std::string_view::npos)
            return {};
        // The value ends at the same kind of quote that opened it, and its entities are resolved,
        // so callers get plain text.
        return unescapeXml(tag.substr(k + 1, end - k - 1));
    }
    return {};
}

// One w:t element, or a tab or break of a run, inside a paragraph.
struct TextPiece {
    // Byte range of the whole element in the XML, from "<" to just after the closing ">".
    // replacementEdits replaces exactly this range, and the range is stale once the XML has
    // changed.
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
    // One entry for each byte of merged, so a character of several bytes has several equal
    // entries. Pieces "Na", a tab and "me" give the entries 0, 0, 1, 2, 2.
    std::vector<std::size_t> pieceOf; // merged index -> piece
};

// The paragraphs of the story in document order. A paragraph nested in a text box is a paragraph of its own; the
// outer paragraph's text does not include it.
std::vector<Paragraph> scanParagraphs(const std::string& xml, const std::string& prefix)
{
    const std::string pTag = prefix + ":p";
    const std::string rTag = prefix + ":r";
    const std::string tTag = prefix + ":t";
    const std::string tabTag = prefix + ":tab";
    const std::string brTag = prefix + ":br";
    const std::string crTag = prefix + ":cr";
    const std::string tClose = "</" + tTag;
    std::vector<Paragraph> done;
    // Stack of the paragraphs whose end tag has not come yet. Text goes to the top one, which is
    // how a text box's paragraph keeps its text apart from the paragraph around it. A paragraph
    // still open when the scan ends is not reported.
    std::vector<Paragraph> open;
    // Counts nested runs, since a text box sits inside a run and holds runs of its own. Text, tabs
    // and breaks are taken only while it is above 0.
    int runDepth = 0;
    std::size_t i = 0;
    while ((i = xml.find('<', i)) != std::string::npos) {
        // Comments and CDATA are skipped whole, because tags that appear inside them are not
        // elements. An unclosed one ends the scan.
        if (xml.compare(i, 4, "<!--") == 0) {
            const std::size_t e = xml.find("-->", i + 4);
            i = e == std::string::npos ? xml.size() : e + 3;
            continue;
        }
        if (xml.compare(i, 9, "<![CDATA[") == 0) {
            const std::size_t e = xml.find("]]>", i + 9);
            i = e == std::string::npos ? xml.size() : e + 3;
            continue;
        }
        const std::size_t e = tagEnd(xml, i);
        if (e == std::string::npos)
            break;
        const bool closing = i + 1 < xml.size() && xml[i + 1] == '/';
        const bool empty = xml[e - 1] == '/';
        const std::size_t ns = i + (closing ? 2 : 1);
        std::size_t ne = ns;
        // The full name is cut out and compared exactly; a mere prefix test would take w:pPr for a
        // paragraph and w:rPr for a run.
        while (ne < e && xml[ne] != ' ' && xml[ne] != '/' && xml[ne] != '\t' && xml[ne] != '\r' && xml[ne] != '\n')
            ++ne;
        const std::string_view name(xml.data() + ns, ne - ns);
        if (name == pTag) {
            if (closing) {
                if (!open.empty()) {
                    open.back().end = e + 1;
                    done.push_back(std::move(open.back()));
                    open.pop_back();
                }
            } else if (!empty) {
                // Only a start tag with content opens a paragraph. The short form <w:p/> has no
                // end tag to take it off the stack again, so it is left out and does not appear in
                // the result.
                open.emplace_back();
                open.back().start = i;
            }
        } else if (name == rTag) {
            if (!empty)
                runDepth = std::max(0, runDepth + (closing ? -1 : 1));
        } else if (name == tTag && !closing) {
            TextPiece piece;
            piece.elemStart = i;
            if (empty) {
                piece.elemEnd = e + 1;
            } else {
                // w:t holds character data only, so the next closing tag belongs to it and the
                // scan can jump behind it. Without a closing tag the scan stops.
                const std::size_t close = xml.find(tClose, e + 1);
                const std::size_t closeEnd = close == std::string::npos ? close : xml.find('>', close);
                if (closeEnd == std::string::npos)
                    break;
                piece.text = unescapeXml(std::string_view(xml).substr(e + 1, close - e - 1));
                piece.elemEnd = closeEnd + 1;
            }
            const std::size_t next = piece.elemEnd;
            if (!open.empty() && runDepth > 0)
                open.back().pieces.push_back(std::move(piece));
            i = next;
            // The tag has already been passed in full, so the common step to e + 1 must not run;
            // it would send the scan back into the text.
            continue;
        } else if (!closing && runDepth > 0 && !open.empty() && (name == tabTag || name == brTag || name == crTag)) {
            // Outside a run the same tab tag defines a tab stop in the paragraph properties, which
            // is why the condition asks for a run.
            TextPiece piece;
            piece.elemStart = i;
            piece.elemEnd = e + 1;
            piece.separator = name == tabTag ? '\t' : '\n';
            open.back().pieces.push_back(std::move(piece));
        }
        i = e + 1;
    }
    // Paragraphs are finished inner first, so a nested one lands before its outer one; sorting by
    // start tag restores the document order.
    std::sort(done.begin(), done.end(), [](const Paragraph& a, const Paragraph& b) { return a.start < b.start; });
    for (Paragraph& p : done) {
        for (std::size_t k = 0; k < p.pieces.size(); ++k) {
            const TextPiece& piece = p.pieces[k];
            if (piece.separator) {
                p.merged += kSeparator;
                p.pieceOf.push_back(k);
            } else {
                p.merged += piece.text;
                // Adds the piece's number once per byte, keeping pieceOf as long as merged. Both
                // must grow together, as replacementEdits indexes one with offsets of the other.
                p.pieceOf.insert(p.pieceOf.end(), piece.text.size(), k);
            }
        }
    }
    return done;
}

// One occurrence of a search text in a paragraph's merged text and what replaces it.
struct Hit {
    std::size_t pos;
    std::size_t length;
    // Points into the caller's list of pairs, or to a local text in InsertTable. That owner must
    // outlive the hit and must not be changed meanwhile.
    const std::string* value;
};

// The occurrences of the search texts, left to right and without overlap; at one position the first listed text
// that matches wins. Replacement values are never searched again.
std::vector<Hit> findHits(const std::string& text, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::vector<Hit> hits;
    for (std::size_t j = 0; j < text.size();) {
        bool matched = false;
        for (const auto& [what, value] : pairs)
            if (!what.empty() && text.compare(j, what.size(), what) == 0) {
                hits.push_back({j, what.size(), &value});
                j += what.size();
                matched = true;
                break;
            }
        if (!matched)
            ++j;
    }
    return hits;
}

// A w:t element holding the text; line ends become breaks and tabs tabs of the same run.
std::string textElement(const std::string& prefix, std::string_view text)
{
    // Without xml:space="preserve" a word processor may drop blanks at the start and end of the
    // text, which matter when a replacement leaves only part of a sentence in the element.
    const std::string open = "<" + prefix + ":t xml:space=\"preserve\">";
    const std::string close = "</" + prefix + ":t>";
    std::string out = open;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF counts as one line end, so its LF is skipped here. "a", CR LF, "b" gives two
            // text elements with a single break between them.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += close + "<" + prefix + ":br/>" + open;
        } else if (c == '\t') {
            out += close + "<" + prefix + ":tab/>" + open;
        } else {
            // Goes byte by byte; the bytes of a longer UTF-8 character are passed on one after
            // another and keep their order.
            appendMarkupEscaped(out, std::string_view(&text[i], 1), kEscapeWordText);
        }
    }
    return out + close;
}

struct Edit {
    std::size_t start;
    std::size_t end;
    std::string text;
};

// The edits that put each hit's value in its place: the value lands in the piece where the hit begins, the hit's
// characters leave the pieces it spans.
void replacementEdits(const Paragraph& p, const std::vector<Hit>& hits, const std::string& prefix,
                      std::vector<Edit>& edits)
{
    // Rebuilds the text of each piece from merged. With pieces "#Us" and "er#!" and a hit of
    // length 6 at 0 with the value "Ann", the first becomes "Ann" and the second "!", so the value
    // takes the formatting of the run where the search text began.
    std::vector<std::string> texts(p.pieces.size());
    std::vector<bool> changed(p.pieces.size(), false);
    std::size_t h = 0;
    for (std::size_t j = 0; j < p.merged.size();) {
        // Hits must be ascending, without overlap and at least one byte long: one that starts
        // before j would never be reached and would hold up those after it, and length 0 would
        // make the last index below wrap around.
        if (h < hits.size() && hits[h].pos == j) {
            texts[p.pieceOf[j]] += *hits[h].value;
            // Marks the pieces between the first and the last as well, so that those fully covered
            // by the hit are written back empty.
            for (std::size_t k = p.pieceOf[j]; k <= p.pieceOf[j + hits[h].length - 1]; ++k)
                changed[k] = true;
            j += hits[h].length;
            ++h;
            continue;
        }
        if (!p.pieces[p.pieceOf[j]].separator)
            texts[p.pieceOf[j]] += p.merged[j];
        ++j;
    }
    // Untouched pieces get no edit and keep their original bytes. Tabs and breaks have no text to
    // rewrite.
    for (std::size_t k = 0; k < p.pieces.size(); ++k)
        if (changed[k] && !p.pieces[k].separator)
            edits.push_back({p.pieces[k].elemStart, p.pieces[k].elemEnd, textElement(prefix, texts[k])});
}

// Applies edits that do not overlap; answers the change in length.
std::ptrdiff_t applyEdits(std::string& xml, std::vector<Edit>& edits)
{
    // Works from the back to the front, so a replacement shifts only what has already been dealt
    // with and the remaining offsets still fit. The caller's list is left in this order.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.start > b.start; });
    std::ptrdiff_t delta = 0;
    for (const Edit& e : edits) {
        xml.replace(e.start, e.end - e.start, e.text);
        // Signed on purpose, as the text may shrink: an element of 40 bytes replaced by one of 25
        // contributes -15.
        delta += static_cast<std::ptrdiff_t>(e.text.size()) - static_cast<std::ptrdiff_t>(e.end - e.start);
    }
    return delta;
}

// The width the page leaves for text, in twentieths of a point (A4 with 2 cm margins when the story names none).
int textWidthTwips(const std::string& xml, const std::string& prefix)
{
    // The values used when a tag is missing: 11906 - 1134 - 1134 = 9638, the same number the last
    // line falls back to.
    int width = 11906;
    int left = 1134;
    int right = 1134;
    // rfind takes the last page size, and below the last margins; in a story of several sections
    // these are the ones of the last section.
    const std::size_t size = xml.rfind("<" + prefix + ":pgSz");
    if (size != std::string::npos) {
        const std::size_t e = tagEnd(xml, size);
        if (e != std::string::npos)
            width = std::atoi(attributeOf(std::string_view(xml).substr(size, e - size), prefix + ":w").c_str());
    }
    const std::size_t margin = xml.rfind("<" + prefix + ":pgMar");
    if (margin != std::string::npos) {
        const std::size_t e = tagEnd(xml, margin);
        if (e != std::string::npos) {
            const std::string_view tag = std::string_view(xml).substr(margin, e - margin);
            left = std::atoi(attributeOf(tag, prefix + ":left").c_str());
            right = std::atoi(attributeOf(tag, prefix + ":right").c_str());
        }
    }
    const int text = width - left - right;
    // An absent or unreadable attribute counts as 0, so a page size without a width gives a
    // negative result. That, like any width up to 1000, is replaced by the A4 value.
    return text > 1000 ? text : 9638;
}

std::size_t characterCount(std::string_view text)
{
    // Counts the bytes that are not UTF-8 continuation bytes, so "für" is 3 although it takes 4
    // bytes.
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// The widest line of each column, as a width in twips; the whole scaled down to the text width when wider.
std::vector<int> columnWidths(const TTable& table, int columns, int available)
{
    constexpr int kTwipsPerCharacter = 115; // an average character at 11 pt
    constexpr int kCellPadding = 230;
    constexpr int kMinimum = 400;
    // Columns start at the minimum, which also serves columns without text. At least one column is
    // expected; InsertTable checks that.
    std::vector<int> widths(static_cast<std::size_t>(columns), kMinimum);
    for (int r = 0; r < table.count(); ++r) {
        const TTableRow* row = table.row(r);
        for (int c = 0; c < row->count() && c < columns; ++c) {
            const std::string text = row->cell(c)->GetText();
            std::size_t longest = 0;
            std::size_t start = 0;
            // "<=" lets the part after the last line end be measured too, and handles an empty
            // text once. CR LF yields an empty line in between, which does not affect the longest.
            while (start <= text.size()) {
                std::size_t end = text.find_first_of("\r\n", start);
                if (end == std::string::npos)
                    end = text.size();
                longest = std::max(longest, characterCount(std::string_view(text).substr(start, end - start)));
                start = end + 1;
            }
            // A longest line of 10 characters needs 10 * 115 + 230 = 1380 twips. The result is an
            // estimate from an average character, not a measurement of the font.
            const int w = static_cast<int>(longest) * kTwipsPerCharacter + kCellPadding;
            widths[static_cast<std::size_t>(c)] = std::max(widths[static_cast<std::size_t>(c)], w);
        }
    }
    long total = 0;
    for (const int w : widths)
        total += w;
    // Widths of 6000 and 6000 with 9638 available become 4819 each. No column falls below 200, so
    // with very many columns the sum can still exceed the text width.
    if (total > available)
        for (int& w : widths)
            w = std::max(kMinimum / 2, static_cast<int>(static_cast<long>(w) * available / total));
    return widths;
}

std::string tableXml(const TTable& table, int columns, const std::string& prefix, int available)
{
    const std::string& w = prefix;
    // The same widths go into the grid and into each cell; they are preferred widths, as the
    // autofit layout lets the word processor adjust them to the content.
    const std::vector<int> widths = columnWidths(table, columns, available);
    std::string x = "<" + w + ":tbl><" + w + ":tblPr><" + w + ":tblW " + w + ":w=\"0\" " + w + ":type=\"auto\"/><" + w +
                    ":tblBorders>";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        x += "<" + w + ":" + side + " " + w + ":val=\"single\" " + w + ":sz=\"4\" " + w + ":space=\"0\" " + w +
             ":color=\"auto\"/>";
    x +=
        "</" + w + ":tblBorders><" + w + ":tblLayout " + w + ":type=\"autofit\"/></" + w + ":tblPr><" + w + ":tblGrid>";
    for (const int width : widths)
        x += "<" + w + ":gridCol " + w + ":w=\"" + std::to_string(width) + "\"/>";
    x += "</" + w + ":tblGrid>";
    for (int r = 0; r < table.count(); ++r) {
        const TTableRow* row = table.row(r);
        const bool heading = row->Kind == kRowHeading;
        x += "<" + w + ":tr>";
        for (int c = 0; c < columns; ++c) {
            // The cell properties have to come first in the cell; the type "dxa" says that the
            // width is in twentieths of a point.
            x += "<" + w + ":tc><" + w + ":tcPr><" + w + ":tcW " + w + ":w=\"" +
                 std::to_string(widths[static_cast<std::size_t>(c)]) + "\" " + w + ":type=\"dxa\"/></" + w + ":tcPr>";
            // A row shorter than the widest is filled up with empty cells, so that each row
            // matches the grid.
            const TTableCell* cell = c < row->count() ? row->cell(c) : nullptr;
            const std::string text = cell ? cell->GetText() : std::string();
            if (text.empty()) {
                // A cell must contain at least one paragraph even when it has no text, otherwise
                // word processors treat the document as damaged.
                x += "<" + w + ":p/>";
            } else {
                x += "<" + w + ":p>";
                // cell cannot be null here, since a missing cell has given an empty text above.
                // The paragraph properties must stand before the run.
                if (cell->IsRightAligned())
                    x += "<" + w + ":pPr><" + w + ":jc " + w + ":val=\"right\"/></" + w + ":pPr>";
                x += "<" + w + ":r>";
                // Bold is set twice, as w:b covers ordinary scripts and w:bCs complex ones such as
                // Arabic or Hebrew. The run properties must precede the text.
                if (heading)
                    x += "<" + w + ":rPr><" + w + ":b/><" + w + ":bCs/></" + w + ":rPr>";
                x += textElement(prefix, text) + "</" + w + ":r></" + w + ":p>";
            }
            x += "</" + w + ":tc>";
        }
        x += "</" + w + ":tr>";
    }
    return x + "</" + w + ":tbl>";
}

// The main story's part name from the package relationships; "word/document.xml" when they name none.
std::string mainPartName(const std::string& rels)
{
    // The search text also matches the root element <Relationships>; that has no Type attribute
    // and is passed over.
    for (std::size_t pos = rels.find("<Relationship"); pos != std::string::npos;
         pos = rels.find("<Relationship", pos + 1)) {
        const std::size_t e = tagEnd(rels, pos);
        if (e == std::string::npos)
            break;
        const std::string_view tag = std::string_view(rels).substr(pos, e - pos);
        if (attributeOf(tag, "Type").ends_with("/officeDocument")) {
            std::string target = attributeOf(tag, "Target");
            // Targets may be written from the package root, as in "/word/document.xml", while zip
            // member names carry no leading slash. Without this the comparison in loadContainer
            // would fail.
            while (target.starts_with('/'))
                target.erase(0, 1);
            if (!target.empty())
                return target;
        }
    }
    return "word/document.xml";
}

// The prefix bound to WordprocessingML in the story's root element; "w" when it binds none.
std::string namespacePrefix(const std::string& xml)
{
    // Searched with its quotes, so a longer namespace that merely begins or ends the same way does
    // not match.
    const std::size_t ns = xml.find(std::string("\"") + std::string(kWordMainNamespace) + "\"");
    if (ns == std::string::npos)
        return "w";
    const std::size_t colon = xml.rfind("xmlns:", ns);
    if (colon == std::string::npos)
        return "w";
    // Six is the length of "xmlns:". From xmlns:w="..." the name read is "w"; the names the scan
    // looks for and the tags it writes are built with it, so new elements land in the right
    // namespace.
    const std::size_t nameStart = colon + 6;
    std::size_t nameEnd = nameStart;
    while (nameEnd < ns && xml[nameEnd] != '=' && xml[nameEnd] != ' ')
        ++nameEnd;
    return nameEnd > nameStart ? xml.substr(nameStart, nameEnd - nameStart) : "w";
}

} // namespace

bool WordAvailable()
{
    WordState = kWordStateCanStart;
    return true;
}

void SetKeepWordRunning(bool flag)
{
    g_keepWordRunning = flag;
}

bool KeepWordRunning()
{
    return g_keepWordRunning;
}

std::string LibreOfficeProgram()
{
    // A configured program has the last word: when it is not an absolute path to an executable
    // file the answer is empty, and PATH is not tried instead. For PATH, every folder is tried for
    // "soffice" before any is tried for "libreoffice".
    const std::string configured = getSettingValue(0, kLibreOfficeSetting);
    if (!configured.empty())
        return configured.front() == '/' && isExecutableFile(configured) ? configured : std::string();
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    // Only absolute folders of PATH: a relative one would depend on the current folder.
    for (const char* name : {"soffice", "libreoffice"})
        for (const std::string& folder : splitPath(path))
            if (!folder.empty() && folder.front() == '/' && isExecutableFile(folder + "/" + name))
                return folder + "/" + name;
    return {};
}

bool LibreOfficeAvailable()
{
    return !LibreOfficeProgram().empty();
}

void setLibreOfficeTimeLimit(int milliseconds)
{
    // Zero or a negative value restores the default of two minutes, so the wait cannot be made
    // endless.
    g_timeLimitMs = milliseconds > 0 ? milliseconds : kDefaultTimeLimitMs;
}

bool ConvertWithLibreOffice(const std::string& source, const std::string& targetFilter, const std::string& target,
                            TWordError& error)
{
    error = TWordError::None;
    const std::string program = LibreOfficeProgram();
    if (program.empty()) {
        error = TWordError::ConverterMissing;
        return false;
    }
    std::error_code ec;
    // The absolute form starts with "/", so the converter cannot take the file name for an option.
    // If it cannot be found, fs::absolute reports through ec and gives an empty path, which is
    // checked below.
    const std::string input = fs::absolute(source, ec).lexically_normal().string();
    const std::string work = makeWorkFolder();
    if (work.empty() || input.empty() || !fileExists(input)) {
        error = TWordError::ConverterFailed;
        return false;
    }
    const std::string outFolder = work + "out";
    fs::create_directories(outFolder, ec);
    // A profile inside the work folder keeps this run apart from a LibreOffice the user has open;
    // with a shared profile the new process would hand its request to the running one and end. The
    // arguments after --outdir must stay in the order folder, then input file.
    const std::vector<std::string> arguments = {"-env:UserInstallation=" + fileUrl(work + "profile"),
                                                "--headless",
                                                "--invisible",
                                                "--nologo",
                                                "--nodefault",
                                                "--norestore",
                                                "--nolockcheck",
                                                "--convert-to",
                                                targetFilter,
                                                "--outdir",
                                                outFolder,
                                                input};
    // The filter may carry a name after a colon: "docx:MS Word 2007 XML" gives "docx". For "pdf"
    // find answers npos and the whole text is taken.
    const std::string extension = targetFilter.substr(0, targetFilter.find(':'));
    // LibreOffice chooses the result's name itself, from the input's name without its last
    // extension: "document.docx" converted to pdf gives "document.pdf".
    const std::string produced = outFolder + "/" + fs::path(input).stem().string() + "." + extension;
    // The exit code alone is not enough, as the converter can end with 0 without having written a
    // file.
    bool ok = runWithTimeLimit(program, arguments, g_timeLimitMs) && fileExists(produced);
    if (!ok) {
        error = TWordError::ConverterFailed;
    } else if (isFileLockedByOther(target)) {
        error = TWordError::CannotReplace;
        ok = false;
    } else if (!copyFileChecked(produced, target, false, true, false)) {
        error = TWordError::WriteFailed;
        ok = false;
    }
    // Has to come after the copy, because the produced file lies in this folder.
    removeWorkFolder(work);
    return ok;
}

// ---- TWordOLE ------------------------------------------------------------------------------------------------

TWordOLE::~TWordOLE()
{
    // Changes that were not saved are lost, as they exist only in memory.
    CloseDocument();
}

bool TWordOLE::fail(TWordError error)
{
    // The constant false lets callers record the reason and leave in one statement, also in bool
    // expressions such as the one at the end of the docx branch in SaveAs.
    m_error = error;
    return false;
}

bool TWordOLE::Connect()
{
    // Starts no process and cannot fail; a converter is looked for only when a doc or rtf file is
    // opened or a pdf is saved.
    m_connected = true;
    WordState = kWordStateCanStart;
    return true;
}

bool TWordOLE::OpenDocument(const std::string& fileName, bool readOnly)
{
    m_error = TWordError::None;
    if (fileName.empty())
        return fail(TWordError::NoDocument);
    // Checked before CloseDocument, so a wrong file name leaves the document already open
    // untouched. A file with an unsupported extension is refused only after the old document has
    // been closed.
    if (!fileExists(fileName))
        return fail(TWordError::Unreadable);
    if (!m_connected && !Connect())
        return false;
    CloseDocument();
    const std::string extension = lowerExtension(fileName);
    bool loaded = false;
    if (extension == ".docx" || extension == ".dotx") {
        loaded = loadContainer(fileName);
    } else if (extension == ".doc" || extension == ".rtf") {
        const std::string work = makeWorkFolder();
        if (work.empty())
            return fail(TWordError::ConverterFailed);
        const std::string converted = work + "template.docx";
        TWordError error = TWordError::None;
        // The filter name tells LibreOffice to write docx. loadContainer reads every member into
        // memory, so the work folder can be removed straight afterwards, whether or not loading
        // succeeded.
        loaded = ConvertWithLibreOffice(fileName, "docx:MS Word 2007 XML", converted, error) ? loadContainer(converted)
                                                                                             : fail(error);
        removeWorkFolder(work);
    } else {
        return fail(TWordError::Refused);
    }
    if (!loaded) {
        // loadContainer may have stopped halfway; the members read so far must not stay behind.
        m_members.clear();
        return false;
    }
    m_open = true;
    m_readOnly = readOnly;
    // For doc and rtf this is the original name and not the converted copy, so the read-only check
    // in SaveAs compares with the file the caller named.
    FileName = fileName;
    return true;
}

bool TWordOLE::loadContainer(const std::string& fileName)
{
    TZipReader zip;
    if (!zip.open(fileName))
        return fail(TWordError::Unreadable);
    // The members keep the order of the zip, and SaveAs writes them back in that order; parts this
    // code does not understand, such as images and styles, pass through unchanged.
    m_members.clear();
    for (const std::string& name : zip.names()) {
        Member member{name, {}};
        if (!zip.read(name, member.bytes))
            return fail(TWordError::Unreadable);
        // Documents with a macro project are refused, whatever the case of the member's name or
        // the file's extension.
        if (asciiLowerCopy(name).ends_with("vbaproject.bin"))
            return fail(TWordError::Refused);
        m_members.push_back(std::move(member));
    }
    std::string rels;
    std::string mainName = "word/document.xml";
    const auto relsIt =
        std::find_if(m_members.begin(), m_members.end(), [](const Member& m) { return m.name == "_rels/.rels"; });
    if (relsIt != m_members.end())
        mainName = mainPartName(relsIt->bytes);
    const auto typesIt = std::find_if(m_members.begin(), m_members.end(),
                                      [](const Member& m) { return m.name == "[Content_Types].xml"; });
    // Catches a macro-enabled document that was given a plain extension, even if it holds no macro
    // project. The content types name the kind of document, regardless of the file name.
    if (typesIt != m_members.end() && typesIt->bytes.find("macroEnabled") != std::string::npos)
        return fail(TWordError::Refused);
    const auto mainIt =
        std::find_if(m_members.begin(), m_members.end(), [&](const Member& m) { return m.name == mainName; });
    if (mainIt == m_members.end())
        return fail(TWordError::Unreadable);
    // Kept as an index because the members live in a vector; it stays right as long as none is
    // added or removed before CloseDocument.
    m_main = static_cast<std::size_t>(mainIt - m_members.begin());
    m_prefix = namespacePrefix(mainIt->bytes);
    return true;
}

void TWordOLE::CloseDocument()
{
    FileName.clear();
    m_members.clear();
    // m_main and m_prefix keep their old values and mean something only while m_open is true, so
    // methods must test m_open first.
    m_open = false;
    m_readOnly = false;
    m_hasSelection = false;
}

bool TWordOLE::FindText(std::string_view text)
{
    // Cleared at the start, so a failed search leaves no older selection for InsertTable to use.
    m_hasSelection = false;
    if (!m_open)
        return fail(TWordError::NoDocument);
    if (text.empty())
        return false;
    for (const Paragraph& p : scanParagraphs(m_members[m_main].bytes, m_prefix)) {
        // Searching the merged text finds a word even when formatting has split it over several
        // runs; a text reaching from one paragraph into the next is not found.
        const std::size_t hit = p.merged.find(text);
        if (hit != std::string::npos) {
            // The paragraph is remembered by the offset of its start tag in the XML, while the
            // other two count bytes in its merged text. A change to the XML can shift the first,
            // so the methods that change it drop the selection.
            m_selection = p.start;
            m_selStart = hit;
            m_selLength = text.size();
            m_hasSelection = true;
            return true;
        }
    }
    // Not found is not an error: m_error stays as it was.
    return false;
}

bool TWordOLE::ContainsText(std::string_view text)
{
    // Unlike FindText this leaves both the selection and m_error alone, so it can be asked at any
    // time.
    if (!m_open || text.empty())
        return false;
    for (const Paragraph& p : scanParagraphs(m_members[m_main].bytes, m_prefix))
        if (p.merged.find(text) != std::string::npos)
            return true;
    return false;
}

bool TWordOLE::ReplaceAll(std::string_view findText, std::string_view replacement)
{
    // False also means that the text did not occur. A replacement that contains the search text is
    // not replaced again.
    return ReplaceEach({{std::string(findText), std::string(replacement)}});
}

bool TWordOLE::ReplaceEach(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    if (!m_open)
        return fail(TWordError::NoDocument);
    // A copy with the shortened values, which the hits point into; it must stay unchanged until
    // the edits have been built. An empty search text is left out, an empty value is kept and
    // deletes the text found.
    std::vector<std::pair<std::string, std::string>> cut;
    for (const auto& [what, value] : pairs)
        if (!what.empty())
            cut.emplace_back(what, cutReplacement(value));
    if (cut.empty())
        return false;
    std::string& xml = m_members[m_main].bytes;
    std::vector<Edit> edits;
    // Edits of all paragraphs are collected first and applied together, since each offset refers
    // to the XML before the first change.
    for (const Paragraph& p : scanParagraphs(xml, m_prefix)) {
        const std::vector<Hit> hits = findHits(p.merged, cut);
        if (!hits.empty())
            replacementEdits(p, hits, m_prefix, edits);
    }
    if (edits.empty())
        return false;
    applyEdits(xml, edits);
    m_hasSelection = false;
    return true;
}

bool TWordOLE::InsertTable(const TTable* table)
{
    // No table means nothing to do and counts as success, whereas a table without rows or columns
    // gives false.
    if (!table)
        return true;
    if (!m_open)
        return fail(TWordError::NoDocument);
    const int columns = table->MaxRowLength();
    const int rows = table->count();
    if (columns <= 0 || rows <= 0)
        return false;
    // Stays valid through the edits below, since they change this text but not the list of
    // members.
    std::string& xml = m_members[m_main].bytes;
    const std::string tbl = tableXml(*table, columns, m_prefix, textWidthTwips(xml, m_prefix));
    std::size_t insertAt = std::string::npos;
    if (m_hasSelection) {
        for (const Paragraph& p : scanParagraphs(xml, m_prefix)) {
            // The second test guards the offsets: a selection reaching past the paragraph's text
            // is not used, and the table then goes to the start of the body.
            if (p.start != m_selection || m_selStart + m_selLength > p.merged.size())
                continue;
            // The table goes where the selection stood: before the paragraph, or after it when text precedes.
            const bool textBefore =
                p.merged.substr(0, m_selStart).find_first_not_of(std::string(" ") + kSeparator) != std::string::npos;
            // The selected text is removed by replacing it with nothing. Hit stores a pointer, so
            // this needs a named variable that lives until replacementEdits returns.
            const std::string nothing;
            std::vector<Edit> edits;
            replacementEdits(p, {Hit{m_selStart, m_selLength, &nothing}}, m_prefix, edits);
            const std::ptrdiff_t delta = applyEdits(xml, edits);
            // The edits lie inside the paragraph, so its start stays put and its end moves by
            // delta: an end at 500 and a text 20 bytes shorter give 480. A table cannot stand
            // inside a paragraph, hence only these two places.
            insertAt = textBefore ? static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p.end) + delta) : p.start;
            break;
        }
    }
    if (insertAt == std::string::npos) {
        // No selection: Word's selection stands at the start of the document.
        const std::size_t body = xml.find("<" + m_prefix + ":body");
        const std::size_t bodyEnd = body == std::string::npos ? body : tagEnd(xml, body);
        if (bodyEnd == std::string::npos)
            return fail(TWordError::Unreadable);
        // Just behind the body's start tag, before its first paragraph.
        insertAt = bodyEnd + 1;
    }
    xml.insert(insertAt, tbl);
    m_hasSelection = false;
    return true;
}

bool TWordOLE::SaveAs(const std::string& fileName, int format)
{
    m_error = TWordError::None;
    if (!m_open || fileName.empty())
        return fail(TWordError::NoDocument);
    if (format != kWordFormatDocx && format != kWordFormatPdf)
        return fail(TWordError::BadFormat);
    // Only the same spelling of the path counts as the same file for the read-only test. The lock
    // test applies to either mode.
    if ((m_readOnly && fileName == FileName) || isFileLockedByOther(fileName))
        return fail(TWordError::CannotReplace);
    TZipWriter zip;
    for (const Member& member : m_members) {
        if (member.name == "[Content_Types].xml") {
            // A template saved as a document is a document.
            std::string types = member.bytes;
            // Searching on from pos is enough and ends, because the new type does not contain the
            // old one. Only the copy is changed, so the open document can be saved again in either
            // format.
            for (std::size_t pos = types.find(kTemplateMainType); pos != std::string::npos;
                 pos = types.find(kTemplateMainType, pos))
                types.replace(pos, kTemplateMainType.size(), kDocumentMainType);
            zip.add(member.name, types);
        } else {
            zip.add(member.name, member.bytes);
        }
    }
    if (format == kWordFormatDocx) {
        if (!isOk(zip.save(fileName)))
            return fail(TWordError::WriteFailed);
        // A save reported as done still counts as failed when no file is there.
        return fileExists(fileName) || fail(TWordError::WriteFailed);
    }
    const std::string work = makeWorkFolder();
    if (work.empty())
        return fail(TWordError::WriteFailed);
    // The pdf is made from a docx of the current state, so unsaved changes are included and no
    // docx is left beside the target.
    const std::string docx = work + "document.docx";
    bool ok = isOk(zip.save(docx));
    if (!ok)
        m_error = TWordError::WriteFailed;
    else
        ok = ConvertWithLibreOffice(docx, "pdf", fileName, m_error);
    removeWorkFolder(work);
    return ok && fileExists(fileName);
}

// Gives tabs and breaks as real '\t' and '\n' instead of the separator used for searching.
// Paragraphs nested in text boxes come as entries of their own; without an open document the list
// is empty.
std::vector<std::string> TWordOLE::ParagraphTexts() const
{
    std::vector<std::string> texts;
    if (!m_open)
        return texts;
    for (const Paragraph& p : scanParagraphs(m_members[m_main].bytes, m_prefix)) {
        std::string text;
        for (const TextPiece& piece : p.pieces)
            text += piece.separator ? std::string(1, piece.separator) : piece.text;
        texts.push_back(std::move(text));
    }
    return texts;
}

// ---- filling a template --------------------------------------------------------------------------------------

void FillWordPlaceholders(const TPlaceholderList& list, TWordOLE& document, TValuesSampler* sampler)
{
    // Without a sampler or a field catalogue the document stays as it is, and the caller is not
    // told.
    if (!sampler || !LoadFieldCatalogue(FieldCatalogue, true))
        return;
    sampler->DoorsWithBreaks = false;
    // All values in one pass, before the tables: a record text that reads like a placeholder stays as it is.
    std::vector<std::pair<std::string, std::string>> pairs;
    // Placeholders for the table are only collected here and served last, once the values are in
    // place.
    std::vector<std::string> listSearches;
    std::string value;
    for (int i = 0; i < list.count(); ++i) {
        const TPlaceholder* p = list.placeholder(i);
        if (p->NewName.empty())
            continue;
        // One expansion serves both aliases and is done only when one of them occurs in the
        // document, so unused placeholders cost no more than a search.
        bool expanded = false;
        for (const std::string* alias : {&p->SecondAlias, &p->FirstAlias}) {
            if (alias->empty())
                continue;
            const std::string search = "#" + *alias + "#";
            if (*alias == "List" || *alias == "KeyTable") {
                listSearches.push_back(search);
                continue;
            }
            if (!document.ContainsText(search))
                continue;
            if (!expanded) {
                expanded = true;
                // A placeholder that cannot be expanded is left standing in the document, and its
                // other alias is not tried.
                if (ExpandPlaceholderTag(p->NewName, sampler, value) != kPlaceholderExpanded)
                    break;
                // The plain text is needed because textElement escapes again; otherwise "&amp;"
                // would be shown literally in the document.
                value = unescapeHtmlValue(value);
            }
            // An empty value takes the ", " that joins it to the next one along ("Bearbeitet von: #User#, #Today#"),
            // as the HTML templates' suffix does.
            if (value.empty())
                pairs.emplace_back(search + ", ", "");
            // Must follow the pair with the ", ", as the first listed text wins at the same
            // position; the other way round the comma and blank would stay behind.
            pairs.emplace_back(search, value);
        }
    }
    if (!pairs.empty())
        (void)document.ReplaceEach(pairs);
    // When the list object is missing or not a table, the list placeholders remain in the text.
    // Each search text is served once, at its first occurrence.
    if (const auto* table = dynamic_cast<const TTable*>(sampler->ListObject))
        for (const std::string& search : listSearches)
            if (document.FindText(search))
                (void)document.InsertTable(table);
}

bool FillWordTemplate(const std::string& templateFile, TValuesSampler* sampler, const std::string& resultFile,
                      int format, TWordError* error)
{
    TWordError failure = TWordError::None;
    bool ok = false;
    // The temporary name keeps the template's extension, because OpenDocument chooses between
    // reading and converting by it. Working on a copy leaves the template itself unopened.
    const std::string copy = getTempFileName(fs::path(templateFile).extension().string());
    if (copy.empty() || !copyFileChecked(templateFile, copy, false, true, false)) {
        failure = TWordError::Unreadable;
    } else {
        // Lives in this block only, so the document is closed before the copy is deleted.
        TWordOLE word;
        if (word.Connect() && word.OpenDocument(copy, false)) {
            FillWordPlaceholders(PlaceholderList(), word, sampler);
            // Only opening and saving decide the result: placeholders left unfilled do not make it
            // false.
            ok = word.SaveAs(resultFile, format);
        }
        // Must be read before word goes out of scope. After a success it is not used, as None is
        // reported then.
        failure = word.LastError();
    }
    // Also runs when copying failed, since a partial copy may exist by then.
    if (!copy.empty())
        deleteFileNowOrLater(copy);
    if (error)
        *error = ok ? TWordError::None : failure;
    return ok;
}
