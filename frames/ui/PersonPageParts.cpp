/*
 * Joins the two halves of the key-holders page behind one interface, so the page makes a single
 * call for each notice. Notices are passed to both halves in a fixed order, while calls that
 * return a result go to the one half that can answer them. InstallPersonPageParts builds both
 * halves and hands the pair to the page's logic.
 */
#include "frames/ui/PersonPageParts.h"

#include "frames/ui/FramePersonsView.h"

#include <QObject>

namespace
{

// The key-holders page's two halves as one: notices go to the held-keys half first, then to the photo half; the
// list print and the held-keys grid are the first half's, the photo the second's.
class TPersonPagePartsPair : public QObject, public IPersonPageParts
{
public:
    // The pair does not own the halves: they are children of the page, as the pair is, and Qt
    // deletes all three with it.
    TPersonPagePartsPair(QObject* owner, IPersonPageParts* keys, IPersonPageParts* side)
        : QObject(owner), m_keys(keys), m_side(side)
    {
    }
    void personShown(std::int32_t id) override
    {
        m_keys->personShown(id);
        m_side->personShown(id);
    }
    void personCleared() override
    {
        m_keys->personCleared();
        m_side->personCleared();
    }
    void editModeEntered(int mode) override
    {
        m_keys->editModeEntered(mode);
        m_side->editModeEntered(mode);
    }
    // The held-keys half does not override this and falls back on the interface's default, yet it
    // is still told, so it can react later without a change here.
    void viewModeEntered() override
    {
        m_keys->viewModeEntered();
        m_side->viewModeEntered();
    }
    void refreshed() override
    {
        m_keys->refreshed();
        m_side->refreshed();
    }
    void languageApplied() override
    {
        m_keys->languageApplied();
        m_side->languageApplied();
    }
    bool canPrintList() const override { return m_keys->canPrintList(); }
    bool printList(bool exportList) override { return m_keys->printList(exportList); }
    bool deletePhoto(std::int32_t id) override { return m_side->deletePhoto(id); }
    void loadListView() override
    {
        m_keys->loadListView();
        m_side->loadListView();
    }
    void applyPersonsTerms() override
    {
        m_keys->applyPersonsTerms();
        m_side->applyPersonsTerms();
    }
    void closePhotoStore() override
    {
        m_keys->closePhotoStore();
        m_side->closePhotoStore();
    }
    bool holdingsGridFocused() const override { return m_keys->holdingsGridFocused(); }
    TOwnerInfo* selectedHolding() override { return m_keys->selectedHolding(); }

private:
    IPersonPageParts* m_keys;
    IPersonPageParts* m_side;
};

} // namespace

void InstallPersonPageParts(TFramePersonsView& page)
{
    // The language leaves open which of the two halves is built first, so neither may rely on the
    // other in its constructor.
    page.persons().Parts = new TPersonPagePartsPair(&page, MakePersonKeysParts(page), MakePersonSideParts(page));
}
