#pragma once
// The list of input fields of a master-data page's edit panel. Every page owns one, made with the page's item kind
// and edit panel; the lists live in one program-wide registry while they exist. Nothing fills them in this system:
// the list keeps its place for pages that describe their inputs by entries.
#include "foundation/ListUnit.h"

#include <cstdint>
#include <vector>

class QWidget;

class TFieldList : public TObjectOwnerList
{
public:
    TFieldList(std::uint8_t kind, QWidget* edPanel);
    ~TFieldList() override;
    TFieldList(const TFieldList&) = delete;
    TFieldList& operator=(const TFieldList&) = delete;

    std::uint8_t kind() const { return m_kind; }
    QWidget* edPanel() const { return m_edPanel; }

private:
    std::uint8_t m_kind;
    QWidget* m_edPanel;
    // Two further references of the design that start empty.
    void* m_firstRef = nullptr;
    void* m_secondRef = nullptr;
};

// The field lists that exist now, in the order they were made.
const std::vector<TFieldList*>& fieldLists();
