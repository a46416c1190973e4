// The XML document as a database. Layout: the top element (a new one is named "DatabaseFile") holds "TABLES",
// which holds one "Table" element per table ("id", "guid", "name"); a table holds its records (recordElement,
// "Ds"), each with an "id" (recordPrefix + number) and its fields as attributes or child elements. Settings are the
// records of the table "taSettings": "n" the name, "xml" the value. The file's own guid, id and title are the
// attributes of the one element in the text of the setting "FileSettings". Elements of other names are kept.
#include "store/XmlUnit.h"

#include "foundation/MarkupEscape.h"
#include "foundation/Utf16.h"
#include "foundation/WideSLUnit.h"

namespace
{

constexpr const char* kSettingsTable = "taSettings";

// The quotes are part of the result, so callers append it directly after "name=". The escaping
// works on UTF-16, hence the conversion there and back.
std::string attributeValue(std::string_view text)
{
    return "\"" + utf16ToUtf8(markupEscaped(utf8ToUtf16(text))) + "\"";
}

// Every n-th record when sampling (the last one in addition when n > 1).
int sampleStep(std::size_t records)
{
    // Tested from the largest down: 51 to 500 records give step 2, 501 to 5000 step 10, and up to
    // 50 are all read.
    if (records >= 5001)
        return 100;
    if (records >= 501)
        return 10;
    if (records >= 51)
        return 2;
    return 1;
}

} // namespace

// Reading callers pass false and get null when an element is missing, so that a mere lookup does
// not build structure in the document.
TOlvarXmlNode* TOlvarXmlFile::tablesElement(bool make)
{
    if (make)
        return ensurePath("DatabaseFile", "TABLES");
    TOlvarXmlNode* top = topElement();
    return top ? top->firstChildNamed("TABLES") : nullptr;
}

TOlvarXmlNode* TOlvarXmlFile::findTable(const std::string& idOrGuid)
{
    if (idOrGuid.empty())
        return nullptr;
    // Remembered tables are answered without a search. An entry points at its element in the
    // document, so it is valid only as long as that element is.
    for (const auto& known : m_knownTables)
        if (known->id == idOrGuid || known->guid == idOrGuid)
            return known->element;
    TOlvarXmlNode* tables = tablesElement(false);
    if (!tables)
        return nullptr;
    const std::vector<TOlvarXmlNode*> candidates = tables->childrenNamed("Table");
    TOlvarXmlNode* found = nullptr;
    // The ids of all tables are compared before the first guid, so a table whose guid equals
    // another table's id is not taken in its place.
    for (TOlvarXmlNode* t : candidates)
        if (t->getAttrOrChild("id") == idOrGuid) {
            found = t;
            break;
        }
    if (!found)
        for (TOlvarXmlNode* t : candidates)
            if (t->getAttrOrChild("guid") == idOrGuid) {
                found = t;
                break;
            }
    // Only hits are remembered. A table that is missing now is searched for again next time and
    // found once it has been added.
    if (found) {
        auto known = std::make_unique<TKnownTable>();
        known->id = found->getAttrOrChild("id");
        known->guid = found->getAttrOrChild("guid");
        known->element = found;
        m_knownTables.push_back(std::move(known));
    }
    return found;
}

TOlvarDatabaseBasis::TableList& TOlvarXmlFile::getTables()
{
    TableList& list = TOlvarDatabaseBasis::getTables();
    // The list belongs to the base object and is rebuilt on each call, so entries taken from an
    // earlier call must not be used afterwards.
    list.clear();
    TOlvarXmlNode* tables = tablesElement(false);
    if (!tables)
        return list;
    for (TOlvarXmlNode* t : tables->childrenNamed("Table")) {
        auto entry = std::make_unique<TEnumDB>();
        entry->name = t->getAttr("name");
        entry->id = t->getAttr("id");
        entry->guid = t->getAttr("guid");
        // The id falls back to the guid and then to a new one, which is written into the element
        // so that the next listing shows the same id. The name falls back to the id last, when
        // that is certain to be filled.
        if (entry->id.empty())
            entry->id = entry->guid;
        if (entry->id.empty()) {
            // A handed-out id is not a change of the data.
            const bool wasModified = modified;
            entry->id = "ta" + newXmlIdSuffix();
            t->setAttr("id", entry->id);
            modified = wasModified;
        }
        if (entry->name.empty())
            entry->name = entry->id;
        entry->source = t;
        list.push_back(std::move(entry));
    }
    return list;
}

