#pragma once
// The link tabs of the keys page without widgets: what a key or key ring opens (doors, cylinders, key groups, with
// the grand-master-key display), starting link editing, copying one key's locking links onto another, and the list
// of the keys on a key ring with its commands. The three linking frames belong to the page; this unit fills them.
#include "frames/LinkingFrameUnit.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TKeyHolders;

// Text n of the link tabs' table ("KeyLinks"), translated, with CR line breaks.
std::string KeyLinksText(int n);

// What the ring holds of the key, for its line in the ring's key list: " (n-times)" for more than one holding,
// " (markings)" when they carry markings; empty otherwise.
std::string HolderHoldingsText(std::int32_t key, std::int32_t ring);

// What the link tabs need of the keys page.
class IKeyLinksPage
{
public:
    virtual ~IKeyLinksPage() = default;
    // ShowKey; true when the key is current afterwards.
    virtual bool showKey(std::int32_t key) = 0;
    // KeyKeysystemCombo's locking system (0 for none) and KeyTypeCombo's key type.
    virtual std::int32_t selectedKeySystem() = 0;
    virtual int selectedKeyType() = 0;
    virtual void setKeySystemEnabled(bool on) = 0;
    // CheckUnsavedChanges refused (true: stop).
    virtual bool unsavedChangesRefused() = 0;
};

struct TLinkKeysPopupLook {
    bool showLinkedKeyEnabled = false;
    bool removeKeyEnabled = false;
};

class TKeyLinks
{
public:
    TKeyLinks(TLinkingFrame& doors, TLinkingFrame& cylinders, TLinkingFrame& groups);

    TLinkingFrame& LinkDoorsFrame;
    TLinkingFrame& LinkCylsFrame;
    TLinkingFrame& LinkGroupsFrame;
    IKeyLinksPage* Page = nullptr; // null: no page (nothing shown, nothing refused)
    // Check box, ring list or copy state changed. A hook, because it changes at run time: the ring list's widget
    // binds it while it exists and goes before the model.
    std::function<void()> OnChanged;
    TKeyHolders* Holders = nullptr; // the page's holders grid (selecting a ring's holding)

    // "GHS ausführlich".
    bool GhsCheckVisible = false;
    bool GhsDetailed = false;
    // LinkKeysListBox: one line per key on the ring (the line's id is the key).
    std::vector<TLinkLine> RingKeys;
    int SelectedRingKey = -1;
    // The key whose links were copied; 0 for none.
    std::int32_t LinkSource = 0;

    // The frames' settings of the keys page (kinds, building filter, titles are the widget's).
    void InitFrames();
    void SetLinkFramesKeySystem(std::int32_t keySystem);
    // What the tabs show for the current record (key or key ring) in view mode.
    void ShowLinksOfCurrent();
    void ShowKeyDoors();
    void ShowKeyGroups();
    void ShowRingGroups();
    void ShowRingCylinders();
    void ShowRingKeys();
    void GhsDoorsDetailedCheckClick(bool checked);

    // An edit button of a frame: false when link editing did not start.
    bool LinkEdBtnClick(TLinkingFrame& frame);

    bool CopyLinksMenuClick();
    bool PasteLinksEnabled() const { return LinkSource != 0; }
    // True when the links were taken over.
    bool PasteLinksMenuClick();

    TLinkKeysPopupLook LinkKeysPopupPopup() const;
    void SelectRingKey(int line);
    // "Schlüssel anzeigen" / double click; the answer of SelectKeyHolding (0 without a line).
    std::uint8_t ShowLinkedKey1Click();
    // "Schlüssel vom Bund entfernen": the same with the take-back.
    std::uint8_t RemoveKeyFromBunch1Click();

private:
    void changed();
    static void frameChanged(TLinkingFrame& frame);
    static void showIds(TLinkingFrame& frame, const TItemList* ids);
};
