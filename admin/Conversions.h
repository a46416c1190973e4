#pragma once
// Conversions of older or incomplete locking data into doors with cylinders and keys that lock cylinders, and the
// derived records: cylinders from the doors' typed details, cylinders for doors without details, key-to-cylinder
// links from key-to-door links, single keys linked to their cylinders, one key per cylinder and one cylinder per
// key of a locking system. Workers run inside a bulk change; the commands ask, run it and report.
#include <cstdint>
#include <string>

class IToolChoices;
class IWaitPanel;
class TMiniDB;

// ---- workers (inside a bulk change) ----
// Cylinders made from the doors' "cyl" and "len" (an existing one of that name and length is linked, not counted).
int ExtractCylindersFromDoors(TMiniDB& db, IWaitPanel* panel);
// A cylinder for each door of a locking system without cylinder and "cyl", named like the door or its only key.
int CreateCylindersForDoors(TMiniDB& db, bool nameLikeKeys, IWaitPanel* panel);
// The key's door links become links to the doors' only cylinders; false for a key in a key group.
bool ConvertKeyDoorLinks(TMiniDB& db, std::int32_t key);
int ConvertAllKeyDoorLinks(TMiniDB& db, IWaitPanel* panel);
// Keys of type 0 or 1 without cylinders and groups get every active cylinder of their system with their "k603".
int LinkSingleKeysToCylinders(TMiniDB& db, IWaitPanel* panel);
// One key per cylinder of the system: named like the cylinder, or by its locking number (skipping cylinders
// without one). Both makers move the panel's bar through their candidates, as the other conversions do.
int CreateKeysLikeCylinders(TMiniDB& db, std::int32_t keySystem, bool nameLikeCylinder, IWaitPanel* panel = nullptr);
int CreateCylindersLikeKeys(TMiniDB& db, std::int32_t keySystem, IWaitPanel* panel = nullptr);

// ---- the window's buttons ----
void ConvertCylsCommand();
void DoorsToCylsCommand();
void ConvertKeysCommand();
void SingleKeysCommand();
void NewKeysCommand(IToolChoices& choices, const std::string& caption);
void NewCylsCommand(IToolChoices& choices, const std::string& caption);
