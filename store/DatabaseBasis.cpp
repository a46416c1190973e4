/*
 * Supplies the answers a database gives where its descendant overrides nothing: text results are
 * cleared, existence, matching and saving answer false, and the last index is 0. Setters drop what
 * they are given. Records and lists still come back as real objects, so a caller can use them
 * without a null check.
 */
#include "store/DatabaseBasis.h"

#include "foundation/WideSLUnit.h"
#include "store/ItemLockUnit.h"

void TDatasetBasis::getField(std::string& value, const std::string&)
{
    value.clear();
}

void TDatasetBasis::setField(const std::string&, const std::string&) {}

bool TDatasetBasis::exists()
{
    return false;
}

TOlvarDatabaseBasis::~TOlvarDatabaseBasis() = default;

void TOlvarDatabaseBasis::getGuid(std::string& guid)
{
    guid.clear();
}

bool TOlvarDatabaseBasis::matchesId(const std::string&)
{
    return false;
}

void TOlvarDatabaseBasis::getTitle(std::string& title)
{
    title.clear();
}

std::unique_ptr<TDatasetBasis> TOlvarDatabaseBasis::getDataset(std::int32_t index)
{
    // The record holds a plain pointer back to this database and does not keep it alive.
    return std::make_unique<TDatasetBasis>(this, index);
}

TOlvarDatabaseBasis::TableList& TOlvarDatabaseBasis::getTables()
{
    if (!m_tables)
        m_tables = std::make_unique<TableList>();
    return *m_tables;
}

void TOlvarDatabaseBasis::listDatasets(const std::string&, bool, std::unique_ptr<TWStringList>& lines, int& kind)
{
    // A list the caller brings keeps the lines it already holds; only an empty pointer gets a new
    // list.
    if (!lines)
        lines = std::make_unique<TWStringList>();
    kind = 0;
}

void TOlvarDatabaseBasis::listDatasetsQuick(const std::string&, const std::string&, const std::string&,
                                            std::unique_ptr<TWStringList>& lines)
{
    if (!lines)
        lines = std::make_unique<TWStringList>();
}

void TOlvarDatabaseBasis::getSetting(std::string& value, const std::string&)
{
    value.clear();
}

void TOlvarDatabaseBasis::setSetting(const std::string&, const std::string&) {}

std::int32_t TOlvarDatabaseBasis::getLastIndex()
{
    return 0;
}

bool TOlvarDatabaseBasis::save()
{
    return false;
}
