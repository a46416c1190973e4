/*
 * Adapts the general page frame to groups, supplying texts, a field table and three linking frames
 * while TFrameMother does the common editing work. The chosen locking system lives as decimal text
 * in Values["ks"], and KeySystemEnabled tells whether it may still change. Edit mode frees that
 * choice; LinkEdBtnClick then requires one, freezes it and passes it to the linking frames before
 * a link list opens. Whether a tab is marked is stored only in its caption, which ShowItem reads
 * to pick a sheet and ApplyLanguage carries into the new language.
 */
#include "frames/FrameGroupsUnit.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "shell/DataFileActions.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"

#include <cstdlib>

namespace
{

TLngUnitTexts& groupsTexts()
{
    // Built on the first call and shared afterwards. Other code refers to entries by number, for
    // instance 1 to 3 in GroupsPageSpec and 4 in LinkEdBtnClick, so an entry may be reworded but
    // not renumbered on its own.
    static TLngUnitTexts table(
        "FrameGroups", {{1, "Diese Gruppe wurde zwischenzeitlich gelöscht#13#und kann nicht mehr bearbeitet werden."},
                        {2, "Es gibt bereits eine Gruppe mit diesem Namen."},
                        {3, "Es kann keine neue Gruppe angelegt werden."},
                        {4, "Bitte wählen Sie zunächst eine Schließanlage für diese Gruppe."},
                        {5, "Schließgruppen"},
                        {6, "direkt untergeordnete Gruppen"},
                        {7, "ohne die Untergruppen der Untergruppen"},
                        {8, "direkt zugehörige Zylinder"},
                        {9, "ohne Zylinder von Untergruppen"},
                        {10, "Schlüssel, der diese gesamte Gruppe schließt"},
                        {11, "ohne Schlüssel aus Untergruppen"},
                        {12, "Untergruppen"},
                        {13, "Gruppenschlüssel"},
                        {14, "Gruppe:"},
                        {15, "Schließanlage:"},
                        {16, "Bemerkung:"},
                        {17, "Bezeichnung"},
                        {18, "Doppelklick zeigt die markierte Gruppe"},
                        {19, "Doppelklick zeigt den markierten Zylinder"},
                        {20, "Doppelklick zeigt den markierten Schlüssel"},
                        {21, "zur Gruppe wechseln"},
                        {22, "zum Zylinder wechseln"},
                        {23, "zum Schlüssel wechseln"}});
    return table;
}

bool captionMarked(const TLinkingFrame& frame)
{
    // If asking for the mark changes nothing, the caption already carried it.
    return MarkedTabCaption(frame.TabCaption, true) == frame.TabCaption;
}

} // namespace

std::string FrameGroupsText(int n)
{
    return PageTableText(groupsTexts(), n);
}

TPageSpec GroupsPageSpec()
{
    TPageSpec spec;
    spec.page = pgGroups;
    spec.itemKind = kKindGroup;
    spec.rightsArea = UserCanEditSystems;
    spec.fields = {{"n", TInputRole::Text}, {"ks", TInputRole::KeySystem}, {"r", TInputRole::Memo}};
    spec.nameScope = TNameScope::NameInKeySystem;
    spec.text = &FrameGroupsText;
    spec.deletedMeanwhileText = 1;
    spec.duplicateNameText = 2;
    spec.cannotCreateText = 3;
    return spec;
}

TFrameGroups::TFrameGroups() : TFrameMother(GroupsPageSpec())
{
    LinkSubgroupsFrame.LinkKind = kKindGroup;
    LinkSubgroupsFrame.OneWay = true;
    LinkCylsFrame.LinkKind = 6;
    LinkKeysFrame.LinkKind = 4;
    // These pointers lead to members of this very object, so the page must stay where it was
    // constructed.
    LinkFrames = {&LinkSubgroupsFrame, &LinkCylsFrame, &LinkKeysFrame};
    for (TLinkingFrame* frame : LinkFrames)
        frame->HasTab = true;
    ApplyLanguage();
}

