#pragma once
// What this process holds that other workstations wait for: the database's write access and its record locks (the
// whole database, or single records). The store reports each change here; the dialog layer asks before a modal box
// opens. A box shown under such a hold stops every other workstation until the user clicks, so test builds install a
// check that fails the running test when it happens.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The write-access lock file of one database: held or given back.
void noteWriteAccessHeld(const void* lock, bool held);
// The record locks one record-lock object holds now under its identity, as its line in the record-lock file lists
// them ("all" for the whole database); an empty text holds nothing.
void noteRecordLocksHeld(const void* owner, std::string_view identity, std::string_view commaText);
// The identity this workstation locks records under now; only its locks count (tests stand in for other
// workstations in this process under other identities). Without one every lock counts.
void setHolderIdentity(std::string (*identity)());

// What a modal box may not be shown under, for a message ("write access", "whole-database lock", "record lock 12");
// empty when nothing is held. Record locks declared by a living TBoxAboutRecord are left out.
std::string heldLocksDescription();

// While it lives, the lock of this record belongs to the boxes shown: a window that edits the record keeps it
// locked on purpose, and its boxes are about that record.
class TBoxAboutRecord
{
public:
    explicit TBoxAboutRecord(std::int32_t id);
    ~TBoxAboutRecord();
    TBoxAboutRecord(const TBoxAboutRecord&) = delete;
    TBoxAboutRecord& operator=(const TBoxAboutRecord&) = delete;

private:
    std::int32_t m_id;
};

// A window that stays in edit mode keeps its record locked on purpose, and the boxes shown meanwhile are about that
// record. While registered, edited answers the record edited now (0 for none).
class TEditedRecordSource
{
public:
    explicit TEditedRecordSource(std::function<std::int32_t()> edited);
    ~TEditedRecordSource();
    TEditedRecordSource(const TEditedRecordSource&) = delete;
    TEditedRecordSource& operator=(const TEditedRecordSource&) = delete;
};

// True while this process holds what heldLocksDescription names: a box would keep other workstations waiting.
bool boxesMustWait();
// Runs show now, or (in the order asked) once those locks are given back.
void showWhenLocksFree(std::function<void()> show);
// An error box shown that way.
void showErrorWhenFree(std::string text);

// Called when a modal box opens while something is held; boxText names the box.
using TModalBoxCheck = void (*)(std::string_view boxText, std::string_view held);
// Answers the check installed before.
TModalBoxCheck setModalBoxCheck(TModalBoxCheck check);
// Every place that opens a modal box calls this first.
void checkModalBoxMayOpen(std::string_view boxText);
