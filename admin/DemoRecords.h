#pragma once
// Numbered test records of one kind (keys, cylinders, doors or persons) for trials and load tests, made by the
// demo record makers in one run: the whole-database lock, one save, no change-log lines.
#include <cstdint>
#include <functional>
#include <string>

inline constexpr int kMaxDemoRecords = 20000;

// Total made by all runs since the program started.
extern int DemoRecordsMade;

struct TDemoRequest {
    std::int32_t first = 1;
    int count = 0;
    std::uint8_t kind = 4;
    std::string prefix; // with its trailing blank when not empty
    std::string remark;
    std::int32_t keySystem = 0;
    std::int32_t building = 0;
};

// The window stays open beside the pages, so every run asks again: a user logged in (the refusal shown) with the
// rights of the menu command (rights 3, 0, 1 and 2).
bool DemoRecordsAllowed();

// Makes the records; stopped() is asked between records (every 16th with a message pump) and ends the run early:
// what was made stays, is saved and counted. The number made; 0 when refused (with the protocol's message).
int GenerateDemoRecords(const TDemoRequest& request, const std::function<bool()>& stopped = {});

// The typed inputs. countText and firstText are corrected in place as the window shows them: a count or first
// number that is no number or not above 0 becomes "1" and the result is false; a count above 20000 becomes
// "20000".
bool ReadDemoInputs(std::string& countText, std::string& firstText, int& count, std::int32_t& first);
