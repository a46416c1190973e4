// The XML database file through the database base class: tables, records, settings, datasets, field names.
#include "support/TestSupport.h"

#include "foundation/Utf16.h"
#include "foundation/WideSLUnit.h"
#include "store/XmlFilelist.h"
#include "store/XmlUnit.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using testsupport::TempDir;

// Parses the text in memory, so the returned database has no file name. The parse result is not
// checked here: bad XML shows up only in the caller's expectations. The caller owns the database.
std::unique_ptr<TOlvarXmlFile> parsedDb(const std::string& xml)
{
    auto db = std::make_unique<TOlvarXmlFile>();
    db->parseText(utf8ToUtf16(xml));
    return db;
}

// Copies the entries out so that a test can compare a whole list, order included, in one
// expectation.
std::vector<std::string> wideLinesOf(const TWStringList& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.GetCount(); ++i)
        lines.push_back(list.Get(i));
    return lines;
}

TEST(XmlDatabase, SettingsAreReadBackAndSurviveSaving)
{
    TempDir dir;
    TOlvarXmlFile db;
    TOlvarDatabaseBasis& base = db;
    base.setSetting("colour", "blau & <gr\xC3\xBCn>");
    base.setSetting("size", "12");
    // A second write under the same name replaces the value in the existing record. After loading,
    // colour is therefore still ds0 and size still ds1.
    base.setSetting("colour", "rot");
    base.setSetting("", "ignored");
    std::string value;
    base.getSetting(value, "colour");
    EXPECT_EQ(value, "rot");
    // value still holds "rot" here, so the empty result shows that an unknown name clears the
    // output string.
    base.getSetting(value, "unknown");
    EXPECT_EQ(value, "");
    // The first setting written to an empty database creates the top element, with this name.
    ASSERT_NE(db.topElement("DatabaseFile"), nullptr);

    ASSERT_TRUE(db.saveAs(dir.file("db.xml")));
    TOlvarXmlFile back;
    ASSERT_EQ(back.load(dir.file("db.xml")), Status::Ok);
    back.getSetting(value, "size");
    EXPECT_EQ(value, "12");
    back.getSetting(value, "colour");
    EXPECT_EQ(value, "rot");
    // Records are numbered above the largest id; the first one in a file without ids is number 0.
    EXPECT_EQ(back.findSetting("colour")->getAttr("id"), "ds0");
    // colour was stored first and got 0, so size follows with 0 + 1 = 1.
    EXPECT_EQ(back.findSetting("size")->getAttr("id"), "ds1");

    // A setting kept in an "xml" child element is read there and written there.
    auto withChild = parsedDb("<Other><TABLES><Table id=\"taSettings\"><Ds id=\"ds1\" n=\"a\"><xml>inner</xml></Ds>"
                              "</Table></TABLES></Other>");
    withChild->getSetting(value, "a");
    EXPECT_EQ(value, "inner");
    withChild->setSetting("a", "changed");
    EXPECT_EQ(withChild->findSetting("a")->childText("xml"), "changed");
    // The new value must not also appear as an attribute, or the record would hold two values for
    // one setting.
    EXPECT_EQ(withChild->findSetting("a")->getAttr("xml"), "");
    withChild->setSetting("b", "new");
    EXPECT_EQ(withChild->topElement()->nodeName(), "Other") << "the top element keeps its name";
    // Still one top element: the new setting went into the existing tree, not under a second
    // DatabaseFile.
    EXPECT_EQ(withChild->root()->children.size(), 1u);
    withChild->getSetting(value, "b");
    EXPECT_EQ(value, "new");
}

TEST(XmlDatabase, FileSettingsGiveGuidIdAndTitle)
{
    TOlvarXmlFile db;
    std::string value;
    db.getTitle(value);
    EXPECT_EQ(value, "");
    // This database has no id yet, so a plain comparison of empty with empty would match. An empty
    // id must be refused.
    EXPECT_FALSE(db.matchesId(""));
    // The value of this setting is itself a small XML element. The getters below take guid, id and
    // title from its attributes.
    db.setSetting("FileSettings", "<f id=\"file1\" guid=\"{G-1}\" title=\"Pl\xC3\xA4ne\"/>");
    db.getGuid(value);
    EXPECT_EQ(value, "{G-1}");
    db.getTitle(value);
    EXPECT_EQ(value, "Pl\xC3\xA4ne");
    EXPECT_TRUE(db.matchesId("file1"));
    EXPECT_TRUE(db.matchesId("{G-1}"));
    EXPECT_FALSE(db.matchesId("other"));
    db.setSetting("FileSettings", "<f id=\"file1\"/>");
    db.getGuid(value);
    // Without a guid the id stands in for it, and the guid read before the rewrite is no longer
    // returned.
    EXPECT_EQ(value, "file1");
}

