#pragma once
// The table of held items behind a handover protocol: one row per holding of one key holder (issue overview), or
// one row per carried-out handover (return overview), in the columns the client chose once for all protocols
// ("PrtFieldsLendCtrl"). A key ring's row is followed by the rows of its keys, marked " > " in an extra cell.
#include "foundation/DateUnit.h"
#include "tables/TableUnit.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TDoneTransfersList;
class TOwnerInfo;
class TPrintOrder;

// A stored protocol field number carries this bit when its column is shown.
constexpr std::int32_t kProtocolFieldShown = 1 << 30;

// The protocol fields (column numbers of the field table).
enum TProtocolField : std::int32_t {
    pfKey = 1,
    pfMarking = 2,
    pfKeySystem = 3,
    pfQuantity = 4,
    pfIssuedOn = 5,
    pfDeadline = 6,
    pfCabinet = 7,
    pfHook = 8,
    pfLocking = 9,
    pfDocument = 10,
    pfRemark = 11,
    pfDoor = 12,
    pfArea = 13,
    pfBuilding = 14,
    pfRoomNumber = 15,
    pfRoom = 16,
    pfConfirmed = 17,
    pfReturnedOn = 18,
};
constexpr std::int32_t kProtocolFieldCount = 18;

// The mark before the key of a ring-key row.
constexpr std::string_view kRingKeyMark = " > ";

// The columns offered to the user, in the offered order; fields 1 to 6 carry kProtocolFieldShown.
void FillProtocolFieldList(std::vector<std::int32_t>& fields);
std::vector<std::int32_t> ProtocolFieldList();
// The heading of a field in the current language; empty for an unknown number.
std::string ProtocolFieldHeading(std::int32_t field);
// The field numbers of a stored column text (base-32 numbers joined by ";"), with or without the shown bit as
// stored; with shownOnly just the shown fields, the bit removed. Numbers that are no field are left out.
std::vector<std::int32_t> ProtocolColumnsOfText(std::string_view text, bool shownOnly);

// A row's holding: owned by the first row made from it.
class THeldItemData : public TObject
{
public:
    std::unique_ptr<TOwnerInfo> Holding;
    ~THeldItemData() override;
};

class TItemTableOfAPerson : public TTable
{
public:
    std::int64_t Person = 0;
    std::int32_t HeadingRows = 0;

    // The holding a row owns; null for heading rows, ring-key rows and rows of a return overview.
    const TOwnerInfo* HoldingOfRow(int index) const;
};

// The holder's held keys and key rings (linked keys, then linked rings). Lost holdings only with includeLost;
// items of locking systems hidden from the user are left out; unless noCabinetFilter, a user with "saco" sees only
// holdings in cabinets linked to him. An empty column text stands for fields 1 to 6.
void FillFromPerson(TItemTableOfAPerson& table, std::int64_t holder, std::string_view columnText, bool withHeading,
                    bool expandRings, bool includeLost, bool noCabinetFilter);
// The handovers of the list in list order, columns 1, 2, 3, 4, 5 and 18, with 6 between where an entry that stays
// with its holder has a deadline; ring-key rows without marking and quantity. The rows own no holdings.
void FillFromDoneTransfers(TItemTableOfAPerson& table, const TDoneTransfersList& list, bool withHeading,
                           bool expandRings);
void AddHeadingRow(TItemTableOfAPerson& table, const std::vector<std::int32_t>& columns);
// Fills the row with the holding's cells of the columns; a ring-key row gets " > " before the key's name.
void AddHoldingRow(const std::vector<std::int32_t>& columns, TTableRow& row, std::int64_t holder, std::int64_t key,
                   const TOwnerInfo& holding, bool ringKey, TPackedDate returnDate);

// Whether the protocol's table lists the holder's own holdings (ProtocolTableOfOrder), not the order's handovers.
bool ProtocolListsHoldings(std::int64_t holder, const TPrintOrder& order);
// The protocol's table for the order's holder: a return overview (transfer mode 8) from the order's done
// transfers, an issue overview with AllHeldItems from the holder's holdings in the stored columns, otherwise from
// the done transfers. Null after the plain message "Err #45a" (a return overview without done transfers outside a
// preview, which lists the holder's holdings instead) or "Err #45b" (done transfers of another type).
[[nodiscard]] std::unique_ptr<TItemTableOfAPerson> ProtocolTableOfOrder(std::int64_t holder, const TPrintOrder& order,
                                                                        bool ringContents);
