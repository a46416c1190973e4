// Records as text: the items as readable lines or as the stored line, and the change report of a logged line.
#include "store/ChangeEntries.h"
#include "store/MiniDBUnit.h"

#include "store/RecordFieldText.h"
#include "store/StoredValue.h"

#include <cstdio>

// Fills the text with one line per item of the record, each ended by CR LF, the last one too. The
// fields are read from m_fields after ensureCurrent has made the record current; on failure the
// text stays empty.
bool TMiniDB::getRecordText(std::int32_t id, bool decoded, std::string& text)
{
    text.clear();
    writeKeptOf(id);
    if (!ensureCurrent(id))
        return false;
    for (int i = 0; i < m_fields.count(); ++i) {
        const std::string& item = m_fields[i];
        const std::size_t eq = item.find('=');
        // Plain fields (id, kind, deleted flag, link lists, tombstone fields) show their stored digits.
        if (decoded && eq != std::string::npos && !isPlainFieldKey(std::string_view(item).substr(0, eq)))
            text += item.substr(0, eq + 1) + decodeStoredValue(std::string_view(item).substr(eq + 1));
        else
            text += item;
        text += "\r\n";
    }
    return true;
}

bool TMiniDB::getRecordLine(std::int32_t id, std::string& line)
{
    line.clear();
    // Runs before the record is made current, as in getRecordText, so that both deliver the same
    // state.
    writeKeptOf(id);
    if (!ensureCurrent(id))
        return false;
    line = m_fields.commaText();
    return true;
}

// Reduces a logged line to its differences from the current record and adds them to the list with
// a new TChangeEntry. If the current record has n=A and the logged line n=B, the report holds n=B
// and n_old=A; equal fields vanish. Without a current record, all logged fields remain apart from
// "i" and "c". The entry belongs to the list's user, who frees it through ClearChangeEntries.
void TMiniDB::reportChange(TStringList& list, double time, std::int32_t id, std::string_view loggedLine,
                           std::int32_t userId)
{
    auto* entry = new TChangeEntry;
    entry->recordId = id;
    entry->userId = userId;
    entry->time = time;

    TQStringList current;
    if (ensureCurrent(id)) {
        current = m_fields;
        current.deleteValue("i");
        current.deleteValue("c");
    }
    TQStringList logged;
    logged.setCommaText(loggedLine);
    logged.deleteValue("i");
    // The kind has to be read before "c" is deleted from the line.
    entry->kind = recordtext::int32Or0(logged.getValue("c"));
    logged.deleteValue("c");
    entry->keySystem = recordtext::int32Or0(decodeStoredValue(logged.getValue("ks")));
    for (int i = 0; i < logged.count(); ++i) {
        std::string item = logged[i];
        std::size_t pos = item.find("=&#30;");
        if (pos != std::string::npos) {
            // The six characters replaced run from the equals sign to the semicolon. The value
            // then starts with the character 0x1E itself, the form in which the comparison below
            // sees it.
            item.replace(pos, 6, "=\x1E");
            logged.setString(i, std::move(item));
        }
    }
    // Going backwards keeps the indexes still to come valid while items are erased. The item is
    // copied first because erasing it would leave a reference dangling.
    for (int i = current.count() - 1; i >= 0; --i) {
        const std::string item = current[i];
        current.erase(i);
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = item.substr(0, eq);
        const std::string old = item.substr(eq + 1);
        const std::string now = logged.getValue(key);
        if (now != old) {
            if (now.empty())
                logged.setValueX(key, "(entfernt)");
            if (!old.empty())
                logged.setValueX(key + "_old", old);
        } else {
            logged.deleteValue(key);
        }
    }
    std::string report = logged.count() == 0 ? std::string() : logged.commaText();
    // A month's reports stay together in memory: each without the room its text grew into.
    report.shrink_to_fit();
    list.addObject(std::move(report), entry);
}

void ClearChangeEntries(TStringList& list)
{
    // The entries are deleted before the list is cleared, since clearing would lose the last
    // pointers to them.
    for (int i = 0; i < list.count(); ++i)
        delete static_cast<TChangeEntry*>(list.objects(i));
    list.clear();
}

std::string MonthKey(int year, int month)
{
    char text[32];
    // The month is padded to two digits, so March 2024 gives "2024-03" and keys of four-digit
    // years sort by time as text.
    std::snprintf(text, sizeof text, "%d-%02d", year, month);
    return text;
}
