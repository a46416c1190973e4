#pragma once
// Barcodes of records without widgets: looking a typed or scanned code up, saving a record's code in its field "bc"
// so that no two active records carry one code, and who may edit the code of a record found by look-up.
#include <cstdint>
#include <string>
#include <string_view>

// Text n of the barcode window's table ("BarcodeUnit"), translated: 1 enter a code, 2 unknown, 3 in use.
std::string BarcodeText(int n);

// Codes up to this many characters are never looked up.
inline constexpr std::size_t kBarcodeShortestUnlooked = 6;

enum class TBarcodeLookup {
    TooShort,    // text 1
    Unknown,     // text 2: the code is free
    OtherRecord, // text 3: another record carries it, the shown one may not take it
    Found,       // look-up use: found is the record that carries it
    ShownRecord, // the shown record carries it: nothing changes
};

// The trimmed code looked up for the shown record (0 in look-up use); found receives the record carrying it.
TBarcodeLookup LookUpBarcode(std::string_view code, std::int32_t shownRecord, std::int32_t& found);
// The first active record other than except whose "bc" equals the code, letter case ignored; 0 when none.
std::int32_t RecordWithBarcode(std::string_view code, std::int32_t except);

enum class TBarcodeSaveResult {
    Saved,
    InUse,   // another active record carries the code now: nothing written
    Refused, // write access or record lock refused (the message was shown) or the record is gone
};
// The usual protocol: write access, reload, the code checked again against the reloaded file, record lock, "bc" :=
// the trimmed code, unlock (which saves), end of write access. An empty code removes the record's code.
TBarcodeSaveResult SaveBarcode(std::int32_t record, std::string_view code);

// Whether the code of a record found by look-up may be edited: keys and key rings need the key right, persons the
// person right (the refusal is shown); other kinds are never editable there.
bool BarcodeEditKindAllowed(std::int32_t record);
bool BarcodeEditAllowed(std::int32_t record);
