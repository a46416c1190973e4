/*
 * Ties XML databases to a list: an item points to its database and the database points back to the
 * list. loadAll makes databases that their items own, while addDatabase takes in one made
 * elsewhere.
 */
#include "store/XmlFilelist.h"

#include "foundation/Utf16.h"
#include "store/XmlUnit.h"

TXmlFilelistItem::~TXmlFilelistItem()
{
    TOlvarXmlFile* db = database;
    database = nullptr;
    if (!db)
        return;
    // Both links are cut before the delete, so code run by it finds no way back to the list.
    db->setFileList(nullptr);
    if (ownsDatabase || db->freeWithItem)
        delete db;
}

TXmlFilelist::TXmlFilelist() : TFileList_MultiFolders([] { return new TXmlFilelistItem; }) {}

void TXmlFilelist::loadAll()
{
    for (int i = 0; i < count(); ++i) {
        TXmlFilelistItem* entry = xmlItem(i);
        if (!entry || !entry->active || entry->database)
            continue;
        auto db = std::make_unique<TOlvarXmlFile>();
        if (isOk(db->load(utf16ToUtf8(entry->folder() + entry->name)))) {
            db->setFileList(this);
            entry->database = db.release();
            entry->ownsDatabase = true;
        } else {
            // Inactive items are skipped by later calls, so a failed file is not tried again.
            entry->active = false;
        }
    }
}

void TXmlFilelist::addDatabase(TOlvarXmlFile* database)
{
    if (!database)
        return;
    auto* entry = new TXmlFilelistItem;
    entry->database = database;
    if (add(entry) < 0) {
        // Without this the item's destructor would reach the caller's database.
        entry->database = nullptr;
        delete entry;
        return;
    }
    database->setFileList(this);
}

void TXmlFilelist::detachDatabase(TOlvarXmlFile* database)
{
    for (int i = 0; i < count(); ++i)
        if (TXmlFilelistItem* entry = xmlItem(i); entry && entry->database == database)
            entry->database = nullptr;
}

TXmlFilelist& xmlFilelist()
{
    static TXmlFilelist list;
    return list;
}
