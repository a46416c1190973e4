/*
 * Parses language-file text into groups of phrases and searches them. parseText() cuts the text
 * into blocks at empty lines, parseBlock() cuts a block into lines, and parseLine() turns each
 * recognised line into a phrase through setPhrase(), which also draws the group's number from a
 * remark. Phrases are split into prefix, core and suffix when they are stored, so that findGroup()
 * can compare cores without cutting each phrase again. Searches run through the groups in file
 * order and the first match wins.
 */
#include "foundation/LngFile.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/RootLanguages.h"
#include "foundation/TextChars.h"

#include <QString>

#include <charconv>

namespace
{

// "ID=5" passes, "ID=" alone does not: at least one character must follow the equals sign.
bool startsWithIdAttribute(std::string_view part)
{
    return part.size() > 3 && (part[0] == 'I' || part[0] == 'i') && (part[1] == 'D' || part[1] == 'd') &&
           part[2] == '=';
}

} // namespace

bool isLngCutChar(char c)
{
    // Without the cast, bytes of 128 and above would be negative where char is signed, and UTF-8
    // letters would be cut off like blanks.
    return static_cast<unsigned char>(c) <= 32 || c == '.' || c == ':';
}

// " Name: " gives the prefix " ", the core "Name" and the suffix ": "; the dot in "a.b" stays, as
// only the ends are cut. The text must not be a view of one of the three outputs, which are
// written while it is still being read.
void splitLngText(std::string_view text, std::string& prefix, std::string& core, std::string& suffix)
{
    std::size_t end = text.size();
    while (end > 0 && isLngCutChar(text[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && isLngCutChar(text[begin]))
        ++begin;
    suffix.assign(text.substr(end));
    prefix.assign(text.substr(0, begin));
    core.assign(text.substr(begin, end - begin));
}

// Phrase and searched text both pass through here, so they are folded alike. A single byte of 128
// or above sends the whole text through Qt.
std::string lngUpperText(std::string_view text)
{
    bool ascii = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 128) {
            ascii = false;
            break;
        }
    if (!ascii) {
        const QByteArray upper = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper().toUtf8();
        return std::string(upper.constData(), static_cast<std::size_t>(upper.size()));
    }
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return result;
}

// --- TLngPhrase ---

void TLngPhrase::setText(std::string_view text)
{
    if (text == m_text)
        return;
    m_text.assign(text);
    m_upperMade = false;
    m_upperText.clear();
    // The language must be set before the text, as it decides here whether the parts are derived;
    // setPhrase() keeps that order.
    if (language == lngRemark) {
        m_core.clear();
        m_prefix.clear();
        m_suffix.clear();
        return;
    }
    splitLngText(m_text, m_prefix, m_core, m_suffix);
}

const std::string& TLngPhrase::upperText() const
{
    // A flag is needed, since the upper-cased form of an empty text is empty too.
    if (!m_upperMade) {
        m_upperText = lngUpperText(m_text);
        m_upperMade = true;
    }
    return m_upperText;
}

// --- TTranslationsGroup ---

const TLngPhrase* TTranslationsGroup::phraseOf(TLngId language) const
{
    for (const auto& p : m_phrases)
        if (p->language == language)
            return p.get();
    return nullptr;
}

const TLngPhrase* TTranslationsGroup::phrase(int index) const
{
    if (index < 0 || index >= phraseCount())
        return nullptr;
    return m_phrases[static_cast<std::size_t>(index)].get();
}

const TLngPhrase* TTranslationsGroup::bestPhrase() const
{
    TLngEnvironment* env = m_file && m_file->environment() ? m_file->environment() : gLngEnv;
    TLngId first = lngEnglish;
    TLngId second = lngGerman;
    if (env) {
        // Fixes the current language as ensureCurrentLanguage() does, so merely asking for a
        // numbered text can change the environment.
        if (env->currentLanguage() == lngNone)
            env->setCurrentLanguage(env->defaultLanguage());
        first = env->currentLanguage();
        second = env->secondLanguage();
    }
    if (const TLngPhrase* p = phraseOf(first))
        return p;
    if (const TLngPhrase* p = phraseOf(second))
        return p;
    if (first != lngEnglish && second != lngEnglish)
        if (const TLngPhrase* p = phraseOf(lngEnglish))
            return p;
    // Last resort: the first phrase in the order of the block. A group holding only a remark gives
    // null.
    for (const auto& p : m_phrases)
        if (p->language != lngRemark)
            return p.get();
    return nullptr;
}

void TTranslationsGroup::parseLine(std::string_view line)
{
    // The shortest accepted line has a two-character code, a separator and one character of text,
    // so "DE=" is dropped.
    if (line.size() < 4)
        return;
    // Accepts "DE=Name" and also "// ID=5", where "//" takes the place of the language code and
    // the text starts at the same offset 3.
    if (!(line[2] == '=' || (line[2] == ' ' && line[0] == '/')))
        return;
    char code[2] = {line[0], line[1]};
    // Codes may be written in lower case: "de" becomes "DE", while "/" lies below "a" and stays.
    for (char& c : code)
        if (static_cast<unsigned char>(c) >= 'a')
            c = static_cast<char>(static_cast<unsigned char>(c) - 32);
    const TLngId id = gRootLanguages ? gRootLanguages->idOfCode(std::string_view(code, 2)) : lngNone;
    if (id != lngNone)
        setPhrase(id, line.substr(3));
}

void TTranslationsGroup::setPhrase(TLngId language, std::string_view text)
{
    TLngPhrase* target = nullptr;
    for (auto& p : m_phrases)
        if (p->language == language)
            target = p.get();
    if (!target) {
        m_phrases.push_back(std::make_unique<TLngPhrase>());
        target = m_phrases.back().get();
        target->language = language;
    }
    target->setText(text);
    if (language == lngRemark)
        parseRemark(text);
}

void TTranslationsGroup::parseRemark(std::string_view remark)
{
    while (true) {
        const std::size_t semi = remark.find(';');
        const std::string_view part = trimBlanks(remark.substr(0, semi));
        if (startsWithIdAttribute(part)) {
            const std::string_view number = trimBlanks(part.substr(3));
            std::int32_t value = 0;
            const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
            // In "Menu; ID=12" the second part sets 12. "12a", "0" or a number too large for 32
            // bits leaves m_id as it was, and the first ID part ends the search either way.
            if (ec == std::errc() && ptr == number.data() + number.size() && value > 0)
                m_id = value;
            return;
        }
        if (semi == std::string_view::npos)
            return;
        remark.remove_prefix(semi + 1);
    }
}

// --- TLngFile ---

bool TLngFile::loadFromFile(const std::string& fileName)
{
    m_fileName = fileName;
    std::string text;
    if (!readLngFileText(fileName, text))
        return false;
    parseText(text);
    return true;
}

// Adds to the groups already there. With LF line ends, "DE=a", an empty line and "EN=b" give the
// blocks 0 to 4 and 6 to 10. A line holding only blanks does not end a block, because the two line
// ends must be adjacent.
void TLngFile::parseText(std::string_view text)
{
    // Blocks end at an empty line: CR LF CR LF, or LF LF in a file written with LF line ends. The next of each is
    // kept until passed: a file with one kind of line end would otherwise be searched to its end for the other kind
    // at every block (most of the shipped file's load).
    std::size_t p = 0;
    std::size_t crlf = text.find("\r\n\r\n");
    std::size_t lf = text.find("\n\n");
    while (p < text.size()) {
        if (crlf != std::string_view::npos && crlf < p)
            crlf = text.find("\r\n\r\n", p);
        if (lf != std::string_view::npos && lf < p)
            lf = text.find("\n\n", p);
        std::size_t end = crlf;
        std::size_t gap = 4;
        // npos is the largest value, so a separator that is absent loses the comparison; when both
        // kinds are present, the nearer one wins.
        if (lf < end)
            end = lf, gap = 2;
        if (end == std::string_view::npos)
            end = text.size();
        parseBlock(text, p, end);
        p = end + gap;
    }
}

void TLngFile::parseBlock(std::string_view text, std::size_t from, std::size_t to)
{
    std::unique_ptr<TTranslationsGroup> group;
    std::size_t p = from;
    while (p < to) {
        std::size_t cr = text.find_first_of("\r\n", p);
        // The search is not bounded by the block, so a line end found beyond it is pulled back to
        // the block's end.
        if (cr == std::string_view::npos || cr > to)
            cr = to;
        const std::string_view line = trimBlanks(text.substr(p, cr - p));
        // CR LF, CR alone and LF alone each end a line.
        p = cr + 1;
        if (p < to && text[cr] == '\r' && text[p] == '\n')
            ++p;
        if (line.empty())
            continue;
        if (!group)
            group = std::make_unique<TTranslationsGroup>(this);
        group->parseLine(line);
    }
    // A block without a single recognised line leaves no group behind.
    if (group && group->phraseCount() > 0)
        m_groups.push_back(std::move(group));
}

bool TLngFile::hasLanguage(TLngId language) const
{
    for (const auto& g : m_groups)
        if (g->phraseOf(language))
            return true;
    return false;
}

const TTranslationsGroup* TLngFile::findGroupExact(TLngId language, std::string_view text) const
{
    for (const auto& g : m_groups) {
        const TLngPhrase* p = g->phraseOf(language);
        if (p && p->text() == text)
            return g.get();
    }
    return nullptr;
}

// The text must arrive prepared, as a bare core or upper-cased by lngUpperText(); only the
// phrase's side is chosen here.
const TTranslationsGroup* TLngFile::findGroupVariant(TLngId language, std::string_view text, bool byCore) const
{
    for (const auto& g : m_groups) {
        const TLngPhrase* p = g->phraseOf(language);
        if (p && (byCore ? p->core() : p->upperText()) == text)
            return g.get();
    }
    return nullptr;
}

TLngGroupMatch TLngFile::findGroup(TLngId language, std::string_view text, bool exact, bool core, bool upper) const
{
    TLngGroupMatch match;
    if (exact) {
        match.group = findGroupExact(language, text);
        if (match.group)
            return match;
    }
    if (core) {
        std::string prefix, coreText, suffix;
        splitLngText(text, prefix, coreText, suffix);
        // Skipped when nothing was cut off: "Name:" finds "Name" or "Name..." by core, but a plain
        // "Name" does not find "Name:" this way. It also means that a core match has a prefix or
        // suffix, which byCore() relies on.
        if (!prefix.empty() || !suffix.empty()) {
            match.group = findGroupVariant(language, coreText, true);
            if (match.group) {
                match.prefix = std::move(prefix);
                match.suffix = std::move(suffix);
                return match;
            }
        }
    }
    if (upper)
        match.group = findGroupVariant(language, lngUpperText(text), false);
    return match;
}

const TTranslationsGroup* TLngFile::findGroupById(std::int32_t n) const
{
    if (n <= 0)
        return nullptr;
    for (const auto& g : m_groups)
        if (g->id() == n)
            return g.get();
    return nullptr;
}

const TTranslationsGroup* TLngFile::group(int index) const
{
    if (index < 0 || index >= groupCount())
        return nullptr;
    return m_groups[static_cast<std::size_t>(index)].get();
}
