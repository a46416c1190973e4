#pragma once
// TStringList: the ordered list of text lines with an object slot per line that the whole program uses, including
// its "name=value" view. Not sorted and not case-sensitive unless set; "=" separates name and value. Out-of-range
// indexes give empty text or nullptr and change nothing; the list never throws for bad input.
// The object slots are stored apart from the texts and only once a line gets an object, so that the large lists
// that never carry one (a database's lines) do not pay a pointer per line.
// A sorted list takes a line that comes out of order at its end and sorts such lines in all at once when it is next
// read (any read, its count too), changed otherwise, or when they outnumber the lines before them: filling it costs a
// sort rather than moving every line behind each new one, and no read ever sees the lines unsorted. The order and the
// duplicates rule are those of adding the lines one by one: equal texts keep the order in which they came, and a list
// that ignores duplicates keeps the first.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TStringList
{
public:
    // One line as the list shows it: its text and its object (observed, never owned).
    struct Item {
        const std::string& text;
        void* object = nullptr;
    };
    // The lines in order, read-only, as Items made on the fly.
    class ItemRange
    {
    public:
        class iterator
        {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Item;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = Item;

            iterator() = default;
            iterator(const TStringList* list, int index) : m_list(list), m_index(index) {}
            Item operator*() const { return m_list->itemAt(m_index); }
            iterator& operator++()
            {
                ++m_index;
                return *this;
            }
            iterator operator++(int)
            {
                iterator before = *this;
                ++m_index;
                return before;
            }
            bool operator==(const iterator& other) const { return m_index == other.m_index; }

        private:
            const TStringList* m_list = nullptr;
            int m_index = 0;
        };

        explicit ItemRange(const TStringList& list) : m_list(&list) {}
        iterator begin() const { return {m_list, 0}; }
        iterator end() const { return {m_list, m_list->count()}; }
        std::size_t size() const { return static_cast<std::size_t>(m_list->count()); }
        bool empty() const { return m_list->empty(); }
        std::size_t capacity() const { return m_list->m_texts.capacity(); }
        Item operator[](int index) const { return m_list->itemAt(index); }

    private:
        const TStringList* m_list;
    };

    TStringList() = default;
    virtual ~TStringList() = default;
    TStringList(const TStringList&) = default;
    TStringList& operator=(const TStringList&) = default;
    // Declared, since the copies above would otherwise turn every move into a copy of all lines.
    TStringList(TStringList&&) noexcept = default;
    TStringList& operator=(TStringList&&) noexcept = default;

    // What add answers: the line's index, -1 when a sorted list that ignores duplicates already held the text. Read as
    // an int, it sorts in the lines the list still holds back; read it at once, as any index of a list that changes.
    class AddedAt
    {
    public:
        AddedAt(int index) : m_index(index) {}
        operator int() const { return m_list ? m_list->placeOfHeldBack(m_round, m_index) : m_index; }

    private:
        friend class TStringList;
        AddedAt(const TStringList* list, std::uint64_t round, int slot) : m_list(list), m_round(round), m_index(slot) {}
        const TStringList* m_list = nullptr;
        std::uint64_t m_round = 0;
        int m_index = 0; // the index, or the place among the lines held back
    };

    int count() const
    {
        sortInHeldBack();
        return static_cast<int>(m_texts.size());
    }
    bool empty() const { return m_texts.empty(); }
    const std::string& strings(int index) const;
    const std::string& operator[](int index) const { return strings(index); }
    void setString(int index, std::string text);
    // Inserts text into the line at pos (at most its length), in place: a long line grows without being copied.
    void insertInString(int index, std::size_t pos, std::string_view text);
    // Takes count characters out of the line from pos on, in place.
    void eraseInString(int index, std::size_t pos, std::size_t count);
    // A long line losing piece after piece (a key's list of thousands of holders, emptied holder by holder) keeps the
    // room they leave as a gap inside its text: an erase moves only the text between the gap and the piece, an insert
    // beside the gap fills it, and neither moves the rest of the line. Every other read of the line (strings, [],
    // items, a search, the texts, a sort, any change of the lines) closes the gap first, so none sees it. These read
    // around it: the line's length, and a piece of it (the gap, when it lies inside the piece, is moved to the
    // piece's nearer end) or the piece as the text before the gap and the text behind it, moving nothing.
    std::size_t lengthOf(int index) const;
    std::string_view pieceOf(int index, std::size_t pos, std::size_t count) const;
    std::pair<std::string_view, std::string_view> piecesOf(int index, std::size_t pos, std::size_t count) const;
    // The bytes moved so far, in all lists, by edits inside lines and by closing their gaps (what tests watch).
    static std::int64_t bytesMovedInLines();
    // The lines moved so far, in all lists, to make room for a line inserted before them or to sort lines in.
    static std::int64_t linesMovedForInserts();
    void* objects(int index) const;
    void setObject(int index, void* object);
    // Lines whose object slot carries a number rather than a pointer.
    std::intptr_t objectInt(int index) const { return reinterpret_cast<std::intptr_t>(objects(index)); }
    void setObjectInt(int index, std::intptr_t value) { setObject(index, reinterpret_cast<void*>(value)); }
    ItemRange items() const { return ItemRange(*this); }

    // Appends (sorted lists: inserts at the sorted place); answers the index, -1 when a sorted list that ignores
    // duplicates already holds the text.
    AddedAt add(std::string text) { return addObject(std::move(text), nullptr); }
    AddedAt addObject(std::string text, void* object);
    AddedAt addObjectInt(std::string text, std::intptr_t value)
    {
        return addObject(std::move(text), reinterpret_cast<void*>(value));
    }
    virtual void addStrings(const TStringList& other);
    // Inserts at index (0..count); refused on a sorted list, as there the place is given by the sort.
    bool insert(int index, std::string text, void* object = nullptr);
    // Inserts at index bypassing the sort and duplicate checks (used by the file readers).
    void insertItem(int index, std::string text, void* object = nullptr);
    void erase(int index);
    void clear();
    void exchange(int a, int b);
    void move(int from, int to);
    int capacity() const { return static_cast<int>(m_texts.capacity()); }
    // Grows the room for lines; never shrinks it.
    void setCapacity(int capacity);
    // Gives back the room beyond count + spare lines (a list filled by an estimate that came out too high).
    void trimCapacity(int spare);

    // Comparison follows caseSensitive; without it "a".."z" and "A".."Z" count as equal.
    int compareStrings(std::string_view a, std::string_view b) const;
    int indexOf(std::string_view text) const;
    int indexOfObject(const void* object) const;

    // name=value view. A line without the separator has no name.
    char nameValueSeparator() const { return m_separator; }
    void setNameValueSeparator(char separator) { m_separator = separator; }
    int indexOfName(std::string_view name) const;
    std::string name(int index) const;
    std::string valueFromIndex(int index) const;
    std::string value(std::string_view name) const;
    // Sets the line of the name; an empty value deletes the line.
    void setValue(std::string_view name, std::string_view value);

    bool sorted() const { return m_sorted; }
    void setSorted(bool sorted);
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool caseSensitive);
    enum class Duplicates { Accept, Ignore };
    Duplicates duplicates() const { return m_duplicates; }
    // The lines held back are sorted in under the rule they were added with.
    void setDuplicates(Duplicates d)
    {
        sortInHeldBack();
        m_duplicates = d;
    }
    void sort();
    void customSort(const std::function<int(const TStringList&, int, int)>& compare);
    // Binary search of a sorted list: true when found; index is the match or the insertion place.
    bool find(std::string_view text, int& index) const;

    // Items joined by ","; an item holding a character up to 0x20, a double quote or a comma is quoted with inner
    // quotes doubled. Setting it clears the list and parses such a text (blanks and controls around items skipped).
    std::string commaText() const;
    void setCommaText(std::string_view text);
    // The lines, each followed by CR LF; setting it splits at CR LF, CR or LF.
    std::string text() const;
    void setText(std::string_view text);

    // When a line or object of the list last changed, on a clock all lists share (0: never): equal as long as nothing
    // changed the list.
    std::uint64_t lastChange() const { return m_lastChange; }

    // Change notification: fires once after the outermost endUpdate, or after each change outside an update.
    void beginUpdate() { ++m_updateCount; }
    void endUpdate();
    int updateCount() const { return m_updateCount; }
    std::function<void(TStringList&)> onChange;

