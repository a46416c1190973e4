#pragma once
// The program's own small, tolerant XML reader and writer. A document is a tree of TOlvarXmlNode elements below a
// root named "_Root" (never written). The reader takes UTF-16 or 8-bit text, takes CDATA literally, drops comments,
// declarations and processing instructions, decodes numeric references and the five predefined entities and
// nothing else (no document type is ever read, so no entity is expanded), and keeps going on malformed input,
// setting parseError. Nesting deeper than kXmlMaxDepth is a parse error too. The writer produces UTF-8 (or UTF-16)
// with a byte-order mark, tab indentation and CR LF, which the reader reads back unchanged.
//
// The document object is at the same time a database (tables of records in one XML file); those operations are
// declared here and described with the file layout in XmlDatabase.cpp.
#include "foundation/ErrorUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/WideSLUnit.h"
#include "store/DatabaseBasis.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TOlvarXmlFile;
class TXmlFilelist;

// Deepest element nesting the reader builds; a deeper start tag sets parseError and is skipped.
constexpr int kXmlMaxDepth = 256;

class TOlvarXmlNode
{
public:
    TOlvarXmlNode(TOlvarXmlFile* document, TOlvarXmlNode* parent) : parent(parent), document(document) {}
    ~TOlvarXmlNode(); // frees the children last to first
    TOlvarXmlNode(const TOlvarXmlNode&) = delete;
    TOlvarXmlNode& operator=(const TOlvarXmlNode&) = delete;

    std::string nodeName() const;
    const std::u16string& nodeNameW() const;
    // The children with that name (all for an empty name; none when the name is unknown). Not owning.
    std::vector<TOlvarXmlNode*> childrenNamed(std::string_view name) const;
    // The first child with that name, the first child at all for an empty name; nullptr when none.
    TOlvarXmlNode* firstChildNamed(std::string_view name) const;
    std::u16string childTextW(std::string_view name) const;
    std::string childText(std::string_view name) const;
    std::string textUtf8() const;
    // Sets the element's text; the document counts as modified.
    void setText(std::string_view utf8);

    // Attribute names are compared without regard to case.
    std::string getAttr(std::string_view name);
    // Sets or adds the attribute; an empty value removes it (such a value is not read back either).
    void setAttr(std::string_view name, std::string_view value);
    // The attribute, else the text of the first child of that name.
    std::string getAttrOrChild(std::string_view name);
    // The text of the first child of that name when there is one, else the attribute.
    void setChildText(std::string_view name, std::string_view value);
    // A new last child made from a start tag's inner text (name and attributes, "/" at its end for an empty
    // element). It stays even when empty.
    TOlvarXmlNode* addChild(std::string_view tagText);
    // The first child with that name (any name when empty) whose attribute equals value exactly.
    TOlvarXmlNode* findChildByAttr(std::string_view name, std::string_view attribute, std::string_view value);
    TOlvarXmlNode* findOrAddChildByAttr(std::string_view name, std::string_view attribute, std::string_view value);
    // This node or the first descendant (depth first, document order) whose "id" attribute equals id.
    TOlvarXmlNode* findById(std::string_view id);
    // The largest number among the "id" attributes here and below (leading non-digits dropped); -1 when none.
    std::int32_t maxIdNumber();
    // The node's "id" (attribute, else child text); a missing one is made: prefix (by default "ds" for "Ds",
    // "ta" for "Table", else "id") + a 16-digit hexadecimal suffix, stored as attribute.
    void ensureId(std::string& id, std::string_view prefix = {});
    // Adds the distinct names of the child elements and attributes (list made when none is given).
    void collectNames(std::unique_ptr<TWStringList>& list);
    // One place towards the front among its siblings.
    void moveUp();

    // The attribute list, made from attributeText on first use.
    TWStringList& attributeList();

    std::int32_t nameIndex = -1;
    std::u16string attributeText;
    std::unique_ptr<TWStringList> attributes;
    std::u16string text;
    bool isEmpty = false;
    std::vector<std::unique_ptr<TOlvarXmlNode>> children;
    TOlvarXmlNode* parent = nullptr;
    TOlvarXmlFile* document = nullptr;

private:
    int attributeIndex(std::u16string_view name);
    void markModified();
};

// The id part of a new element id: 16 hexadecimal digits of the current local date-time's bits, the last 8 before
// the first 8. Waits 20 ms first, so that two suffixes made one after another differ.
std::string newXmlIdSuffix();

// One table found by id or guid, kept so that the next look-up does not search.
class TKnownTable
{
public:
    std::string id;
    std::string guid;
    TOlvarXmlNode* element = nullptr;
    std::unique_ptr<TWStringList> names; // field names, none until first listed
    bool namesComplete = false;          // collected from every record, not from a sample
};

class TOlvarXmlFile : public TOlvarDatabaseBasis
{
public:
    // An empty document; with a file list, an item holding it is added there (nothing in the program does).
    explicit TOlvarXmlFile(TXmlFilelist* fileList = nullptr);
    ~TOlvarXmlFile() override;

