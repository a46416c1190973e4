// Hand-overs between the views: records and holdings passed to the history, handover, keys and basket views, the
// pick modes of the handover page, and the persons terms. Each view is reached only through its page frame, which
// is made on first use; a page that does not offer a hand-over answers with the IPageView defaults.
#include "shell/ShellPages.h"
#include "shell/FeatureServices.h"

#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/HolderLists.h"
#include "tables/ViewState.h"

#include <charconv>

namespace
{

IPageView* createdFrame(int page)
{
    if (const auto& create = pageCallbacks().createPageFrame)
        create(page);
    // A page the login left unfilled is filled before it is handed a record to select.
    RefreshStaleView(page);
    return PageFrame(page);
}

void beep()
{
    if (const auto& b = pageCallbacks().beep)
        b();
}

std::int32_t decimalOr0(const std::string& text)
{
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Record ids stay far below the 32-bit range (the database refuses larger ones).
std::int32_t recordId(std::int64_t id)
{
    return static_cast<std::int32_t>(id);
}

// The selected holding of the page's holdings grid when that grid has the focus.
bool holdingGridPage(int page, const TOwnerInfo*& holding)
{
    const IPageView* view = PageFrame(page);
    if (!view || !view->holdingsGridFocused())
        return false;
    holding = view->selectedHolding();
    return true;
}

} // namespace

void ShowHistoryOf(std::uint8_t mode, std::int32_t id, const std::string& text)
{
    if (IPageView* history = createdFrame(pgHistory))
        history->filterRecord(mode, id, text, nullptr);
}

bool StartTransferAction(int kind, const TOwnerInfo* holding)
{
    if (!holding)
        return false;
    IPageView* transfer = createdFrame(pgTransfer);
    if (!transfer)
        return false;
    // Only a return takes the key back to the cabinet it was issued from.
    const std::int32_t cabinet = kind == 3 ? recordId(holding->cabinetId) : 0;
    return transfer->startTransfer(kind, recordId(holding->holderId), cabinet, holding->date, holding->documentNumber,
                                   holding->copyId, decimalOr0(holding->quantity), nullptr, holding->remark,
                                   holding->guid);
}

std::uint8_t ShowKeyHolding(std::int32_t key, std::int32_t holder, const std::string& date,
                            const std::string& documentNumber, int mode)
{
    IPageView* keys = createdFrame(pgKeys);
    return keys ? keys->selectKeyHolding(key, holder, date, documentNumber, mode) : 0;
}

std::uint8_t ShowKeyHoldingOfLine(const TOwnerInfo* holding, int mode)
{
    if (!holding)
        return 0;
    IPageView* keys = createdFrame(pgKeys);
    if (!keys)
        return 0;
    if (!holding->guid.empty())
        return keys->selectHoldingByGuid(recordId(holding->item), holding->guid, mode) ? 1 : 0;
    return keys->selectKeyHolding(recordId(holding->item), recordId(holding->holderId), holding->date,
                                  holding->documentNumber, mode);
}

void RememberCurrentItem()
{
    const auto& callbacks = pageCallbacks();
    const int page = callbacks.currentPage ? callbacks.currentPage() : -1;
    IBasketWindows* basket = service<IBasketWindows>();
    const TOwnerInfo* holding = nullptr;
    if ((page == pgKeys || page == pgPersons) && holdingGridPage(page, holding)) {
        if (holding && basket && basket->AddHoldingToBasket(*holding, false))
            basket->ShowBasketForm();
        else
            beep();
        return;
    }
    const std::int32_t id = CurrentPageItemId();
    if (id == 0 || !basket)
        beep();
    else
        (void)basket->AddRecordToBasket(id, false);
}

void EndPersonPickMode()
{
    if (!viewState().PersonPickMode())
        return;
    viewState().setPersonPickMode(false);
    if (IPageView* persons = PageFrame(pgPersons))
        persons->endPickMode();
}

void EndUserPickMode()
{
    if (!shellSession().UserPickMode)
        return;
    shellSession().UserPickMode = false;
    if (IPageView* users = PageFrame(pgUsers))
        users->endPickMode();
}

void SetPersonsTerms(const std::string& term, const std::string& departmentTerm)
{
    if (!term.empty()) {
        PersonsTermSetting = term;
        PersonTerm = TranslateFromGerman(term);
    }
    if (!departmentTerm.empty()) {
        PersonsDeptTermSetting = departmentTerm;
        DepartmentTerm = TranslateFromGerman(departmentTerm);
    }
    if (const auto& caption = pageCallbacks().setTabCaption)
        caption(pgPersons, PersonTerm.Text);
    for (int page : {pgHistory, pgPersons})
        if (IPageView* view = PageFrame(page))
            view->applyPersonTerms();
}