protected:
    void changed();
    bool validIndex(int index) const { return index >= 0 && index < count(); }
    // The line texts, every gap closed.
    const std::vector<std::string>& texts() const { return lines(); }

    // The objects run beside the texts, empty while no line has had an object set (all read nullptr), otherwise
    // exactly as long as the texts (a read that sorts in the lines held back moves them along, hence mutable).
    mutable std::vector<void*> m_objects;

private:
    // Room inside a line's text (size bytes from at on) that is no part of the line.
    struct Gap {
        int line = -1;
        std::size_t at = 0;
        std::size_t size = 0;
        std::uint64_t used = 0;
    };
    std::vector<std::string>& lines() const
    {
        sortInHeldBack();
        if (!m_gaps.empty())
            closeGaps();
        return m_texts;
    }
    // One line, its gap closed.
    const std::string& textOf(std::size_t index) const
    {
        sortInHeldBack();
        if (!m_gaps.empty())
            closeGapOf(static_cast<int>(index));
        return m_texts[index];
    }
    bool holdsBack() const { return m_sorted && m_heldBackFrom < m_texts.size(); }
    void sortInHeldBack() const
    {
        if (holdsBack())
            mergeHeldBack();
    }
    void mergeHeldBack() const;
    // Binary search among the first end lines (no gap open among them): the first not before text; found when it
    // equals text.
    std::size_t firstNotBefore(std::string_view text, std::size_t end, bool& found) const;
    int placeOfHeldBack(std::uint64_t round, int slot) const;
    Item itemAt(int index) const
    {
        const auto i = static_cast<std::size_t>(index);
        return Item{textOf(i), m_objects.empty() ? nullptr : m_objects[i]};
    }
    void permute(const std::vector<int>& order);
    Gap* gapOf(int index) const;
    Gap& openGap(int index, std::size_t at);
    void moveGap(Gap& gap, std::size_t to) const;
    void closeGapOf(int index) const;
    void closeGaps() const;
    // Forgets the line's gap without closing it: its text is replaced or goes.
    void dropGapOf(int index);

    // The line texts, a few of them with a gap, which a read closes (hence mutable).
    mutable std::vector<std::string> m_texts;
    // A few at once, the one used longest ago closed first: a conversion empties one list while it fills another.
    mutable std::vector<Gap> m_gaps;
    mutable std::uint64_t m_gapClock = 0;
    // A sorted list's lines from this index on came out of order and wait at its end to be sorted in (none while it
    // is at least the count). Each sorting-in is a round; m_placedAt keeps where the last round put each line it took
    // (-1: dropped as a duplicate), for the AddedAt answers.
    mutable std::size_t m_heldBackFrom = 0;
    mutable std::uint64_t m_round = 0;
    mutable std::vector<int> m_placedAt;

    char m_separator = '=';
    bool m_sorted = false;
    bool m_caseSensitive = false;
    Duplicates m_duplicates = Duplicates::Accept;
    int m_updateCount = 0;
    bool m_changedInUpdate = false;
    std::uint64_t m_lastChange = 0;
};

// The number of lines; 0 for a missing list.
inline int getCount_safe(const TStringList* list)
{
    return list ? list->count() : 0;
}
