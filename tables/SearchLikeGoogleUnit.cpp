/*
 * Splits a typed phrase into lower-cased terms and tests texts against them. SetPhrase lets
 * readTerm eat the phrase from the front, one term a call, and stores each with its whole-word
 * flag. Matches lower-cases the text the same way and asks findTerm for each stored term, failing
 * at the first one missing. TermTransform runs on both sides, so it must be set before SetPhrase.
 */
#include "tables/SearchLikeGoogleUnit.h"

#include "foundation/Utf16.h"

#include <QString>

namespace
{

constexpr char16_t kQuote = u'"';
constexpr char16_t kBlank = u' ';
constexpr char16_t kStar = u'*';
constexpr char16_t kCaret = u'^';
// Every code below the digit zero ends a word: control characters, the blank and the marks "!" to "/".
constexpr char16_t kFirstWordChar = u'0';

struct Term {
    std::u16string text;
    bool wholeWord = true;
    bool anchored = false;
};

std::u16string_view trimControls(std::u16string_view s)
{
    while (!s.empty() && s.front() < 33)
        s.remove_prefix(1);
    while (!s.empty() && s.back() < 33)
        s.remove_suffix(1);
    return s;
}

std::u16string_view dropLeadingBlanks(std::u16string_view s)
{
    while (!s.empty() && s.front() == kBlank)
        s.remove_prefix(1);
    return s;
}

// Consumes one term and the blanks after it from the front of rest.
Term readTerm(std::u16string_view& rest)
{
    Term term;
    rest = trimControls(rest);
    if (!rest.empty() && rest.front() == kCaret) {
        rest.remove_prefix(1);
        term.anchored = true;
        // Nothing below sets the flag back, so an anchored term never asks for word boundaries.
        term.wholeWord = false;
    }
    // Only the star is taken off, as the quote is needed by the next test; a star before anything
    // else stays part of the term.
    if (rest.size() >= 2 && rest[0] == kStar && rest[1] == kQuote) {
        rest.remove_prefix(1);
        term.wholeWord = false;
    }
    if (!rest.empty() && rest.front() == kQuote) {
        rest.remove_prefix(1);
        const std::size_t close = rest.find(kQuote);
        if (close == std::u16string_view::npos) {
            // An unclosed quote runs to the end of the phrase.
            term.text = rest;
            rest = {};
        } else {
            term.text = rest.substr(0, close);
            rest = dropLeadingBlanks(rest.substr(close + 1));
        }
        // A blank at the edge marks the word end itself, and the boundary test would look one
        // place too far: the quoted "new " in "new york" is followed by y.
        if (term.text.size() > 1 && (term.text.front() == kBlank || term.text.back() == kBlank))
            term.wholeWord = false;
        return term;
    }
    term.wholeWord = false;
    const std::size_t blank = rest.find(kBlank);
    if (blank == std::u16string_view::npos) {
        term.text = rest;
        rest = {};
    } else {
        term.text = rest.substr(0, blank);
        rest = dropLeadingBlanks(rest.substr(blank + 1));
    }
    return term;
}

bool isBoundary(std::u16string_view text, std::size_t pos)
{
    return pos >= text.size() || text[pos] < kFirstWordChar;
}

std::size_t findTerm(std::u16string_view text, std::u16string_view term, bool wholeWord)
{
    std::size_t pos = text.find(term);
    if (!wholeWord)
        return pos;
    // Each later hit gets its chance: for "art" in "start art" the hit at 2 fails because t stands
    // before it, the one at 6 passes.
    while (pos != std::u16string_view::npos) {
        const bool before = pos == 0 || isBoundary(text, pos - 1);
        if (before && isBoundary(text, pos + term.size()))
            return pos;
        pos = text.find(term, pos + 1);
    }
    return pos;
}

std::unique_ptr<ISearchPhrase> newSearchLikeGoogle()
{
    return std::make_unique<TSearchLikeGoogle>();
}

} // namespace

std::u16string unicodeLower(std::u16string_view text)
{
    const QString lower = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toLower();
    return lower.toStdU16String();
}

void TSearchLikeGoogle::SetPhrase(std::u16string_view phrase)
{
    for (auto& term : Terms)
        term.clear();
    WholeWord.fill(false);
    AnchoredFirst = false;
    TermCount = kMaxTerms;
    std::u16string_view rest = phrase;
    for (int i = 0; i < kMaxTerms; ++i) {
        const Term term = readTerm(rest);
        std::u16string lower = unicodeLower(term.text);
        // An empty term ends the phrase, be it the end of the input or an empty pair of quotes:
        // abc "" def keeps only abc.
        if (lower.empty()) {
            TermCount = i;
            return;
        }
        if (i == 0 && term.anchored)
            AnchoredFirst = true;
        Terms[static_cast<std::size_t>(i)] = TermTransform ? TermTransform(lower) : std::move(lower);
        WholeWord[static_cast<std::size_t>(i)] = term.wholeWord;
    }
}

void TSearchLikeGoogle::SetPhrase(std::string_view phrase)
{
    SetPhrase(utf8ToUtf16(phrase));
}

bool TSearchLikeGoogle::Matches(std::u16string_view text) const
{
    if (TermCount == 0)
        return true;
    std::u16string lower = unicodeLower(text);
    if (TermTransform)
        lower = TermTransform(lower);
    for (int i = 0; i < TermCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const std::size_t pos = findTerm(lower, Terms[index], WholeWord[index]);
        if (pos == std::u16string::npos)
            return false;
        // An anchored term is searched without word boundaries, so pos is its very first hit and
        // is 0 whenever the text starts with it.
        if (i == 0 && AnchoredFirst && pos != 0)
            return false;
    }
    return true;
}

bool TSearchLikeGoogle::Matches(std::string_view text) const
{
    return Matches(utf8ToUtf16(text));
}

void InstallSearchLikeGoogle()
{
    setSearchPhraseFactory(&newSearchLikeGoogle);
}
