#include "frames/ListingFilter.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "shell/KeySystemList.h"
#include "store/CoreTexts.h"
#include "store/LinkQueries.h"
#include "store/MiniDBUnit.h"

#include <QString>

namespace
{

constexpr int kAllDepartmentsText = 144; // core text "alle Abteilungen"
constexpr int kAllCompaniesText = 267;   // the companies' all-entry, as the company box shows it

void collectKind(TMiniDB& db, std::uint8_t kind, bool showDeleted, TItemList& ids)
{
    TItemList found;
    if (showDeleted)
        (void)db.listIdsOfClass(kind, found);
    else
        (void)db.listActiveIdsOfClass(kind, found);
    (void)ids.addList(&found);
}

// Drops, from the end towards the start, every id the test refuses.
void keepOnly(TItemList& ids, const std::function<bool(std::int32_t)>& keep)
{
    for (int i = ids.count() - 1; i >= 0; --i)
        if (!keep(static_cast<std::int32_t>(ids.get(i))))
            ids.deleteAt(i);
}

// The box's upper-cased text, empty when it is the all-entry.
std::string effectiveText(const std::string& text, const std::string& allEntry)
{
    std::string upper = upperCaseText(text);
    return upper == upperCaseText(allEntry) ? std::string() : upper;
}

void keepFieldEqual(TMiniDB& db, TItemList& ids, const char* field, const std::string& upper)
{
    if (upper.empty())
        return;
    keepOnly(ids, [&](std::int32_t id) { return upperCaseText(db.getField(id, field)) == upper; });
}

} // namespace

std::string upperCaseText(const std::string& text)
{
    return QString::fromStdString(text).toUpper().toStdString();
}

std::unique_ptr<TItemList> CollectListIds(TMiniDB& db, const TListFilterSettings& settings)
{
    auto ids = std::make_unique<TItemList>();
    collectKind(db, settings.itemKind, settings.showDeleted, *ids);
    if (settings.secondKind != 0)
        collectKind(db, settings.secondKind, settings.showDeleted, *ids);

    if (settings.building && *settings.building != 0) {
        const std::int32_t building = *settings.building;
        const std::unique_ptr<TItemList> parts = getLinks11(db, building, false);
        keepOnly(*ids, [&](std::int32_t id) { return hasDoorInBuilding(db, id, building, parts.get()); });
    }
    if (settings.department)
        keepFieldEqual(db, *ids, "Abt", effectiveText(*settings.department, CoreText(kAllDepartmentsText)));
    if (settings.company)
        // The all-entry as the companies box shows it (with its wording when the language file lacks the text).
        keepFieldEqual(db, *ids, "Firm", effectiveText(*settings.company, ListText(kAllCompaniesText)));
    if (settings.externEntry && *settings.externEntry > ExternAll) {
        const bool external = *settings.externEntry == ExternOnly;
        keepOnly(*ids, [&](std::int32_t id) { return (db.getField(id, "ext") == "1") == external; });
    }
    if (settings.filterA)
        keepOnly(*ids, settings.filterA);
    if (settings.filterB)
        keepOnly(*ids, settings.filterB);
    return ids;
}
