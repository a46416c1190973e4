#pragma once
// The parts of the keys page that live in their own units: the holders grid with its handover actions, the link
// editing with the key rings' lists, and the key and holder list prints. The page's constructor calls
// InstallKeyPageParts once, after its widgets and places exist and before SetupFrame.
//
// What the page (frames/ui/FrameKeysView.h) gives the parts:
// - Places: page.HoldersPanel (empty QVBoxLayout, below the editor) for OwnersGrid with OwnerSeekEd;
//   page.FootPanel (empty QHBoxLayout, below it) for KeyGotoMaBtn, KeyReturnBtn, KeyLostBtn, KeyFoundBtn;
//   page.LinkKeysSheet (empty QVBoxLayout, the "Schlüssel am Bund" sheet, shown for key rings only) for
//   LinkKeysListBox; the three linking frames page.LinkDoorsFrame, LinkCylsFrame, LinkGroupsFrame with their models
//   page.keys().LinkDoorsFrame ... (the doors frame's TopPanel takes GhsDoorsDetailedCheck).
// - List popup actions without a handler of the page: page.CopyLinksMenu and page.PasteLinksMenu (the page enables
//   PasteLinksMenu while keys().LinkSource is set).
// - State: page.currentKey() (CurrentKeyId), page.editMode() (KeyEditMode: 0 view, 1 editing, 2 new),
//   page.readOnly(), page.timeTravel(), page.keys().CurrentIsRing(), page.keys().CabRows (the cabinet rows:
//   currentCabinet()), page.keys().LinkSource.
// - What the page calls (page.keys().Parts, frames/FrameKeysUnit.h IKeyPageParts):
//   keyShown(id) after a key was shown (its fields and the linking frames' own links are filled: the parts fill the
//   holders grid, the GHS doors line, the ring's cylinders, groups and keys); keyCleared() after the page was
//   emptied; editModeEntered(mode) / viewModeEntered() after each mode change (the holders actions are off while
//   editing); refreshed() after Refresh; printButton() for "Drucken" (the print popup); printKeyList(exportList) for
//   "Liste drucken" and the main window's print and export commands (answers whether the output was made);
//   linkEditClicked(frame) for the linking frames' edit buttons (without it the page starts link editing plainly);
//   languageApplied() after the page's texts were set again.
// - The page itself does: the issue button "Ausgeben" (KeyTransferBtnClick, also for the doors page's keys grid;
//   the hook issueKey may replace it), new key ring (NNewBunch1Click), the key-list views, the "saco" filter,
//   SelectKey, the editor's save with the linking frames' SaveLinks, delete, duplicate and reactivate.
class TFrameKeysView;

void InstallKeyPageParts(TFrameKeysView& page);
