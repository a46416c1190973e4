/*
 * Builds new names from old ones or from the locking number and writes them in bulk. The text
 * functions touch no record, and for a person or a cut name an empty result means the record is
 * skipped. The runs change records inside the callback given to RunBulkChange, refresh the list
 * text after setting the name, and count what they changed.
 */
#include "admin/MassRename.h"

#include "admin/BulkChange.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <algorithm>

std::string SwappedPersonName(const std::string& name)
{
    // The split is at the first blank: "Anna Maria Berg" becomes "Maria Berg, Anna". The comma
    // test also keeps a second run from swapping the name back.
    const std::size_t blank = name.find(' ');
    if (blank == std::string::npos || blank == 0 || name.find(',') != std::string::npos)
        return {};
    return trimmed(name.substr(blank + 1)) + ", " + name.substr(0, blank);
}

std::string CylinderNameByLocking(const std::string& k603, const std::string& length)
{
    std::string name = trimmed(k603);
    // Two blanks separate the parts: "12" and "30" give "12  30"; without a length the number
    // stands alone.
    if (!length.empty())
        name += "  " + length;
    return name;
}

std::string KeyNameByLocking(const std::string& k603, const std::string& oldName, int how)
{
    const std::string number = trimmed(k603);
    switch (how) {
    case knNumberThenName:
        // The outer trim removes the joining blank when the old name is empty.
        return trimmed(number + " " + oldName);
    case knNameThenNumber:
        return trimmed(oldName + " " + number);
    default:
        return number;
    }
}

std::string NameCutAtWord(const std::string& name, const std::string& search)
{
    if (search.empty())
        return {};
    // The match is case-sensitive and may begin inside a word: "Front door left" cut at "door"
    // gives "Front". A match at the very start leaves nothing, so that name stays.
    const std::size_t at = name.find(search);
    if (at == std::string::npos)
        return {};
    return trimmed(name.substr(0, at));
}

int SwapPersonNames()
{
    int count = 0;
    TBulkChange how;
    how.variant = TBulkVariant::A;
    how.historyBuffer = false;
    const bool ran = RunBulkChange(how, [&count](TMiniDB& db, IWaitPanel*) {
        for (const std::int32_t person : activeIdsOf(db, kKindPerson)) {
            const std::string name = SwappedPersonName(db.getField(person, "n"));
            if (name.empty())
                continue;
            db.setField(person, "n", name);
            db.updateListText(person);
            ++count;
        }
    });
    // The callback counts through a reference; when the run fails, that count is dropped for -1.
    return ran ? count : -1;
}

int RenameCylindersByLocking()
{
    int count = 0;
    TBulkChange how;
    const bool ran = RunBulkChange(how, [&count](TMiniDB& db, IWaitPanel*) {
        for (const std::int32_t cylinder : activeIdsOf(db, kKindCylinder)) {
            const std::string k603 = db.getField(cylinder, "k603");
            // A number of blanks alone is skipped too, since it would leave the cylinder without a
            // usable name.
            if (trimmed(k603).empty())
                continue;
            // The second name part goes, so that no old text remains beside the new name.
            db.deleteField(cylinder, "n2");
            db.setField(cylinder, "n", CylinderNameByLocking(k603, db.getField(cylinder, "len")));
            db.updateListText(cylinder);
            ++count;
        }
    });
    return ran ? count : -1;
}

int RenameKeysByLocking(int how)
{
    int count = 0;
    // Saving deferred to the one save at the end: saved key by key, every key rewrote the whole data file.
    TBulkChange change;
    const bool ran = RunBulkChange(change, [&](TMiniDB& db, IWaitPanel*) {
        for (const std::int32_t key : activeIdsOf(db, kKindKey)) {
            const std::string k603 = db.getField(key, "k603");
            if (trimmed(k603).empty())
                continue;
            // The old name is read before it is overwritten, as two of the three namings build on
            // it.
            db.setField(key, "n", KeyNameByLocking(k603, db.getField(key, "n"), how));
            db.updateListText(key);
            ++count;
        }
    });
    return ran ? count : -1;
}

int DeleteNamePart(const std::vector<std::int32_t>& records, const std::string& search, QWidget* owner)
{
    // Nothing to do gives 0 without starting a bulk run, distinct from the -1 of a refused one.
    if (search.empty() || records.empty())
        return 0;
    // Keeps the first appearance of each id in the given order; the linear search grows with the
    // square of the list.
    std::vector<std::int32_t> unique;
    for (const std::int32_t id : records)
        if (std::find(unique.begin(), unique.end(), id) == unique.end())
            unique.push_back(id);
    int count = 0;
    TBulkChange how;
    how.waitOwner = owner;
    const bool ran = RunBulkChange(how, [&](TMiniDB& db, IWaitPanel*) {
        for (const std::int32_t id : unique) {
            const std::string name = NameCutAtWord(db.getField(id, "n"), search);
            if (name.empty())
                continue;
            db.setField(id, "n", name);
            db.updateListText(id);
            ++count;
        }
    });
    return ran ? count : -1;
}
