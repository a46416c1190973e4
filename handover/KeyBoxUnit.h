#pragma once
// The stock overview without widgets: the categories of keys and cylinders, the filters, and the rows, colours and
// sums of the list the overview window shows. Reads MainDB; without an open database the list is empty.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Categories; below kKeyBoxFirstCylinderCategory they list keys (and key rings), from there on cylinders.
enum TKeyBoxCategory : int {
    kbNothing = 0,
    kbAllKeys = 1,
    kbAvailableKeys = 2,
    kbBelowMinimum = 3,
    kbIssuedKeys = 4,
    kbLostKeys = 5,
    kbDefectiveKeys = 6,
    kbAllCylinders = 10,
    kbAvailableCylinders = 11,
    kbRetiredCylinders = 12,
};
inline constexpr int kKeyBoxFirstCylinderCategory = 10;

// Filter entries of the locking-system choice.
inline constexpr std::int32_t kKeyBoxAllSystems = 2147483647;
inline constexpr std::int32_t kKeyBoxWithoutSystem = 0;

// Windows colour values of the painted cells.
inline constexpr std::uint32_t kStockPositiveColour = 0x00E0FFE0; // light green
inline constexpr std::uint32_t kStockNegativeColour = 0x00E0E0FF; // light red

// Text n of the overview's table ("KeyBoxUnit"), translated.
std::string KeyBoxText(int n);

// The categories in list order (0 is the empty separator line); below-minimum only with a minimum-stock setting.
std::vector<int> KeyBoxCategories(bool minimumStockSetting);
// The caption of a category in the list.
std::string KeyBoxCategoryText(int category);
// Whether the record passes the category's rule (category 0: never).
bool KeyBoxCategoryHolds(int category, std::int32_t id);

struct TKeyBoxFilter {
    int category = kbAvailableKeys;
    std::string name;     // search phrase on the display name
    std::string lockCode; // search phrase on "k603"
    std::string length;   // search phrase on "len", cylinders only
    std::int32_t keySystem = kKeyBoxAllSystems;
    std::int32_t keyGroup = 0; // 0: any
    std::int32_t building = 0; // 0: any
    bool withKeyRings = true;
    bool cabinetsMultiLine = false;
    bool holdersMultiLine = false;
    bool minimumColumn = false; // the client names a minimum stock
};

struct TKeyBoxRow {
    std::int32_t record = 0;
    std::int32_t holder = 0; // the row's one holder, 0 when none or several
    bool firstOfRecord = true;
    std::vector<std::string> cells;
    std::uint32_t stockColour = 0; // 0: none
    std::uint32_t minimumColour = 0;
};

struct TKeyBoxList {
    bool cylinders = false;
    int minimumColumn = -1; // -1: absent
    int holdersColumn = -1;
    int cabinetColumn = 0;
    int hookColumn = 0;
    int remarkColumn = 0;
    std::vector<std::string> headings; // one per column
    std::vector<TKeyBoxRow> rows;
    int records = 0;
    long long sumTotal = 0;
    long long sumAvailable = 0;
    std::string sumText; // texts 6, 7 and 15
};

inline constexpr int kKeyBoxStockColumn = 4;

// The list for the filter; the records sorted naturally by display name.
TKeyBoxList BuildKeyBoxList(const TKeyBoxFilter& filter);

// Stock cell text: count ("0" when empty), the separator, the total ("  0" when empty, two leading blanks when it
// has one character) and a blank.
std::string KeyBoxStockText(const std::string& count, const std::string& total, const std::string& separator);
// " " + "von" + " " in the language in use.
std::string KeyBoxStockSeparator();
// " (mehrere)" in the language in use.
std::string KeyBoxSeveralText();

// Reloads at most once in 10 seconds of a monotonic clock, so that the pause also holds across midnight.
class TReloadThrottle
{
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    explicit TReloadThrottle(TClock clock = {}) : m_clock(std::move(clock)) {}
    // True (and the time remembered) when no reload happened yet or the last one lies more than 10 seconds back.
    bool due();

private:
    TClock m_clock;
    bool m_started = false;
    std::chrono::steady_clock::time_point m_last{};
};