void TFrameGroups::ApplyLanguage()
{
    // The captions keep their mark.
    const auto caption = [](TLinkingFrame& frame, const std::string& text) {
        // Read before the caption is overwritten, as the mark is kept nowhere else. A caption
        // without text counts as unmarked.
        const bool marked = MarkedTabCaption(frame.TabCaption, true) == frame.TabCaption && !frame.TabCaption.empty();
        frame.TabCaption = MarkedTabCaption(text, marked);
    };
    caption(LinkSubgroupsFrame, FrameGroupsText(12));
    caption(LinkCylsFrame, ItemKindWord(6, true).Text);
    caption(LinkKeysFrame, FrameGroupsText(13));
    lookChanged();
}

void TFrameGroups::SetupGroupsFrame()
{
    ActiveSheet = LinkSubgroupsSheet;
    EnterViewMode();
    ApplyLanguage();
}

void TFrameGroups::SetGroupLinkFramesRecord(std::int32_t keySystem)
{
    // CurrentId is read at the moment of the call, so a change of record must come first.
    for (TLinkingFrame* frame : LinkFrames)
        frame->SetOwnerRecord(CurrentId, keySystem);
}

std::int32_t TFrameGroups::selectedKeySystem() const
{
    const auto found = Values.find("ks");
    // A missing, empty or non-numeric entry gives 0, which LinkEdBtnClick treats as no system
    // chosen; "12" gives 12.
    return found == Values.end() ? 0 : std::atoi(found->second.c_str());
}

void TFrameGroups::EnterViewMode()
{
    KeySystemEnabled = false;
    TFrameMother::EnterViewMode();
}

void TFrameGroups::EnterEditMode()
{
    KeySystemEnabled = true;
    TFrameMother::EnterEditMode();
    for (TLinkingFrame* frame : LinkFrames)
        frame->ShowViewMode(true);
}

void TFrameGroups::ClearItem()
{
    TFrameMother::ClearItem();
    Values["ks"] = "0";
    SetGroupLinkFramesRecord(0);
    valuesChanged();
}

bool TFrameGroups::MayShow(std::int32_t id)
{
    TMiniDB* base = db();
    // A record with an empty name counts as not showable, and so does any record while there is no
    // database.
    return base && !base->getField(id, "n").empty();
}

std::int32_t TFrameGroups::LinkSystemOf(std::int32_t id)
{
    TMiniDB* base = db();
    return base && id != 0 ? base->getKeySystemInt(id) : 0;
}

void TFrameGroups::ShowItem(std::int32_t id)
{
    // A refused record leaves the page as it was; 0 skips the test and goes straight to the base
    // class.
    if (id != 0 && !MayShow(id))
        return;
    TFrameMother::ShowItem(id);
    if (id == 0)
        return;
    for (TLinkingFrame* frame : LinkFrames)
        frame->FillHouseFilter();
    // A sheet with links is shown in preference to an empty one.
    const bool subgroups = captionMarked(LinkSubgroupsFrame);
    const bool cylinders = captionMarked(LinkCylsFrame);
    // With sheet 0 active, subgroups unmarked and cylinders marked, sheet 1 opens. If both or
    // neither are marked, the active sheet stays. Keys have no sheet here and take no part.
    if (ActiveSheet == LinkSubgroupsSheet && !subgroups && cylinders)
        ActiveSheet = LinkCylsSheet;
    else if (ActiveSheet == LinkCylsSheet && !cylinders && subgroups)
        ActiveSheet = LinkSubgroupsSheet;
    lookChanged();
}

void TFrameGroups::PrepareNewItem()
{
    Values["ks"] = "0";
    SetGroupLinkFramesRecord(0);
    for (TLinkingFrame* frame : LinkFrames)
        frame->FillHouseFilter();
}

bool TFrameGroups::LinkEdBtnClick(TLinkingFrame& frame)
{
    if (!TestDatabaseLock())
        return false;
    const std::int32_t system = selectedKeySystem();
    // Leaving here keeps KeySystemEnabled as it was, so the user can still choose a system and try
    // again.
    if (system == 0) {
        (void)showInfo(FrameGroupsText(4));
        return false;
    }
    // The locking system is fixed for the rest of this edit: the candidates offered depend on it.
    KeySystemEnabled = false;
    // The frames need the chosen system before link editing starts, since until now they may hold
    // the 0 set by ClearItem or PrepareNewItem.
    SetGroupLinkFramesRecord(system);
    frame.EnterLinkEdit();
    frame.StartLinkEdit(0);
    lookChanged();
    return true;
}
