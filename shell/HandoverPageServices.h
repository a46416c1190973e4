#pragma once
// What the handover folder gives the master-data pages (frames/): the keys page's cabinet rows and small commands,
// the cylinders page's pinning display and the holdings grids' handover actions. The pages call them, handover/ui
// implements them and app/ installs the implementations (see shell/Services.h); the two folders never include each
// other. A page without them shows a placeholder, and each command answers "not available yet".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TOwnerInfo;

// The cabinet rows of the keys page's editor; without them a key has no cabinet rows.
class IKeyCabinetRows
{
public:
    virtual ~IKeyCabinetRows() = default;
    virtual void load(std::int32_t key) = 0;
    virtual void clear() = 0;
    virtual void preset(std::int32_t cabinet) = 0;
    // Checks the rows and, unless checkOnly, writes them for the key (the caller holds the write access). False with
    // the message in errorText.
    virtual bool save(std::int32_t key, std::string& errorText, bool checkOnly) = 0;
    virtual std::vector<std::int32_t> selectedCabinets() const = 0;
    // The cabinet of the current row, else the key's only cabinet; 0 for none.
    virtual std::int32_t currentCabinet() const = 0;
    virtual void setEditMode(bool editing) = 0;
    // Only the cabinet choices are read again (while the page edits).
    virtual void refillChoices() = 0;
};

// The cabinet rows' widget (owned by its Qt parent) and their logic (owned by the page).
struct TKeyCabinetRowsWidget {
    QWidget* widget = nullptr;
    std::unique_ptr<IKeyCabinetRows> rows;
};

// Makes the cabinet rows for each keys page built.
class IKeyCabinetRowsMaker
{
public:
    virtual ~IKeyCabinetRowsMaker() = default;
    // The rows inside owner. rowsResized is run after the rows changed their height; a callback, because each page
    // made gives its own.
    virtual TKeyCabinetRowsWidget make(QWidget* owner, std::function<void()> rowsResized) = 0;
};

// How the cylinders page's pinning display shows a pin text.
class IPinningDisplay
{
public:
    virtual ~IPinningDisplay() = default;
    virtual void show(const std::string& pinText) = 0;
};

// The pinning display's widget (owned by its Qt parent) and its logic (owned by the page).
struct TPinningDisplay {
    QWidget* widget = nullptr;
    std::unique_ptr<IPinningDisplay> pins;
};

// Makes the pinning display for each cylinders page built.
class IPinningDisplayMaker
{
public:
    virtual ~IPinningDisplayMaker() = default;
    // The display inside owner. heightChanged is run after the display changed its height; a callback, because each
    // page made gives its own.
    virtual TPinningDisplay make(QWidget* owner, std::function<void()> heightChanged) = 0;
};

// The handover folder's windows the keys page's small commands open.
class IKeyPageServices
{
public:
    virtual ~IKeyPageServices() = default;
    // The inventory dialog for the key; true when it saved a new available count.
    virtual bool showInventory(std::int32_t key) = 0;
    // The double-lock window for the key.
    virtual void showDoubleLock(std::int32_t key) = 0;
    // The stock overview of keys, preset with locking system, group, lock-number phrase and length phrase.
    virtual void showKeyBox(std::int32_t keySystem, std::int32_t group, const std::string& lockCode,
                            const std::string& length) = 0;
    // The stamped key copies of the current key ("Kennungen").
    virtual void showStampedCopies() = 0;
};

// The handover folder's work the holdings grids of the keys and key-holders pages call.
class IKeyHoldingServices
{
public:
    virtual ~IKeyHoldingServices() = default;
    // Revokes the damage of a retired holding (without remark); false when nothing was written.
    virtual bool notDamaged(const TOwnerInfo& holding) = 0;
    // The handover overview of the person's open holdings.
    virtual void printLendControl(std::int64_t person) = 0;
    // The holding-properties window; true when the user confirmed it.
    virtual bool editDetails(const TOwnerInfo* holding) = 0;
};
