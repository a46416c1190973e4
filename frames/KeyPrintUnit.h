#pragma once
// The keys page's list prints without widgets: the key list (the shown key, the keys of the list, or the keys on the
// shown key ring) and the holder list of the shown key (the holders grid as it shows now), both through the print
// service of the master-data pages.
#include "frames/PrintService.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Text n of the prints' table ("KeyPrint"), translated, with CR line breaks.
std::string KeyPrintText(int n);

// The record choices' tags.
enum TKeyPrintTag : int { kPrintShownKey = 10, kPrintListedKeys = 11, kPrintHolders = 12, kPrintRingKeys = 14 };

// The answers of the output routine.
inline constexpr int kPrintDone = 9;
inline constexpr int kPrintFailed = 10;

// What the prints need of the keys page.
class IKeyPrintPage
{
public:
    virtual ~IKeyPrintPage() = default;
    // The lines of the key list, in list order, and of the ring's key list.
    virtual std::vector<std::int32_t> listedKeys() = 0;
    virtual std::vector<std::int32_t> ringKeys() = 0;
    // The text of KeyNameEd.
    virtual std::string keyNameText() = 0;
    // The holders grid as a table: heading row, then the rows it shows (seek filter applied), in its order.
    virtual std::vector<std::vector<std::string>> holderTable() = 0;
};

class TKeyPrint
{
public:
    IKeyPrintPage* Page = nullptr; // null: nothing listed
    std::string KeyPrintTemplate;
    std::string HolderPrintTemplate;
    std::vector<bool> HolderFieldsTicked; // the holder list's field ticks of the last run

    // The jobs the two prints hand to the print service.
    TPrintJob KeyListJob(bool presetExport);
    TPrintJob HolderListJob();
    // The content of one pick (the order's title, records or table); nullopt when there is nothing to output.
    std::optional<TPrintContent> KeyListContent(const TPrintPick& pick);
    std::optional<TPrintContent> HolderListContent(const TPrintPick& pick);

    // True only when the document was produced.
    bool PrintKeyList(bool presetExport);
    bool PrintHolderList();
    // Runs the job through the print service: 9 when the output succeeded, 10 otherwise ("Fehler beim Drucken"
    // after a failed output).
    int RunKeyPrint(const TPrintJob& job, TPrintOutcome* outcome = nullptr);

private:
    bool printList(const TPrintJob& job, const char* failureText);
};
