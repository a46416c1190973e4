// Display names and list texts: two caches indexed by id, renewed by every reload and updated when a name changes;
// list texts are made on first use.
// How a kind's texts are made is up to the name builder and list formatter installed for that kind.
#include "store/MiniDBUnit.h"

#include "foundation/ItemListUnit.h"
#include "foundation/NumberParse.h"
#include "store/StoredValue.h"

#include <memory>
#include <vector>

namespace
{

constexpr char kListTextMode = '\t';

const std::string& indexedName(const TRecordIndex& index, std::int32_t id)
{
    static const std::string empty;
    const TRecordIndex::Entry* entry = index.find(id);
    return entry ? entry->name : empty;
}

const std::string& listTextOf(const TRecordIndex& index, std::int32_t id)
{
    static const std::string empty;
    const TRecordIndex::Entry* entry = index.find(id);
    return entry ? entry->listText : empty;
}

// The record lines parsed for list texts, one list per nesting level (a formatter may ask for another record's
// text): a fill makes the texts of a whole kind, and a list parsed into again reuses its items' strings instead of
// allocating them anew for every record.
class TParsedLine
{
public:
    TParsedLine()
    {
        if (pool().size() <= depth())
            pool().push_back(std::make_unique<TQStringList>());
        m_fields = pool()[depth()++].get();
    }
    ~TParsedLine() { --depth(); }
    TParsedLine(const TParsedLine&) = delete;
    TParsedLine& operator=(const TParsedLine&) = delete;
    TQStringList& fields() { return *m_fields; }

private:
    static std::vector<std::unique_ptr<TQStringList>>& pool()
    {
        static std::vector<std::unique_ptr<TQStringList>> lists;
        return lists;
    }
    static std::size_t& depth()
    {
        static std::size_t level = 0;
        return level;
    }
    TQStringList* m_fields;
};

} // namespace

void TMiniDB::keepingCurrent(const std::function<void()>& work)
{
    const std::int32_t id = m_currentId;
    const bool changed = m_currentChanged;
    // A builder that reads another record must neither write the current one back nor lose it. An unchanged one is
    // moved aside, not copied (the list texts of every key after a login, each beside a record of thousands of
    // items): read meanwhile, it is parsed from its line, which holds the same.
    TQStringList fields = changed ? m_fields : std::move(m_fields);
    if (!changed) {
        m_fields.clear();
        m_currentId = 0;
    }
    m_currentChanged = false;
    work();
    m_currentId = id;
    m_fields = std::move(fields);
    m_currentChanged = changed;
}

std::string TMiniDB::getDisplayName(std::int32_t id) const
{
    return indexedName(m_index, id);
}

std::string TMiniDB::getActiveDisplayName(std::int32_t id) const
{
    return isActive(id) ? indexedName(m_index, id) : std::string();
}

std::string TMiniDB::getListText(std::int32_t id, bool onlyActive) const
{
    if (onlyActive && !isActive(id))
        return {};
    const TRecordIndex::Entry* entry = m_index.find(id);
    if (entry && entry->listTextStale)
        const_cast<TMiniDB*>(this)->makeStaleListText(id);
    return listTextOf(m_index, id);
}

std::string TMiniDB::formatItem(std::int32_t id, bool onlyActive, char mode)
{
    if (id <= 0 || (onlyActive && !isActive(id)))
        return {};
    TListFormatter formatter = m_listFormatters[kindOfId(id)];
    const std::int32_t line = lineOfId(id);
    if (!formatter || line < 0 || !m_records)
        return getDisplayName(id);
    // The record's items as they stand, unsaved changes of the current record included, without making it current.
    TQStringList fields;
    if (id == m_currentId)
        fields = m_fields;
    else
        fields.setCommaText((*m_records)[line]);
    std::string text;
    keepingCurrent([&] { text = formatter(*this, id, fields, mode); });
    return text;
}

