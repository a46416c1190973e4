#pragma once
// The common base of the program's two databases (the client's line-per-record file and the XML database file):
// a small table-oriented interface whose base answers are empty. Descendants answer what they support.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TAccessProtection;
class TItemsLock;
class TWStringList;
class TOlvarDatabaseBasis;

// Descriptor of one table; the table list owns it.
class TEnumDB
{
public:
    virtual ~TEnumDB() = default;
    std::string name;
    std::string id;
    std::string guid;
    std::string unused;
    void* source = nullptr; // the table's element in the database (XML databases)
};

// One record of a database, handed out to the caller, who owns it.
class TDatasetBasis
{
public:
    TDatasetBasis(TOlvarDatabaseBasis* database, std::int32_t index) : database(database), index(index) {}
    virtual ~TDatasetBasis() = default;

    virtual void getField(std::string& value, const std::string& name);
    virtual void setField(const std::string& name, const std::string& value);
    virtual bool exists();

    TOlvarDatabaseBasis* database = nullptr;
    std::string tableId;
    std::string recordId;
    std::int32_t index = 0;
};

class TOlvarDatabaseBasis
{
public:
    TOlvarDatabaseBasis() = default;
    virtual ~TOlvarDatabaseBasis();
    TOlvarDatabaseBasis(const TOlvarDatabaseBasis&) = delete;
    TOlvarDatabaseBasis& operator=(const TOlvarDatabaseBasis&) = delete;

    using TableList = std::vector<std::unique_ptr<TEnumDB>>;

    virtual void getGuid(std::string& guid);
    virtual bool matchesId(const std::string& id);
    virtual void getTitle(std::string& title);
    // A new record object; the caller owns it.
    [[nodiscard]] virtual std::unique_ptr<TDatasetBasis> getDataset(std::int32_t index);
    // The table list, made empty on the first call; the same list afterwards.
    virtual TableList& getTables();
    // Lists a table's records into lines (made when not given: the caller then owns it).
    virtual void listDatasets(const std::string& tableIdOrGuid, bool activeOnly, std::unique_ptr<TWStringList>& lines,
                              int& kind);
    // Lists the field names of a table.
    virtual void listDatasetsQuick(const std::string& tableIdOrGuid, const std::string& recordId,
                                   const std::string& sample, std::unique_ptr<TWStringList>& lines);
    virtual void getSetting(std::string& value, const std::string& name);
    virtual void setSetting(const std::string& name, const std::string& value);
    virtual std::int32_t getLastIndex();
    virtual bool save();

protected:
    TAccessProtection* m_writeAccess = nullptr; // shared; released by the descendant that took it
    std::string m_fileName;
    std::unique_ptr<TItemsLock> m_itemsLock;
    std::unique_ptr<TableList> m_tables;
};
