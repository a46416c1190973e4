#pragma once
// The key-holders page's held-keys grid (frames/) shows the lending overview's table, which the document output
// builds (output/ui implements this; app/ installs it, see shell/Services.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TOwnerInfo;

// The person's held items as the grid shows them: the heading row first; holdings[i] is the holding of rows[i]
// (null for the heading and for the keys listed inside a key ring).
struct THeldKeysTable {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::unique_ptr<TOwnerInfo>> holdings;
};

// While nobody installed it, the grid stays empty, the column choice answers "not available yet" and the take-back
// puts the holdings into the basket itself.
class IHeldKeysServices
{
public:
    virtual ~IHeldKeysServices() = default;
    // The lending overview's table of the person (person 0: the heading only).
    virtual THeldKeysTable fillTable(std::int32_t person, bool ringContents, bool includeLost) = 0;
    // The person's linked files, the holding's row selected when guid is given.
    virtual void showLinkedFiles(std::int32_t person, const std::string& guid) = 0;
    // Every holding of the person into the basket for taking back, the basket shown; false when nothing went in.
    virtual bool takeBackAll(std::int32_t person) = 0;
    // The lending overview's column choice ("PrtFieldsLendCtrl"); the grid shows the columns at its next fill.
    virtual void chooseColumns() = 0;
};
