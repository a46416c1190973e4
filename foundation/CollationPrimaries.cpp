#include "foundation/CollationPrimaries.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

namespace
{

constexpr char32_t kBelowAll = 0xFFFE;
constexpr char32_t kAboveAll = 0xFFFF;

// The characters given classes: the Latin-1 letters are those made of an ASCII letter and one accent, which the
// collator tells apart from their letter at a later level only.
std::vector<char32_t> candidates(bool withAccents)
{
    std::vector<char32_t> chars{U'\t'};
    for (char32_t c = 0x20; c < 0x7F; ++c)
        chars.push_back(c);
    if (withAccents)
        for (char32_t c = 0xC0; c <= 0xFD; ++c)
            if (c != 0xC6 && c != 0xD0 && c != 0xD7 && c != 0xD8 && c != 0xDE && c != 0xDF && c != 0xE6 && c != 0xF0 &&
                c != 0xF7 && c != 0xF8)
                chars.push_back(c);
    chars.push_back(kBelowAll);
    chars.push_back(kAboveAll);
    return chars;
}

QString textOf(std::initializer_list<char32_t> chars)
{
    QString text;
    for (char32_t c : chars)
        text += QChar(static_cast<char16_t>(c));
    return text;
}

// Classes for the characters, or none when they do not follow the collator on every text of one and two of them.
std::optional<std::vector<std::uint8_t>> classesFor(const QCollator& collator, const std::vector<char32_t>& chars)
{
    const std::size_t n = chars.size();
    std::vector<std::size_t> byOrder(n);
    std::iota(byOrder.begin(), byOrder.end(), 0);
    std::stable_sort(byOrder.begin(), byOrder.end(), [&](std::size_t a, std::size_t b) {
        return collator.compare(textOf({chars[a]}), textOf({chars[b]})) < 0;
    });
    // Neighbours in the collator's order share a class when their first level is equal: then a following high
    // character outweighs a following low one.
    const char32_t low = chars[byOrder.front()];
    const char32_t high = chars[byOrder.back()];
    std::vector<std::uint8_t> classes(n, 0);
    int next = 1;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && collator.compare(textOf({chars[byOrder[i - 1]], high}), textOf({chars[byOrder[i]], low})) < 0)
            ++next;
        if (next > 255)
            return std::nullopt;
        classes[byOrder[i]] = static_cast<std::uint8_t>(next);
    }

    // Every text of one and two characters, ordered by its classes: each group of equal classes must lie wholly
    // before the next one in the collator's order.
    struct TProbe {
        std::string run;
        QString text;
    };
    std::vector<TProbe> probes;
    probes.reserve(n + n * n);
    for (std::size_t a = 0; a < n; ++a) {
        probes.push_back({std::string(1, static_cast<char>(classes[a])), textOf({chars[a]})});
        for (std::size_t b = 0; b < n; ++b)
            probes.push_back({std::string{static_cast<char>(classes[a]), static_cast<char>(classes[b])},
                              textOf({chars[a], chars[b]})});
    }
    std::sort(probes.begin(), probes.end(), [](const TProbe& a, const TProbe& b) { return a.run < b.run; });
    const QString* previousHighest = nullptr;
    for (std::size_t start = 0; start < probes.size();) {
        std::size_t end = start;
        const QString* lowest = &probes[start].text;
        const QString* highest = lowest;
        for (; end < probes.size() && probes[end].run == probes[start].run; ++end) {
            if (collator.compare(probes[end].text, *lowest) < 0)
                lowest = &probes[end].text;
            if (collator.compare(probes[end].text, *highest) > 0)
                highest = &probes[end].text;
        }
        if (previousHighest && collator.compare(*previousHighest, *lowest) >= 0)
            return std::nullopt;
        previousHighest = highest;
        start = end;
    }
    return classes;
}

// A run that stops at an unknown character loses its last class: the unknown one may be an accent or the end of
// a contraction that changes the character before it, which a known character checked in pairs cannot.
TCollationPrimaries::TRun cut(TCollationPrimaries::TRun run)
{
    if (run.length > 0)
        --run.length;
    return run;
}

} // namespace

TCollationPrimaries::TCollationPrimaries(const QCollator& collator)
{
    for (bool withAccents : {true, false}) {
        const std::vector<char32_t> chars = candidates(withAccents);
        const std::optional<std::vector<std::uint8_t>> classes = classesFor(collator, chars);
        if (!classes)
            continue;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            if (chars[i] == kBelowAll)
                m_fffe = (*classes)[i];
            else if (chars[i] == kAboveAll)
                m_ffff = (*classes)[i];
            else
                m_latin[chars[i]] = (*classes)[i];
        }
        m_usable = true;
        return;
    }
}

void TCollationPrimaries::alias(char32_t from, char32_t to)
{
    if (from < m_latin.size())
        m_latin[from] = classOf(to);
}

std::uint8_t TCollationPrimaries::classOf(char32_t c) const
{
    if (c < m_latin.size())
        return m_latin[c];
    if (c == kBelowAll)
        return m_fffe;
    if (c == kAboveAll)
        return m_ffff;
    return 0;
}

TCollationPrimaries::TRun TCollationPrimaries::runOf(std::string_view utf8) const
{
    TRun run;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* end = p + utf8.size();
    while (p < end) {
        char32_t c = 0;
        std::size_t length = 1;
        if (*p < 0x80) {
            c = *p;
        } else if ((*p == 0xC2 || *p == 0xC3) && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            c = static_cast<char32_t>((*p & 0x1F) << 6 | (p[1] & 0x3F));
            length = 2;
        } else if (*p == 0xEF && end - p >= 3 && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) {
            c = p[2] == 0xBE ? kBelowAll : kAboveAll;
            length = 3;
        } else {
            return cut(run);
        }
        const std::uint8_t cls = classOf(c);
        if (cls == 0)
            return cut(run);
        // A full run ends with a known character after it, which leaves its last one as it is.
        if (run.length == TRun::kMost)
            return run;
        run.classes[run.length++] = cls;
        p += length;
    }
    run.whole = true;
    return run;
}

std::optional<int> TCollationPrimaries::decide(const TRun& a, const TRun& b)
{
    const std::size_t common = std::min(a.length, b.length);
    // memcmp compares the bytes as unsigned, as the classes are meant.
    if (const int order = std::memcmp(a.classes.data(), b.classes.data(), common); order != 0)
        return order < 0 ? -1 : 1;
    // One text is known whole and its classes begin the other's longer run: it has fewer first-level weights.
    if (a.whole && a.length < b.length)
        return -1;
    if (b.whole && b.length < a.length)
        return 1;
    return std::nullopt;
}