// Appends to the lines already there, unlike listDatasetsQuick, which clears them. Each line
// carries its record element as its object, a pointer into the document.
void TOlvarXmlFile::listDatasets(const std::string& tableIdOrGuid, bool activeOnly,
                                 std::unique_ptr<TWStringList>& lines, int& kind)
{
    if (!lines)
        lines = std::make_unique<TWStringList>();
    kind = 2;
    TOlvarXmlNode* table = findTable(tableIdOrGuid);
    if (!table)
        return;
    const bool filter = activeOnly && !filterField.empty();
    const bool wasModified = modified;
    std::int32_t nextNumber = -1;
    for (TOlvarXmlNode* record : table->childrenNamed(recordElement)) {
        // filterValue marks the records to leave out, not those to keep: a record whose field
        // equals it is skipped.
        if (filter && record->getAttr(filterField) == filterValue)
            continue;
        std::string id = record->getAttr("id");
        if (id.empty()) {
            // The highest number is asked for once, at the first record without an id, and counted
            // on from there: with 41 as the highest, the next two such records get 42 and 43.
            if (nextNumber < 0)
                nextNumber = getLastIndex() + 1;
            id = recordPrefix + std::to_string(nextNumber++);
            record->setAttr("id", id);
        }
        std::string text = record->getAttrOrChild("f1");
        if (text.empty())
            text = id;
        lines->addObjectW(utf8ToUtf16(text), record);
    }
    // Ids given out while listing do not make the document count as changed.
    modified = wasModified;
}

// With a recordId the names come from that record alone, and an unknown one leaves the lines
// empty. Otherwise they are gathered from the table's records and kept with the table for later
// calls; a non-empty sample allows reading just some of the records.
void TOlvarXmlFile::listDatasetsQuick(const std::string& tableIdOrGuid, const std::string& recordId,
                                      const std::string& sample, std::unique_ptr<TWStringList>& lines)
{
    if (lines)
        lines->Clear();
    else
        lines = std::make_unique<TWStringList>();
    TOlvarXmlNode* table = findTable(tableIdOrGuid);
    if (!table)
        return;
    if (!recordId.empty()) {
        if (TOlvarXmlNode* record = table->findChildByAttr({}, "id", recordId))
            record->collectNames(lines);
        return;
    }
    TKnownTable* known = nullptr;
    for (const auto& k : m_knownTables)
        if (k->element == table)
            known = k.get();
    const bool sampled = !sample.empty();
    // A complete list serves both sorts of call, a sampled one only calls that accept a sample; a
    // full call after it reads the records again.
    if (known && known->names && (sampled || known->namesComplete)) {
        lines->AddStrings(*known->names);
        return;
    }
    const std::vector<TOlvarXmlNode*> records = table->childrenNamed(recordElement);
    const int step = sampled ? sampleStep(records.size()) : 1;
    for (std::size_t i = 0; i < records.size(); i += static_cast<std::size_t>(step))
        records[i]->collectNames(lines);
    // Adds the last record when the steps missed it: 60 records with step 2 read the indexes 0 to
    // 58, and 59 % 2 is not 0, so index 59 follows. With 61 records index 60 was already read.
    if (step > 1 && !records.empty() && (records.size() - 1) % static_cast<std::size_t>(step) != 0)
        records.back()->collectNames(lines);
    if (known) {
        // Keeps a list of its own, since the caller owns lines and may change it. A sampled call
        // on at most 50 records has step 1 and so counts as complete.
        known->names = std::make_unique<TWStringList>();
        known->names->AddStrings(*lines);
        known->namesComplete = step == 1;
    }
}

TOlvarXmlNode* TOlvarXmlFile::findSetting(const std::string& name)
{
    TOlvarXmlNode* table = findTable(kSettingsTable);
    return table ? table->findChildByAttr(recordElement, "n", name) : nullptr;
}

// An empty value stands for a missing setting as well as for one stored empty.
void TOlvarXmlFile::getSetting(std::string& value, const std::string& name)
{
    value.clear();
    TOlvarXmlNode* record = name.empty() ? nullptr : findSetting(name);
    if (!record)
        return;
    // setSetting writes an attribute into a record without an "xml" child: read what it wrote.
    if (const TOlvarXmlNode* child = record->firstChildNamed("xml"))
        value = child->textUtf8();
    else
        value = record->getAttr("xml");
}

void TOlvarXmlFile::setSetting(const std::string& name, const std::string& value)
{
    if (name.empty())
        return;
    TOlvarXmlNode* table = findTable(kSettingsTable);
    // addChild is given the text of a start tag, name and attributes together, which is why values
    // put into it go through attributeValue.
    if (!table)
        table = tablesElement(true)->addChild(std::string("Table id=") + attributeValue(kSettingsTable));
    // The name is looked up first, so writing a setting again replaces its value instead of adding
    // a second record.
    TOlvarXmlNode* record = table->findChildByAttr(recordElement, "n", name);
    if (!record)
        record =
            table->addChild(recordElement + " id=" + attributeValue(recordPrefix + std::to_string(getLastIndex() + 1)) +
                            " n=" + attributeValue(name));
    record->setChildText("xml", value);
}

// Asked of the root and not of one table, so the numbers run on across tables. -1 means there is
// no document.
std::int32_t TOlvarXmlFile::getLastIndex()
{
    return m_root ? m_root->maxIdNumber() : -1;
}

