#pragma once
// The view state that several pages share for the whole program run: the keys page's record and mode (other pages
// neither select keys there nor start a handover while it is not in view mode), the pick mode of the key-holders
// page, the key-ring listing switch, the records saved since login and the logged-in user. Pages read and write it
// only here, so a test makes it fresh with resetViewState() (which resets the session objects as well).
#include <cstdint>
#include <memory>
#include <string>

class TItemList;

// The keys page's mode.
enum TKeyEditMode : int { kKeyViewMode = 0, kKeyEditing = 1, kKeyNew = 2 };

class TViewState
{
public:
    std::int32_t CurrentKeyId() const;
    void setCurrentKeyId(std::int32_t id);
    // Written only by the keys page; the shell's KeyEditing follows it.
    int KeyEditMode() const { return m_keyEditMode; }
    void setKeyEditMode(int mode);
    bool PersonPickMode() const;
    void setPersonPickMode(bool on);
    // List the keys inside held key rings (key-holders page and the handover overview).
    bool ListBunchContent = false;

    std::int32_t LoggedInUserId() const;
    const std::string& LoggedInUserName() const;

    // The records the user created or saved since logging in (gSessionItems): the record lists let them through the
    // user's restrictions. Made on first use.
    TItemList& gSessionItems();
    // Adds the id unless it is listed already.
    void rememberSessionItem(std::int32_t id);

    // The buildings marked for the database export; exists only while it holds an id.
    std::unique_ptr<TItemList> ExportMarkedBuildings;

private:
    int m_keyEditMode = kKeyViewMode;
};

TViewState& viewState();
// A just-started program: the view state and both session objects back to their start.
void resetViewState();

// The same object under the name the buildings page uses.
using TFramesViewState = TViewState;
inline TFramesViewState& framesViewState()
{
    return viewState();
}

// Marks or unmarks the building for the export; the list is made for the first mark and freed with the last.
void SetExportMark(std::int32_t building, bool marked);
bool ExportMarked(std::int32_t building);
