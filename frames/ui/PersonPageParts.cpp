#include "frames/ui/PersonPageParts.h"

#include "frames/ui/FramePersonsView.h"

#include <utility>

namespace
{

template <class... A> std::function<void(A...)> both(std::function<void(A...)> a, std::function<void(A...)> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return [a = std::move(a), b = std::move(b)](A... args) {
        a(args...);
        b(args...);
    };
}

template <class F> F firstOf(F a, F b)
{
    return a ? std::move(a) : std::move(b);
}

} // namespace

TPersonPageHooks ChainPersonPageHooks(TPersonPageHooks first, TPersonPageHooks second)
{
    TPersonPageHooks h;
    h.personShown = both(std::move(first.personShown), std::move(second.personShown));
    h.personCleared = both(std::move(first.personCleared), std::move(second.personCleared));
    h.editModeEntered = both(std::move(first.editModeEntered), std::move(second.editModeEntered));
    h.viewModeEntered = both(std::move(first.viewModeEntered), std::move(second.viewModeEntered));
    h.refreshed = both(std::move(first.refreshed), std::move(second.refreshed));
    h.languageApplied = both(std::move(first.languageApplied), std::move(second.languageApplied));
    h.printList = firstOf(std::move(first.printList), std::move(second.printList));
    h.deletePhoto = firstOf(std::move(first.deletePhoto), std::move(second.deletePhoto));
    h.loadListView = both(std::move(first.loadListView), std::move(second.loadListView));
    h.applyPersonsTerms = both(std::move(first.applyPersonsTerms), std::move(second.applyPersonsTerms));
    h.closePhotoStore = both(std::move(first.closePhotoStore), std::move(second.closePhotoStore));
    h.holdingsGridFocused = firstOf(std::move(first.holdingsGridFocused), std::move(second.holdingsGridFocused));
    h.selectedHolding = firstOf(std::move(first.selectedHolding), std::move(second.selectedHolding));
    return h;
}

void InstallPersonPageParts(TFramePersonsView& page)
{
    page.persons().Hooks = ChainPersonPageHooks(MakePersonKeysParts(page), MakePersonSideParts(page));
}