TEST(XmlDatabase, TablesAndRecordLists)
{
    // The largest numeric id is 40, as ds90x is not a number after its prefix. The three Ds
    // records without id thus become ds41, ds42 and ds43 in document order. The tables cover a
    // full set of attributes, a guid alone, and neither id nor guid.
    auto db = parsedDb("<DatabaseFile><TABLES>"
                       "<Table id=\"taK\" guid=\"{K}\" name=\"Keys\">"
                       "<Ds id=\"ds40\" f1=\"first\" v=\"1\"/><Ds f1=\"no id\"/><Ds v=\"0\" n=\"deleted\"/>"
                       "<Ds x=\"no id, no f1\"/><Other id=\"ds90x\">kept</Other></Table>"
                       "<Table guid=\"{G}\"><Ds id=\"7\" f1=\"a\"/></Table>"
                       "<Table><Ds f1=\"b\"/></Table>"
                       "</TABLES></DatabaseFile>");
    auto& tables = db->getTables();
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[0]->name, "Keys");
    EXPECT_EQ(tables[1]->id, "{G}");
    EXPECT_EQ(tables[1]->name, "{G}");
    EXPECT_EQ(tables[2]->id.substr(0, 2), "ta");
    // A generated table id is "ta" plus 16 characters, 18 in all.
    EXPECT_EQ(tables[2]->id.size(), 18u);
    // source leads back to the table's XML node, and the generated id was written there too.
    // Otherwise a later search by that id would find no table.
    EXPECT_EQ(static_cast<TOlvarXmlNode*>(tables[2]->source)->getAttr("id"), tables[2]->id);
    EXPECT_FALSE(db->modified) << "handing out ids is no change";

    // A table is found by guid or by id. A record without f1 is listed by its id, and v="0" marks
    // the one left out when activeOnly is set, so ds42 is missing from the second row. A record
    // without v counts as active. The rows share one database, so later rows see the ids given by
    // the first.
    const struct {
        const char* table;
        bool activeOnly;
        std::vector<std::string> lines;
    } cases[] = {
        {"{K}", false, {"first", "no id", "ds42", "ds43"}},
        {"taK", true, {"first", "no id", "ds43"}},
        {"missing", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        std::unique_ptr<TWStringList> lines;
        // Starts at 0 so that the expected 2 must come from the call, even for the missing table,
        // which still gets an empty list and not null.
        int kind = 0;
        db->listDatasets(c.table, c.activeOnly, lines, kind);
        EXPECT_EQ(kind, 2);
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(wideLinesOf(*lines), c.lines);
        EXPECT_FALSE(db->modified);
    }
    // The records without id got ds41, ds42, ds43 on the first listing and keep them.
    EXPECT_NE(db->root()->findById("ds41"), nullptr);
    EXPECT_EQ(db->root()->findById("ds41")->getAttr("f1"), "no id");
}

TEST(XmlDatabase, DatasetsFindAndWriteRecords)
{
    auto db = parsedDb("<DatabaseFile><TABLES><Table id=\"taA\"><Ds id=\"ds7\" n=\"seven\"><memo>text</memo></Ds>"
                       "</Table></TABLES></DatabaseFile>");
    // The number 7 is turned into the record id "ds7".
    std::unique_ptr<TDatasetBasis> seven = db->getDataset(7);
    EXPECT_EQ(seven->recordId, "ds7");
    ASSERT_TRUE(seven->exists());
    std::string value;
    seven->getField(value, "n");
    EXPECT_EQ(value, "seven");
    seven->getField(value, "memo");
    EXPECT_EQ(value, "text");
    // A field is written back where it was found: memo into its child element, n into the
    // attribute.
    seven->setField("memo", "new memo");
    seven->setField("n", "sieben");
    EXPECT_EQ(db->root()->findById("ds7")->childText("memo"), "new memo");
    EXPECT_EQ(db->root()->findById("ds7")->getAttr("n"), "sieben");

    // A number without a record still gives a dataset object, so callers have to ask exists().
    std::unique_ptr<TDatasetBasis> missing = db->getDataset(9);
    EXPECT_FALSE(missing->exists());
    missing->setField("n", "nowhere to go"); // no table: nothing happens
    EXPECT_EQ(db->root()->findById("ds9"), nullptr);

    // Once a table id is set, the first write creates both the missing table and the record ds9 in
    // it.
    missing->tableId = "taNew";
    missing->setField("n", "nine");
    TOlvarXmlNode* table = db->findTable("taNew");
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->findById("ds9"), nullptr);
    EXPECT_EQ(table->findById("ds9")->getAttr("n"), "nine");

    // Number 0 asks for a new record. The largest id is now ds9 in taNew, so this one becomes ds10
    // although it goes into taA: numbering runs across tables.
    std::unique_ptr<TDatasetBasis> fresh = db->getDataset(0);
    fresh->tableId = "taA";
    fresh->setField("n", "next");
    EXPECT_EQ(fresh->recordId, "ds10");
    EXPECT_TRUE(db->modified);
}

