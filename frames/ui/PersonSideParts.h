#pragma once
// The photo and the doors and rooms of the key-holders page, built into the page's places by MakePersonSideParts
// (frames/ui/PersonPageParts.h).
// - Photo: the 32 x 32 thumb in the editor; a click shows the photo large over the person list (or, without photo,
//   opens the photo menu), a click on the large photo or a second click on the thumb shows the list again. The
//   photo menu adds, copies and removes the photo in the photo store (frames/PersonPhotoUnit.h).
// - Doors and rooms: "alle Türen auflisten" in the held-keys title shows the tabs with the doors the person's keys
//   open and the rooms of these doors (frames/PersonDoorsUnit.h); a double click shows a door on its page.
#include "frames/FramePersonsUnit.h"
#include "frames/PersonDoorsUnit.h"

#include <QImage>
#include <QObject>
#include <QPixmap>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class TFramePersonsView;

// Chooses the picture file of "Foto hinzufügen/ändern ..." (title, Qt name filter); false when cancelled. Null
// restores the file dialog.
using TPhotoFileChooser = std::function<bool(const std::string& title, const std::string& filter, std::string& path)>;
void setPhotoFileChooser(TPhotoFileChooser chooser);

// The logout's step for the key-holders page: the page's photo store hook, or the store closed plainly when the
// page was never made.
void PersonsPageLogout();
// The login's step for the key-holders page: a page made already takes the new user's list view.
void PersonsPageLoggedIn();

class TPersonSideParts : public QObject, public IPersonPageParts
{
    Q_OBJECT
public:
    explicit TPersonSideParts(TFramePersonsView& page);

    // What these parts serve of the page's parts.
    void personShown(std::int32_t id) override;
    void personCleared() override;
    void languageApplied() override;
    bool deletePhoto(std::int32_t id) override;
    void closePhotoStore() override;
    // The page's own destructor has run: the widgets it leaves behind still send events while its base deletes
    // them, and the filter must not read the page's members then.
    void pageClosing() { m_pageClosing = true; }

    // ---- photo ----
    QLabel* Photo = nullptr; // inside page.PhotoPanel
    QMenu* PhotoPopup = nullptr;
    QAction* AddPhoto1 = nullptr;
    QAction* CopyPhoto1 = nullptr;
    QAction* DelPhoto1 = nullptr;

    // The current person's photo into the thumb (and, with large, over the list); false (no photo shown) without one.
    bool ShowPersonPhoto(bool large);
    // The large photo hidden and the list shown; with resetThumb the thumb shows the no-photo picture.
    void ShowNoPhoto(bool resetThumb);
    void FitPhoto();
    void PhotoThumbClick();
    void PhotoClick();
    void PhotoPopupPopup();
    void AddPhoto1Click();
    void CopyPhoto1Click();
    void DelPhoto1Click();
    bool thumbShowsPhoto() const { return m_thumbHasPhoto; }
    bool largePhotoShown() const;

    // ---- doors and rooms ----
    QCheckBox* ShowAllDoorsCheck = nullptr; // in page.KeysTitelPanel
    QWidget* DoorsTitlePanel = nullptr;
    QLabel* Label27 = nullptr;
    QCheckBox* GhsDoorsDetailedCheck = nullptr;
    QListWidget* MaMatchingDoorsListBox = nullptr;
    QMenu* MaMatchingDoorsPopup = nullptr;
    QAction* MaGotoDoor1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* RoomsListBox = nullptr;

    void FillDoorsAndRooms();
    void ShowAllDoorsCheckClick();
    // The selected door on the doors page; false for a summary line, no selection or while the doors page edits.
    bool ShowSelectedDoor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPhoto();
    void buildDoorsAndRooms();
    void placePhotoPanel();
    void placeLater();
    const TPersonDoorLine* selectedDoorLine() const;

    TFramePersonsView& m_page;
    QImage m_photo; // the photo shown large
    // The size m_photo was last scaled to: placing the photo re-lays the page out, and that layout asks for a new
    // fit, which must find nothing to do.
    QSize m_fittedSize;
    QPixmap m_noPhoto;
    bool m_thumbHasPhoto = false;
    bool m_placePending = false;
    bool m_pageClosing = false;
    std::vector<TPersonDoorLine> m_doorLines;
};

// The parts built into the page, or null.
TPersonSideParts* personSideParts(TFramePersonsView& page);
