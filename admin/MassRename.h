#pragma once
// Mass renaming: persons from "first last" to "last, first", cylinders and keys after their locking number, and
// the records a page lists cut at a search word. Only "n" (and a cylinder's "n2") changes; no history lines.
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

// How keys are named: 0 the locking number, 1 locking number and old name, 2 old name and locking number.
enum TKeyNaming : int { knLockingNumber = 0, knNumberThenName = 1, knNameThenNumber = 2 };

// The new name of a person; empty when it stays (no blank, a leading blank or a comma).
std::string SwappedPersonName(const std::string& name);
std::string CylinderNameByLocking(const std::string& k603, const std::string& length);
std::string KeyNameByLocking(const std::string& k603, const std::string& oldName, int how);
// The name cut before the first occurrence of the search text; empty when it stays (not found or nothing left).
std::string NameCutAtWord(const std::string& name, const std::string& search);

// Each is a bulk change after the active-input test; the count, -1 when refused.
int SwapPersonNames();
int RenameCylindersByLocking();
int RenameKeysByLocking(int how);
int DeleteNamePart(const std::vector<std::int32_t>& records, const std::string& search, QWidget* owner = nullptr);