TEST(XmlDatabase, FieldNamesOfATableBySample)
{
    // 600 records: sampled every 10th (records 1, 11, ..., 591) and the last one.
    std::string xml = "<DatabaseFile><TABLES><Table id=\"taBig\">";
    for (int i = 1; i <= 600; ++i) {
        // Record 2 lies between the samples 1 and 11, so onlySecond tells a full scan from a
        // sampled one. Record 600 lies beyond 591, so onlyLast shows that the last record is read
        // as well.
        std::string extra = i == 2 ? " onlySecond=\"1\"" : i == 600 ? " onlyLast=\"1\"" : "";
        xml += "<Ds id=\"ds" + std::to_string(i) + "\" f1=\"r\"" + extra + "/>";
    }
    xml += "</Table></TABLES></DatabaseFile>";
    auto db = parsedDb(xml);

    std::unique_ptr<TWStringList> names;
    db->listDatasetsQuick("taBig", "", "sample", names);
    EXPECT_EQ(wideLinesOf(*names), (std::vector<std::string>{"id", "f1", "onlyLast"}));
    // The sampled list must not be reused for this complete request, or onlySecond would be
    // missing.
    db->listDatasetsQuick("taBig", "", "", names);
    EXPECT_EQ(wideLinesOf(*names), (std::vector<std::string>{"id", "f1", "onlySecond", "onlyLast"}));
    db->listDatasetsQuick("taBig", "", "sample", names);
    EXPECT_EQ(names->GetCount(), 4) << "the complete list is taken from the cache";
    // With a record id the names come from that record alone, so onlyLast must not slip in from
    // the table's cached list.
    db->listDatasetsQuick("taBig", "ds2", "", names);
    EXPECT_EQ(wideLinesOf(*names), (std::vector<std::string>{"id", "f1", "onlySecond"}));
}

TEST(XmlDatabase, ReparsingDropsCachedTables)
{
    auto db = parsedDb("<D><TABLES><Table id=\"taX\"><Ds id=\"ds1\" a=\"1\"/></Table></TABLES></D>");
    // This lookup has to come before the second parse, so that an entry remembered for the old
    // tree would be noticed.
    ASSERT_NE(db->findTable("taX"), nullptr);
    db->parseText(u"<D><TABLES><Table id=\"taY\"/></TABLES></D>");
    EXPECT_EQ(db->findTable("taX"), nullptr);
    db->clear();
    EXPECT_EQ(db->findTable("taY"), nullptr);
    // With no records left the last index is -1, which makes the next number 0.
    EXPECT_EQ(db->getLastIndex(), -1);
    EXPECT_FALSE(db->save()) << "no file name";
}

TEST(XmlDatabase, FileListLoadsItsFiles)
{
    TempDir dir;
    {
        // The file is written by a separate database that is gone before the list loads it.
        TOlvarXmlFile db;
        db.setSetting("k", "v");
        ASSERT_TRUE(db.saveAs(dir.file("one.xml")));
    }
    TXmlFilelist list;
    const std::u16string folder = utf8ToUtf16(dir.path().string() + "/");
    ASSERT_NE(list.addFile(folder, u"one.xml"), nullptr);
    // Adding a file does not require it to exist. That is found out by loadAll, which keeps the
    // item but leaves it inactive and without a database.
    ASSERT_NE(list.addFile(folder, u"missing.xml"), nullptr);
    list.loadAll();
    ASSERT_NE(list.xmlItem(0)->database, nullptr);
    EXPECT_EQ(list.xmlItem(0)->database->fileList(), &list);
    std::string value;
    list.xmlItem(0)->database->getSetting(value, "k");
    EXPECT_EQ(value, "v");
    EXPECT_FALSE(list.xmlItem(1)->active);
    EXPECT_EQ(list.xmlItem(1)->database, nullptr);

    // A database built with a list enters itself there as a third item, while own keeps the
    // ownership.
    auto own = std::make_unique<TOlvarXmlFile>(&list);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.xmlItem(2)->database, own.get());
    // Destroying the database must clear the pointer in its item, which would otherwise point to
    // freed memory.
    own.reset();
    EXPECT_EQ(list.xmlItem(2)->database, nullptr) << "a database freed on its own leaves its item";
}

} // namespace
