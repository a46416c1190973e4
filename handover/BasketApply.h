#pragma once
// "Ausführen" of the basket window: the marked basket rows issued to one person (mode 1), attached to one key ring
// (mode 2) or returned (mode 3) in one transaction, after the checks of the whole list; the done rows leave the
// basket. Kept free of widgets: the window passes its inputs and is called back through the hooks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;
class TBasketTable;
class TIntegerList;

enum TBasketMode : int {
    bmList = 0,
    bmToPerson = 1,
    bmToKeyRing = 2,
    bmReturn = 3,
};

struct TBasketApplyInputs {
    int Mode = bmList;
    std::int64_t Receiver = 0; // the new-owner combo's record; 0 none (always in mode 3)
    std::string DateText;
    bool PrintSingle = false;
    bool PrintOverview = false;
    bool OverviewForAll = false;
};

// The window's share of an apply; each may stay empty.
struct TBasketApplyHooks {
    std::function<std::unique_ptr<TIntegerList>()> MarkedRows; // nil when nothing is marked
    std::function<void()> MarkAll;
    std::function<void(const TIntegerList& rows)> DeleteRows; // the done rows leave the grid
    std::function<bool()> TransferPending;                    // a handover pending on the page (shows it)
    std::function<void(bool enabled)> EnableApply;            // "Ausführen"
    std::function<void()> ShowCabinetPanel;
    std::function<void()> OutputStarts; // the receipt or the overview is about to be printed
    QWidget* Owner = nullptr;           // the window every box of the apply belongs to
};

enum class TBasketApplyResult {
    Nothing, // an empty basket: silent
    Refused, // a check refused or the user cancelled: nothing written, the window stays in its mode
    Applied, // every order was carried out
    Stopped, // an order failed: the ones before it are saved and their rows removed
};

// The receiver's right of the mode's transfer kind, the order checks, the execution and what follows it.
// "Ausführen" is enabled again on every way out.
TBasketApplyResult ApplyBasket(TBasketTable& basket, const TBasketApplyInputs& inputs, const TBasketApplyHooks& hooks);
