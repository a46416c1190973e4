#pragma once
// The parts of the key-holders page that live in their own units: the held-keys grid with its handover actions, the
// photo, the doors and rooms a person can open, and the list views with the list print. The page's constructor calls
// InstallPersonPageParts once, after its widgets and places exist and before SetupPage.
//
// What the page (frames/ui/FramePersonsView.h) gives the parts:
// - Places: page.KeysTitelPanel (empty QVBoxLayout) for the held-keys title row, page.KeyGrid (empty QVBoxLayout)
//   for the grid, page.KeysFootPanel (empty QHBoxLayout) for its buttons; page.ZugangPageControl with
//   page.DoorsSheet and page.RoomsSheet (empty QVBoxLayouts) for the doors and rooms lists; page.PhotoThumb (a
//   32 x 32 QLabel in the editor) and page.PhotoPanel (hidden, empty QVBoxLayout) for the photo; page.IssueBtn
//   ("Ausgeben" in the button row, shown in view mode with a person) to connect.
// - List popup actions without a handler of the page: MaView_AbtNameNr, MaView_NrNameAbt, MaView_NameAbtNr,
//   MaView_NameFirma (checkable, in one group), EditBarcode1, Count1. The page enables FinallyDeletePerson1 itself.
// - State: page.currentPerson() (CurrentId), page.editMode() (0 view, 1 editing, 2 new), page.readOnly(),
//   page.timeTravel(), viewState().PersonPickMode() and viewState().ListBunchContent.
// - What the page calls (page.persons().Parts, frames/FramePersonsUnit.h IPersonPageParts): personShown(id) after
//   a person was shown (fill the grid, doors and rooms, photo); personCleared() after the page was emptied;
//   editModeEntered(mode) / viewModeEntered() after each mode change; refreshed() after Refresh; languageApplied();
//   printList(exportList) for "Liste drucken ..." and the main window's print and export (the page registers it as
//   the page print); deletePhoto(id) after a delete and a final destruction; loadListView() once at set-up;
//   applyPersonsTerms() when the client's terms change; closePhotoStore() at logout; holdingsGridFocused() and
//   selectedHolding() for the main window's command that adds the selected holding to the basket.
// - The page itself does: the person list and editor, save, delete, final destruction, department renaming,
//   number suggestions, the date fields, e-mail, the main linked-file line and the pick mode's hand-over.
#include "frames/FramePersonsUnit.h"

class TFramePersonsView;

void InstallPersonPageParts(TFramePersonsView& page);

// The two halves, each building its widgets into the page's places and serving its part of IPersonPageParts (both
// are children of the page): the held-keys grid with its handover actions, the list views and the list print
// (PersonKeysParts.cpp), and the photo with the doors and rooms lists (PersonSideParts.cpp).
IPersonPageParts* MakePersonKeysParts(TFramePersonsView& page);
IPersonPageParts* MakePersonSideParts(TFramePersonsView& page);
