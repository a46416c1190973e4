#pragma once
// Locking-system reassignment (every building, door, key, cylinder and key group of one system moves to another)
// and the cabinet assignment (every key of a system into one key cabinet).
#include <cstdint>
#include <string>

class QWidget;

// Text n of the reassignment's table ("KsToolFormUnit") and of the cabinet tool's ("CabinetTool"), translated.
std::string KsToolText(int n);
std::string CabinetToolText(int n);

// The reassignment without questions: the number of records changed, -1 when refused. New 0 empties "ks".
int ChangeKeySystemOfRecords(std::int32_t oldNumber, std::int32_t newNumber, QWidget* owner = nullptr);
// The button: equal numbers do nothing; asks, runs, reports. True when records were changed (the dialog closes).
bool ChangeKeySystemCommand(std::int32_t oldNumber, std::int32_t newNumber, QWidget* owner = nullptr);

// Makes the cabinet the only cabinet of every key (deleted ones included) of the locking system; onlyOrphans skips
// keys already in a cabinet. The count, -1 when refused.
int AssignKeysToCabinet(std::int32_t keySystem, std::int32_t cabinet, bool onlyOrphans, QWidget* owner = nullptr);
bool AssignCabinetCommand(std::int32_t keySystem, std::int32_t cabinet, bool onlyOrphans, QWidget* owner = nullptr);