bool TOlvarXmlFile::save()
{
    return !m_fileName.empty() && saveAs(m_fileName);
}

void TOlvarXmlFile::fileSettingsAttr(const char* attribute, std::string& value)
{
    value.clear();
    std::string text;
    getSetting(text, "FileSettings");
    if (text.empty())
        return;
    // The setting's text is a small document of its own, parsed anew on each call. Its nodes end
    // with this local object, so the attribute is copied out as a string.
    TOlvarXmlFile settings;
    settings.parseText(utf8ToUtf16(text));
    if (TOlvarXmlNode* element = settings.topElement())
        value = element->getAttr(attribute);
}

void TOlvarXmlFile::getGuid(std::string& guid)
{
    // A file without a guid is identified by its id.
    fileSettingsAttr("guid", guid);
    if (guid.empty())
        fileSettingsAttr("id", guid);
}

bool TOlvarXmlFile::matchesId(const std::string& id)
{
    // Without this test an empty id would match a file that has no settings, since both values
    // would be empty.
    if (id.empty())
        return false;
    std::string value;
    fileSettingsAttr("id", value);
    if (value == id)
        return true;
    fileSettingsAttr("guid", value);
    return value == id;
}

void TOlvarXmlFile::getTitle(std::string& title)
{
    fileSettingsAttr("title", title);
}

// Nothing is searched here: the dataset looks for its record at first use and works on this
// object, which must outlive it. An index of 0 or less leaves recordId empty, and a later setField
// then picks a new number.
std::unique_ptr<TDatasetBasis> TOlvarXmlFile::getDataset(std::int32_t index)
{
    auto dataset = std::make_unique<TXMLDataset>(this, index);
    if (index > 0)
        dataset->recordId = recordPrefix + std::to_string(index);
    return dataset;
}

// A cache of one entry for repeated access to the same record. The remembered node is read for the
// check, so it must still exist when this is called.
TOlvarXmlNode* TOlvarXmlFile::cachedNodeOf(const std::string& id)
{
    // A node whose id changed since is not taken.
    if (m_lastIdNode && !id.empty() && id == m_lastId && m_lastIdNode->getAttr("id") == id)
        return m_lastIdNode;
    return nullptr;
}

void TOlvarXmlFile::rememberId(const std::string& id, TOlvarXmlNode* node)
{
    m_lastId = id;
    m_lastIdNode = node;
}

// Goes from cheap to costly: the record already held, the document's last looked-up node, then a
// search.
TOlvarXmlNode* TXMLDataset::findRecord()
{
    if (m_record)
        return m_record;
    if (recordId.empty() && index >= 1)
        recordId = m_xml->recordPrefix + std::to_string(index);
    if (recordId.empty())
        return nullptr;
    TOlvarXmlNode* found = m_xml->cachedNodeOf(recordId);
    // With a tableId the search stays inside that table, and a miss there does not go on to the
    // whole document. Only a dataset without a tableId searches from the root.
    if (!found && !tableId.empty()) {
        if (TOlvarXmlNode* table = m_xml->findTable(tableId))
            found = table->findChildByAttr({}, "id", recordId);
    } else if (!found && m_xml->root()) {
        found = m_xml->root()->findById(recordId);
        if (found)
            tableId.clear();
    }
    if (found)
        m_xml->rememberId(recordId, found);
    // A miss stores null, so the next call searches again and can find a record added meanwhile.
    m_record = found;
    return found;
}

bool TXMLDataset::exists()
{
    return findRecord() != nullptr;
}

void TXMLDataset::getField(std::string& value, const std::string& name)
{
    value.clear();
    if (TOlvarXmlNode* record = findRecord())
        value = record->getAttrOrChild(name);
}

// Writing creates what is missing, the table first and then the record. Without a tableId there is
// no place for a new record, and the value is dropped without notice.
void TXMLDataset::setField(const std::string& name, const std::string& value)
{
    TOlvarXmlNode* record = findRecord();
    if (!record) {
        if (tableId.empty())
            return;
        TOlvarXmlNode* table = m_xml->findTable(tableId);
        if (!table) {
            table = m_xml->tablesElement(true)->addChild("Table");
            std::string id = tableId;
            if (id.empty())
                table->ensureId(id, "ta");
            else
                table->setAttr("id", id);
        }
        // findRecord has already turned an index of 1 or more into an id, so an empty one here
        // asks for a new record: with 12 as the highest number it gets 13 after the prefix.
        if (recordId.empty())
            recordId = m_xml->recordPrefix + std::to_string(index >= 1 ? index : m_xml->getLastIndex() + 1);
        record = table->addChild(m_xml->recordElement + " id=" + attributeValue(recordId));
        // Keeps the new record, so the next setField on this dataset writes into it without
        // another search.
        m_record = record;
    }
    record->setChildText(name, value);
}
