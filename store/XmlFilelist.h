#pragma once
// A list of XML database files, each item with its folder, name, an active flag and its database once loaded.
// The program keeps one such list (gXmlFilelist) and adds nothing to it.
#include "foundation/FileListUnit.h"

class TOlvarXmlFile;

class TXmlFilelistItem : public TFileItem
{
public:
    ~TXmlFilelistItem() override;

    bool active = true;
    TOlvarXmlFile* database = nullptr; // owned when made by the list or when the database asks for it
    bool ownsDatabase = false;
};

class TXmlFilelist : public TFileList_MultiFolders
{
public:
    TXmlFilelist();

    TXmlFilelistItem* xmlItem(int index) const { return static_cast<TXmlFilelistItem*>(item(index)); }
    // Loads folder + name of every active item without a database; an item whose file does not load becomes
    // inactive.
    virtual void loadAll();

    // A new item holding the database; the list becomes the database's owning list.
    void addDatabase(TOlvarXmlFile* database);
    // The database goes: its item forgets it.
    void detachDatabase(TOlvarXmlFile* database);
};

TXmlFilelist& xmlFilelist();