    // Reading and writing ------------------------------------------------------------------------------------
    // 33 without a name; else the document is cleared, 39 when the file does not exist, else the status of
    // reading it (9 on success: the encoding detected, the text parsed, the name remembered).
    [[nodiscard]] Status load(const std::string& fileName);
    void parseText(std::u16string_view text);
    // 8-bit text of a code page (0 = the ANSI code page, 65001 UTF-8).
    void parseBytes(std::string_view bytes, std::uint16_t codePage);
    // Writes the document (through a temporary file); an empty name uses the remembered one. False without a name
    // or on a file error (the old file then stays).
    [[nodiscard]] bool saveAs(const std::string& fileName = {});

    // Name table ----------------------------------------------------------------------------------------------
    std::int32_t nameIndex(std::u16string_view name);
    std::int32_t nameIndex(std::string_view name);
    // Exact comparison; -1 when absent.
    std::int32_t findName(std::u16string_view name) const;
    std::int32_t findName(std::string_view name) const;
    const std::u16string& nameAt(std::int32_t index) const;
    std::int32_t nameCount() const { return static_cast<std::int32_t>(m_names.size()); }

    // The first top element with that name (the first at all for an empty name); nullptr when none.
    TOlvarXmlNode* topElement(std::string_view name = {});
    // The top element (whatever its name; a new one named topName, "Root" when empty, when there is none), then
    // its first child named childName, added when absent; that child, or the top element without childName.
    TOlvarXmlNode* ensurePath(std::string_view topName, std::string_view childName);

    // Forgets file name and time, the caches and the tree; a new empty root.
    virtual void clear();

    // Database operations --------------------------------------------------------------------------------------
    void getGuid(std::string& guid) override;
    bool matchesId(const std::string& id) override;
    void getTitle(std::string& title) override;
    [[nodiscard]] std::unique_ptr<TDatasetBasis> getDataset(std::int32_t index) override;
    TableList& getTables() override;
    void listDatasets(const std::string& tableIdOrGuid, bool activeOnly, std::unique_ptr<TWStringList>& lines,
                      int& kind) override;
    // sample: any non-empty text asks for a sample of large tables.
    void listDatasetsQuick(const std::string& tableIdOrGuid, const std::string& recordId, const std::string& sample,
                           std::unique_ptr<TWStringList>& lines) override;
    // The setting's "xml" child text, else its "xml" attribute.
    void getSetting(std::string& value, const std::string& name) override;
    void setSetting(const std::string& name, const std::string& value) override;
    std::int32_t getLastIndex() override;
    bool save() override;

    // The table element by id, else by guid (cached).
    TOlvarXmlNode* findTable(const std::string& idOrGuid);
    // The "TABLES" element of the top element; made when asked.
    TOlvarXmlNode* tablesElement(bool make);
    // The record element of a setting; nullptr when none.
    TOlvarXmlNode* findSetting(const std::string& name);
    // The id cache: the node last found for an id.
    TOlvarXmlNode* cachedNodeOf(const std::string& id);
    void rememberId(const std::string& id, TOlvarXmlNode* node);

    const std::string& fileName() const { return m_fileName; }
    const TFileSizeAndTime& fileInfo() const { return m_fileInfo; }
    TOlvarXmlNode* root() const { return m_root.get(); }
    TXmlFilelist* fileList() const { return m_fileList; }
    void setFileList(TXmlFilelist* list) { m_fileList = list; }

    bool modified = false;
    bool utf16Output = false;
    bool writeBom = true;
    bool htmlMode = false;
    bool parseError = false;
    bool allowCdata = true;
    std::string filterField = "v";
    std::string filterValue = "0";
    std::string recordPrefix = "ds";
    std::string recordElement = "Ds";
    bool freeWithItem = false;
    // Called with each element once its content has been parsed.
    std::function<void(TOlvarXmlNode&)> elementHook;

private:
    friend class XmlParser;
    void resetCaches();
    void fileSettingsAttr(const char* attribute, std::string& value);

    TFileSizeAndTime m_fileInfo; // size -1 while no file was read or written
    std::unique_ptr<TOlvarXmlNode> m_root;
    std::vector<std::u16string> m_names;
    std::unordered_map<std::u16string, std::int32_t> m_nameIndex;
    std::string m_lastId;
    TOlvarXmlNode* m_lastIdNode = nullptr;
    std::vector<std::unique_ptr<TKnownTable>> m_knownTables;
    TXmlFilelist* m_fileList = nullptr;
};

// One record of an XML database.
class TXMLDataset : public TDatasetBasis
{
public:
    TXMLDataset(TOlvarXmlFile* database, std::int32_t index) : TDatasetBasis(database, index), m_xml(database) {}

    void getField(std::string& value, const std::string& name) override;
    void setField(const std::string& name, const std::string& value) override;
    bool exists() override;

    // The record element: remembered, else found by record id (index when none) in the id cache, the table or
    // the whole document.
    TOlvarXmlNode* findRecord();

private:
    TOlvarXmlFile* m_xml;
    TOlvarXmlNode* m_record = nullptr;
};

// Parsing helpers shared by reader and tests.
// Numeric references, then the five predefined entities (one pass: "&amp;lt;" gives "&lt;"). Others stay.
std::u16string decodeXmlReferences(std::u16string_view text);