void TMiniDB::setCachedName(std::int32_t id, std::uint8_t kind, const TQStringList& fields)
{
    if (id <= 0)
        return;
    std::string name;
    if (TNameBuilder builder = m_nameBuilders[kind])
        keepingCurrent([&] { name = builder(*this, id, fields, kind); });
    else
        name = decodeStoredValue(fields.getValue('n'));
    // The index holds a name per record for as long as the file is open: room a builder left unused goes back.
    if (name.capacity() > name.size() && name.capacity() > std::string().capacity())
        name = std::string(name);
    m_index.at(id).name = std::move(name);
}

void TMiniDB::updateListText(std::int32_t id)
{
    if (id <= 0)
        return;
    std::string text = formatItem(id, false, kListTextMode);
    TRecordIndex::Entry& entry = m_index.at(id);
    entry.listText = std::move(text);
    entry.listTextStale = false;
}

void TMiniDB::rebuildListTexts()
{
    m_index.markListTextsStale();
}

void TMiniDB::makeStaleListText(std::int32_t id)
{
    TRecordIndex::Entry* entry = m_index.find(id);
    if (!entry)
        return;
    // Cleared first: a formatter that asks for this record's own text meets the old one instead of recursing.
    entry->listTextStale = false;
    const TListFormatter formatter = m_listFormatters[entry->kind];
    const std::int32_t line = entry->line;
    std::string text;
    if (!formatter || line < 0 || !m_records) {
        text = getDisplayName(id);
    } else if (id == m_currentId) {
        text = formatItem(id, false, kListTextMode);
    } else {
        TParsedLine parsed;
        TQStringList& fields = parsed.fields();
        fields.setCommaText((*m_records)[line]);
        keepingCurrent([&] { text = formatter(*this, id, fields, kListTextMode); });
    }
    if (TRecordIndex::Entry* made = m_index.find(id))
        made->listText = std::move(text);
}

void TMiniDB::updateCachedTexts()
{
    if (m_currentId == 0)
        return;
    const TQStringList fields = m_fields;
    setCachedName(m_currentId, strToByte0(fields.getValue("c")), fields);
    updateListText(m_currentId);
}

TNameBuilder TMiniDB::setNameBuilder(std::uint8_t kind, TNameBuilder builder)
{
    TNameBuilder previous = m_nameBuilders[kind];
    m_nameBuilders[kind] = builder;
    return previous;
}

TListFormatter TMiniDB::setFormatter(std::uint8_t kind, TListFormatter formatter)
{
    TListFormatter previous = m_listFormatters[kind];
    m_listFormatters[kind] = formatter;
    return previous;
}

void TMiniDB::installFormatter(std::uint8_t kind, TListFormatter formatter)
{
    (void)setFormatter(kind, formatter);
    refreshListTextsOfClass(kind);
}

void TMiniDB::refreshListTextsOfClass(std::uint8_t kind)
{
    for (std::int32_t id = m_index.nextId(0); id > 0; id = m_index.nextId(id))
        if (TRecordIndex::Entry* entry = m_index.find(id); entry && entry->kind == kind)
            entry->listTextStale = true;
}

void TMiniDB::fillStrings(TStringList& list, std::uint8_t kind)
{
    list.beginUpdate();
    list.clear();
    TItemList ids;
    (void)listActiveIdsOfClass(kind, ids);
    if (ids.count() > 0)
        list.setCapacity(ids.count() + 2);
    for (TItemValue id : ids)
        list.addObjectInt(getDisplayName(static_cast<std::int32_t>(id)), id);
    list.endUpdate();
}

void TMiniDB::joinDisplayNames(std::string& out, const TItemList& ids, int maximum)
{
    out.clear();
    int counted = 0;
    for (TItemValue id : ids) {
        const std::string& name = indexedName(m_index, static_cast<std::int32_t>(id));
        if (name.empty())
            continue;
        if (counted > maximum) {
            out += "\r...";
            break;
        }
        out += '\r';
        out += name;
        ++counted;
    }
}
