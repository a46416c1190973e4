#pragma once
// The client's information in the settings record (name, branch, the running number of printed forms) and the
// client's own words for the kinds of the main window's tabs.
#include <cstdint>
#include <string>

struct TMandantInfo {
    std::string name;
    std::string branch;
    std::string nextNumber; // the next running number, at least four digits
};

// Under write access after a reload, without creating the settings record. False (the refusal shown) when write
// access is refused.
bool LoadMandantInfo(TMandantInfo& info);
// The running number must be a whole number from 1 on (text 1 otherwise); then under write access the trimmed texts
// and the number minus 1 are stored and the file saved. False when nothing was stored.
bool SaveMandantInfo(const TMandantInfo& info);

// Only buildings (2), doors (3) and key holders (5) have their own words.
bool TabWordingEditable(std::uint8_t kind);
// The two trimmed words stored for the kind in the current language; false when refused.
bool StoreTabWording(std::uint8_t kind, const std::string& singular, const std::string& plural);
