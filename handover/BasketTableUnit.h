#pragma once
// The basket ("Gemerkte Datensätze / Warenkorb"): records and holdings the user remembers from any page, kept in
// one table for the whole program run, so that several keys can be issued, attached to a key ring or returned in
// one go. Row 0 is the heading; a new table holds one empty placeholder row that the first record fills.
#include "foundation/ErrorUnit.h"
#include "tables/TableUnit.h"

#include <cstdint>
#include <memory>
#include <string>

class TIntegerList;
class TOwnerInfo;
class TTransferOrder;
class TTransferOrderList;

// Basket columns.
enum TBasketColumn : int {
    bcKind = 0,
    bcEntry = 1,
    bcMarking = 2,
    bcQuantity = 3,
    bcIssued = 4,
    bcDeadline = 5,
    bcCabinet = 6,
    bcRemark = 7,
    bcColumnCount = 8,
};

class TBasketRow : public TTableRow
{
public:
    explicit TBasketRow(TTable* table);
    ~TBasketRow() override;

    // The cabinet and its display name in the cabinet column.
    void SetCabinet(std::int64_t cabinet);

    std::uint8_t ItemKind = 0;
    std::int64_t Record = 0; // 0: the empty placeholder
    std::int64_t Cabinet = 0;
    std::unique_ptr<TOwnerInfo> RowHolding; // a remembered holding (a return); null for an issue
};

struct TBasketStatisticsRec {
    int RowCount = 0;
    int Keys = 0;
    int KeyRings = 0;
    int Others = 0;
    int PersonHoldings = 0; // key or key-ring rows holding a person's holding
    int OtherRows = 0;      // key or key-ring rows without a holding or with another holder's
    int NoStock = 0;        // key or key-ring rows whose record's "cnt" is below 1
};

// The edited texts of a row, trimmed.
struct TBasketRowTexts {
    TBasketRow* Row = nullptr;
    std::string Marking;
    std::string Quantity;
    std::string Deadline;
    std::string Remark;
};

class TBasketTable : public TTable
{
public:
    TBasketTable();

    TBasketRow* basketRow(int index) const;
    // Writes the translated headings; run again when the language changes.
    bool MakeHeading();
    // Nil for record 0. cabinet 0: the record's only cabinet link. quantity < 0: "1" for keys and key rings, else
    // empty.
    TBasketRow* AddRecord(std::int64_t record, const std::string& marking, std::int64_t cabinet,
                          std::int32_t quantity = -1);
    // The row of the same holding when it is in the basket already; nil for a holding without item.
    TBasketRow* AddHolding(const TOwnerInfo& holding);
    // True while the table has no data row but the empty placeholder.
    bool isEmpty() const;
    // Over the data rows: marked (in the list) and the others.
    void MakeStatistics(const TIntegerList* marked, TBasketStatisticsRec& inMarked, TBasketStatisticsRec& others) const;
    // Nil Row for the heading and for rows that are no basket rows.
    TBasketRowTexts GetRowTexts(int index) const;
    // One order from one row; Ok, ParameterError, NumberZeroOrNegative, NumberTooBig or InvalidDate.
    Status MakeTransferOrder(int index, std::unique_ptr<TTransferOrder>& order) const;
    // Every data row (only the listed ones with a list) in row order; the first failure stops with its row.
    Status MakeTransferOrders(TTransferOrderList* orders, const TIntegerList* marked, int& failedRow) const;
};

// The program's one basket table; created on the first request with create, else nil until then.
TBasketTable* BasketTableOf(bool create);
// Frees it (the program's end and tests).
void FreeBasketTable();
