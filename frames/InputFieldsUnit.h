#pragma once
// The input-field list of a master-data page: the page's item kind and edit panel and the field objects placed on
// that panel. Every list is known to a program-wide register while it lives. Nothing in this program adds fields
// yet; each page owns one list.
#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

// An entry of a field list; the list owns its entries.
class TFieldEntry
{
public:
    virtual ~TFieldEntry() = default;
};

class TFieldList
{
public:
    TFieldList(std::uint8_t kind, QWidget* editPanel);
    ~TFieldList();
    TFieldList(const TFieldList&) = delete;
    TFieldList& operator=(const TFieldList&) = delete;

    std::uint8_t kind() const { return m_kind; }
    QWidget* editPanel() const { return m_editPanel; }
    int count() const { return static_cast<int>(m_entries.size()); }
    void add(std::unique_ptr<TFieldEntry> entry) { m_entries.push_back(std::move(entry)); }

    // Two further references, empty at the start.
    void* Reference1 = nullptr;
    void* Reference2 = nullptr;

private:
    std::uint8_t m_kind = 0;
    QWidget* m_editPanel = nullptr; // observed
    std::vector<std::unique_ptr<TFieldEntry>> m_entries;
};

// Every field list that exists, in the order they were made.
const std::vector<TFieldList*>& AllFieldLists();
