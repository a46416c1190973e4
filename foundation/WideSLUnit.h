#pragma once
// A string list that keeps its lines as UTF-16, each with an attached object it does not own. Its 8-bit
// operations speak UTF-8; a whole text is taken by its byte-order mark. It holds the text of XML files while they
// are parsed, so lines are not converted back and forth.
#include <string>
#include <string_view>
#include <vector>

class TStringList;

class TWStringList
{
public:
    TWStringList() = default;
    ~TWStringList() { Clear(); }
    TWStringList(const TWStringList&) = delete;
    TWStringList& operator=(const TWStringList&) = delete;

    // UTF-16 operations
    int addW(std::u16string_view text);
    int addObjectW(std::u16string_view text, void* object);
    // Allowed for 0 <= index <= count (count appends); ignored otherwise.
    void insertW(int index, std::u16string_view text, void* object = nullptr);
    // Empty outside the range.
    const std::u16string& getW(int index) const;
    // First line equal by the locale's comparison (ignoring case unless case-sensitive); -1 when none.
    int indexOfW(std::u16string_view text) const;
    void setCaseSensitive(bool flag) { m_caseSensitive = flag; }
    bool caseSensitive() const { return m_caseSensitive; }

    // UTF-8 operations
    std::string Get(int index) const;
    int Add(std::string_view text) { return AddObject(text, nullptr); }
    int AddObject(std::string_view text, void* object);
    void Insert(int index, std::string_view text);
    int IndexOf(std::string_view text) const;
    // Each line followed by CR LF.
    std::string GetTextStr() const;
    // Clears the list and loads the text by its byte-order mark: UTF-8 and UTF-16LE marks are decoded, text
    // without a mark is UTF-8 split at CR, LF or CR LF; other marks load nothing.
    void SetTextStr(std::string_view text);

    void* GetObject(int index) const;
    void PutObject(int index, void* object);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int GetCapacity() const { return m_capacity; }
    // Ignored below the count.
    void SetCapacity(int capacity);

    // Copies lines and objects without conversion, growing once.
    void AddStrings(const TWStringList& other);
    // Lines of the program's 8-bit list, with their objects.
    void AddStrings(const TStringList& other);
    void Clear();
    void Delete(int index);
    void Exchange(int i, int j);
    void Move(int from, int to);

private:
    struct Item {
        std::u16string text;
        void* object = nullptr;
    };

    bool validIndex(int index) const { return index >= 0 && index < GetCount(); }
    void growIfFull();
    void insertItem(int index, std::u16string text, void* object);
    void loadUtf16Lines(std::u16string_view text);

    std::vector<Item> m_items;
    int m_capacity = 0;
    bool m_caseSensitive = false;
};
