#pragma once
// Saving a stock-taking: the available quantity of a key found at the count overwrites its stock count, and an
// inventory history line records the new stock with the clerk's remark.
#include <cstdint>
#include <string_view>

enum class TInventoryResult {
    Saved,
    Ignored,  // a negative count: nothing happens, the dialog stays
    Invalid,  // no whole number: the message was shown, nothing written
    Refused,  // the write access was refused (the message was shown) or the key is gone
    NotSaved, // the save was refused (its message was shown): the file keeps the old count and no line was written
};

// Whether the trimmed text is a whole number (optional sign, digits, within 32 bits); value receives it.
bool ParseInventoryCount(std::string_view text, std::int32_t& value);

// Write access, reload, then in one update bracket "cnt" := count and the inventory line (stock "cnt / total" as now
// stored, the trimmed remark), saved by the bracket's end; end of write access. Saved only when the save was.
TInventoryResult SaveInventoryCount(std::int32_t key, std::string_view countText, std::string_view remarkText);
