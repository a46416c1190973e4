/*
 * Supplies the held-keys grid with its data and passes its actions on. A person's lending overview
 * is built in a temporary table and copied out as plain text rows with one holding beside each.
 * Linked files and the take-back go to services looked up at each call, so both do nothing when no
 * such service is registered.
 */
#include "output/ui/HeldKeysSource.h"

#include "output/ItemTableOfAPerson.h"
#include "output/ui/PrintFieldsFrame.h"
#include "shell/FeatureServices.h"
#include "shell/Services.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "store/DataFileUnit.h"
#include "store/HolderLists.h"

namespace
{

// The person's lending overview (restricted to the user's cabinets and visible locking systems) as grid rows.
THeldKeysTable heldKeysTable(std::int32_t person, bool ringContents, bool includeLost)
{
    THeldKeysTable result;
    TItemTableOfAPerson table;
    // Person 0 has no ring contents or lost items to ask for, so both flags are passed as false
    // whatever the caller wanted.
    if (person != 0)
        FillFromPerson(table, person, PrtFieldsLendCtrl(), true, ringContents, includeLost, false);
    else
        FillFromPerson(table, 0, PrtFieldsLendCtrl(), true, false, false, false);
    for (int i = 0; i < table.count(); ++i) {
        const TTableRow* row = table.row(i);
        // A null row still adds an empty list of cells, and a row without a holding adds a null,
        // so rows[i] and holdings[i] belong together for every i.
        std::vector<std::string> cells;
        for (int c = 0; row && c < row->count(); ++c)
            cells.push_back(row->cell(c) ? row->cell(c)->GetText() : std::string());
        result.rows.push_back(std::move(cells));
        const TOwnerInfo* holding = table.HoldingOfRow(i);
        // The table ends with this function, so the result gets its own clone of the holding
        // instead of a pointer into the table.
        result.holdings.push_back(holding ? holding->Clone() : nullptr);
    }
    return result;
}

class THeldKeysSource : public IHeldKeysServices
{
public:
    THeldKeysTable fillTable(std::int32_t person, bool ringContents, bool includeLost) override
    {
        return heldKeysTable(person, ringContents, includeLost);
    }
    // The linked-files window and the basket belong to other folders; their services show them.
    void showLinkedFiles(std::int32_t person, const std::string& guid) override
    {
        if (ILinkedFilesWindow* window = service<ILinkedFilesWindow>())
            window->ShowHolderLinkedFiles(person, guid);
    }
    bool takeBackAll(std::int32_t person) override
    {
        IBasketWindows* basket = service<IBasketWindows>();
        // False also stands for no basket service being available.
        return basket && basket->TakeBackAllOfHolder(person);
    }
    void chooseColumns() override { (void)ShowHandoverProtocolFields(ClavoraMainWindow()); }
};

} // namespace

IHeldKeysServices& heldKeysService()
{
    static THeldKeysSource source;
    return source;
}
