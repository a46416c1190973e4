#pragma once
// The filter chain of a record list: which ids of the listed kinds the building, department, company and extern
// boxes and the page's two filters leave, before the shell's list filler applies the search phrase, the
// locking-system filter and the user's restrictions. Kept apart from the widgets so that each box's rule can be
// tested on a database alone.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TItemList;
class TMiniDB;

// A page's own list filter: a record stays only when it answers true.
using TListFilterFn = std::function<bool(std::int32_t id)>;

// Entries of the extern box, in this order.
enum TExternEntry : int { ExternAll = 0, ExternOnly = 1, InternOnly = 2 };

// What the visible boxes hold; an unset member is a box that is not shown.
struct TListFilterSettings {
    std::uint8_t itemKind = 0;
    std::uint8_t secondKind = 0; // listed together with the first; 0 = none
    bool showDeleted = false;
    std::optional<std::int32_t> building;  // the building box's selected entry (0 = all, 2147483647 = none)
    std::optional<std::string> department; // the department box's text
    std::optional<std::string> company;    // the company box's text
    std::optional<int> externEntry;        // the extern box's entry index
    TListFilterFn filterA;
    TListFilterFn filterB;
};

// The ids that pass, in the order the kinds list them.
[[nodiscard]] std::unique_ptr<TItemList> CollectListIds(TMiniDB& db, const TListFilterSettings& settings);

// Unicode upper case, as the department and company boxes compare.
std::string upperCaseText(const std::string& text);

// The counter that lets only the newest of overlapping fills write its list: each fill takes a ticket when it
// starts and asks before writing whether a newer one began meanwhile.
class TFillSequence
{
public:
    std::int32_t begin() { return ++m_fillCount; }
    bool superseded(std::int32_t ticket) const { return ticket != m_fillCount; }
    // The list filler watches the counter while it pumps messages.
    const std::int32_t* counter() const { return &m_fillCount; }
    std::int32_t fillCount() const { return m_fillCount; }

private:
    std::int32_t m_fillCount = 0;
};
