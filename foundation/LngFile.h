#pragma once
// The in-memory form of a language file: one group per block (one source text and its translations), one phrase
// per language of a block, and the lookups over them.
#include "foundation/LngStrRec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TLngEnvironment;
class TLngFile;

// Cut characters: every byte of code 32 or below, "." and ":". A text is compared by its core when a lookup of
// the whole text fails, so "Name:" finds the translation of "Name".
bool isLngCutChar(char c);
// Suffix first, then the prefix off the rest; a text of cut characters only is all suffix.
void splitLngText(std::string_view text, std::string& prefix, std::string& core, std::string& suffix);
// ASCII letters only for pure ASCII text, full Unicode upper-casing otherwise.
std::string lngUpperText(std::string_view text);

class TLngPhrase
{
public:
    // Derives core, prefix and suffix (a remark keeps only its text); does nothing when the text is unchanged.
    void setText(std::string_view text);
    const std::string& text() const { return m_text; }
    const std::string& core() const { return m_core; }
    const std::string& prefix() const { return m_prefix; }
    const std::string& suffix() const { return m_suffix; }
    // Made on first need and kept, so repeated lookups do not upper-case the same phrase again.
    const std::string& upperText() const;

    TLngId language = lngNone;

private:
    std::string m_text;
    std::string m_core;
    mutable std::string m_upperText;
    mutable bool m_upperMade = false;
    std::string m_prefix;
    std::string m_suffix;
};

class TTranslationsGroup
{
public:
    explicit TTranslationsGroup(TLngFile* file) : m_file(file) {}

    const TLngPhrase* phraseOf(TLngId language) const;
    // For numbered texts: current language, second language, English, then the first phrase that is no remark.
    const TLngPhrase* bestPhrase() const;

    void parseLine(std::string_view line);
    // A later phrase of a language replaces the earlier one.
    void setPhrase(TLngId language, std::string_view text);
    void parseRemark(std::string_view remark);

    std::int32_t id() const { return m_id; }
    TLngFile* file() const { return m_file; }
    int phraseCount() const { return static_cast<int>(m_phrases.size()); }
    const TLngPhrase* phrase(int index) const;

private:
    std::int32_t m_id = 0;
    TLngFile* m_file = nullptr;
    std::vector<std::unique_ptr<TLngPhrase>> m_phrases;
};

// The outcome of a lookup: the group, and the prefix and suffix cut off the text when it matched by its core.
struct TLngGroupMatch {
    const TTranslationsGroup* group = nullptr;
    std::string prefix;
    std::string suffix;
    bool byCore() const { return !prefix.empty() || !suffix.empty(); }
};

class TLngFile
{
public:
    explicit TLngFile(TLngEnvironment* environment) : m_environment(environment) {}

    // False when the file cannot be read; then nothing is parsed.
    bool loadFromFile(const std::string& fileName);
    void parseText(std::string_view text);
    void parseBlock(std::string_view text, std::size_t from, std::size_t to);

    bool hasLanguage(TLngId language) const;
    const TTranslationsGroup* findGroupExact(TLngId language, std::string_view text) const;
    // byCore: compare the core of the text (only when it has a prefix or suffix); else compare upper-cased.
    const TTranslationsGroup* findGroupVariant(TLngId language, std::string_view text, bool byCore) const;
    TLngGroupMatch findGroup(TLngId language, std::string_view text, bool exact, bool core, bool upper) const;
    const TTranslationsGroup* findGroupById(std::int32_t n) const;

    const std::string& fileName() const { return m_fileName; }
    TLngEnvironment* environment() const { return m_environment; }
    int groupCount() const { return static_cast<int>(m_groups.size()); }
    const TTranslationsGroup* group(int index) const;

private:
    std::string m_fileName; // empty for a file made from text
    TLngEnvironment* m_environment = nullptr;
    std::vector<std::unique_ptr<TTranslationsGroup>> m_groups;
};

// Reads a language file and decodes it by its byte-order mark to UTF-8. The one place that touches the disk.
[[nodiscard]] bool readLngFileText(const std::string& fileName, std::string& text);
