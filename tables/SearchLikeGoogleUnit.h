#pragma once
// A search phrase as typed into a seek box: up to four terms, each found anywhere in a list text, in any order. A
// quoted term is a phrase that must stand as a whole word ("*" directly before the opening quote lets it match
// inside words), and "^" before the first term ties it to the start of the text. Letter case is ignored for all
// Unicode letters. One object per fill: SetPhrase once, then Matches for every candidate text.
#include "tables/ListSearch.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

class TSearchLikeGoogle : public ISearchPhrase
{
public:
    static constexpr int kMaxTerms = 4;
    // Applied to every lower-cased term and candidate text (the stock overview's name sanitiser); unset by default.
    using TTermTransform = std::function<std::u16string(const std::u16string&)>;

    void SetPhrase(std::u16string_view phrase);
    void SetPhrase(std::string_view phrase);
    [[nodiscard]] bool Matches(std::u16string_view text) const;
    [[nodiscard]] bool Matches(std::string_view text) const;

    // ISearchPhrase: the list search (tables/ListSearch.h) reads phrases through it.
    void setPhrase(std::string_view phrase) override { SetPhrase(phrase); }
    bool matches(std::string_view text) const override { return Matches(text); }

    int TermCount = 0;
    std::array<std::u16string, kMaxTerms> Terms;
    std::array<bool, kMaxTerms> WholeWord{};
    bool AnchoredFirst = false;
    TTermTransform TermTransform;
};

// Unicode lower case of UTF-16 text.
std::u16string unicodeLower(std::u16string_view text);

// Makes the record lists and check lists (tables/ListSearch.h) search with TSearchLikeGoogle.
void InstallSearchLikeGoogle();
