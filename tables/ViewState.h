#pragma once
// The view state that several pages share for the whole program run: the keys page's record and mode (other pages
// neither select keys there nor start a handover while it is not in view mode), the pick mode of the key-holders
// page, the key-ring listing switch, the records saved since login and the logged-in user. Pages read and write it
// only here, so a test makes it fresh with resetViewState() (which resets the store session as well; the shell's
// resetSession() includes both).
#include <cstdint>
#include <memory>
#include <string>

class TItemList;

// The keys page's mode.
enum TKeyEditMode : int { kKeyViewMode = 0, kKeyEditing = 1, kKeyNew = 2 };

class TViewState
{
public:
    // The record the keys page shows (0 = none).
    std::int32_t CurrentKeyId() const { return m_currentKeyId; }
    void setCurrentKeyId(std::int32_t id) { m_currentKeyId = id; }
    // Written only by the keys page.
    int KeyEditMode() const { return m_keyEditMode; }
    void setKeyEditMode(int mode) { m_keyEditMode = mode; }
    // The keys page has an input in progress (editing a key or entering a new one).
    bool KeyEditing() const { return m_keyEditMode != kKeyViewMode; }
    // Set by the handover page when it sends the user to the key-holders page to pick a person.
    bool PersonPickMode() const { return m_personPickMode; }
    void setPersonPickMode(bool on) { m_personPickMode = on; }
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
    std::int32_t m_currentKeyId = 0;
    int m_keyEditMode = kKeyViewMode;
    bool m_personPickMode = false;
};

TViewState& viewState();
// A just-started program: the view state and the store session back to their start.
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
