#pragma once
// A cheap stand-in for a collator's first level, exact wherever it decides. Making a collation key costs far more
// than the rest of a list's line; most pairs of lines differ in a letter of their first level early on, which a
// byte per character shows as well. Each character of a small set (tab, blank and printable ASCII, the Latin-1
// letters with one accent, U+FFFE, U+FFFF) gets its first-level class from the collator itself, and the classes are
// checked against the collator on every text of one and two such characters: a locale that joins letters (a
// contraction) or splits one (an expansion) fails the check, and its classes are not used.
#include <QCollator>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TCollationPrimaries
{
public:
    // The classes of a text's leading run of known characters, a byte each, up to kMost of them; whole when the run
    // is the entire text. Held in place: a list makes a run per line, and an allocation each cost more than the run.
    struct TRun {
        static constexpr std::size_t kMost = 32;
        std::array<std::uint8_t, kMost> classes{};
        std::uint8_t length = 0;
        bool whole = false;
    };

    explicit TCollationPrimaries(const QCollator& collator);
    // Lets the character stand for another one as the caller replaces it before collation (a list key's markers).
    void alias(char32_t from, char32_t to);
    bool usable() const { return m_usable; }
    TRun runOf(std::string_view utf8) const;
    // Below 0 when a sorts first under the collator, above 0 when b does; none when only the collator can tell (the
    // runs agree as far as both go, or the texts differ only in accents or case).
    static std::optional<int> decide(const TRun& a, const TRun& b);

private:
    std::uint8_t classOf(char32_t c) const;

    std::array<std::uint8_t, 256> m_latin{};
    std::uint8_t m_fffe = 0;
    std::uint8_t m_ffff = 0;
    bool m_usable = false;
};
