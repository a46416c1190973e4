#include "import/ImportXmlUnit.h"

#include "foundation/BoxesAfterAccess.h"
#include "foundation/FileCtrl2.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "foundation/TextEncoding.h"
#include "foundation/Utf16.h"
#include "foundation/WaitPanelUnit.h"
#include "platform/CodePage.h"
#include "import/ImportTexts.h"
#include "import/ImportJournalUnit.h"
#include "import/ImportRecordIndex.h"
#include "import/PlanFileSeams.h"
#include "tables/FileRefusals.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/DataFileUnit.h"
#include "store/HistoryBracket.h"
#include "store/HistoryJournal.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLockSet.h"
#include "store/RecordLookups.h"
#include "store/SaveSteps.h"
#include "store/TextHelpers.h"
#include "store/XmlUnit.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace
{

// Messages run at the first element and every 64th after it.
constexpr int kPumpEvery = 64;
// "<?xml" must begin within this many characters.
constexpr std::size_t kDeclarationWindow = 8;

// The texts that say what is wrong at a line of the file.
constexpr int kXmlCutOff = 18;
constexpr int kXmlDeclaration = 19;
constexpr int kXmlEmptyTag = 20;
constexpr int kXmlUnknownEntity = 21;
constexpr int kXmlStrayEndTag = 22;
constexpr int kXmlSecondRoot = 23;
constexpr int kXmlNoElement = 24;
constexpr int kXmlNotClosed = 25;
constexpr int kXmlTooDeep = 27;
constexpr int kXmlNulChar = 29;
constexpr int kXmlBrokenUtf8 = 30;

TLngUnitTexts& xmlTexts()
{
    static TLngUnitTexts table("ImportXmlUnit",
                               {
                                   {1, "Unbekannte Satzart \"%1\" gefunden."},
                                   {2, "Bitte senden Sie Ihre XML-Datei zur Prüfung an Olvar."},
                                   {3, "Der Import wird trotzdem fortgesetzt."},
                                   {4, "Keine neue Schließanlage erzeugbar."},
                                   {5, "Die XML-Datei wird geprüft."},
                                   {7, "Ladefehler!#13#Der Importvorgang konnte nicht gestartet werden."},
                                   {8, "Die XML-Datei wird importiert."},
                                   {9, "Die XML-Datei wurde unvollständig importiert."},
                                   {10, "Die XML-Datei wurde nicht importiert."},
                                   {11, "Anlage ohne ID"},
                                   {12, "Schließgruppe ohne Namen"},
                                   {13, "Datensatzlänge übersteigt Feldanzahl"},
                                   {14, "Unbenannt"},
                                   {15, "Die Datei \"%1\" kann nicht gelesen werden."},
                                   {16, "Die Datei \"%1\" ist keine XML-Datei: sie beginnt nicht mit \"<?xml\"."},
                                   {17, "Die Datei \"%1\" ist in Zeile %2 fehlerhaft: %3"},
                                   {18, "Die Datei endet mitten in einem Tag, Kommentar oder Abschnitt."},
                                   {19, "Eine Dokumenttyp-Deklaration ist nicht erlaubt."},
                                   {20, "Ein Tag ist leer."},
                                   {21, "Eine Entität ist unbekannt."},
                                   {22, "Das End-Tag \"%1\" schließt kein offenes Element."},
                                   {23, "Das zweite Wurzelelement \"%1\" ist nicht erlaubt."},
                                   {24, "Die Datei enthält kein Element."},
                                   {25, "Das Element \"%1\" wird nicht geschlossen."},
                                   {26, "Die Datei \"%1\" kann nicht als XML gelesen werden."},
                                   {27, "Die Elemente sind tiefer als %1 Ebenen verschachtelt."},
                                   {28, "Die Datei \"%1\" enthält keinen Datensatz: keine Zylinder, Schlüssel oder "
                                        "Schließfunktionen."},
                                   {29, "Ein Nullzeichen ist nicht erlaubt."},
                                   {30, "Die Zeichen sind kein gültiges UTF-8."},
                               });
    return table;
}

std::size_t skipQuoted(std::u16string_view s, std::size_t pos, char16_t end)
{
    char16_t quote = 0;
    for (; pos < s.size(); ++pos) {
        const char16_t c = s[pos];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == end) {
            return pos;
        }
    }
    return std::u16string_view::npos;
}

bool isReferenceNameChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' ||
           c == u'_' || c == u':' || c >= 0x80;
}

// Every entity reference names one of XML's five entities. Any other needs a document type to mean something, and
// the store's reader would take it for literal text; character references and a lone "&" are left to the reader.
// The offset of the first other one, npos when there is none.
std::size_t firstUnknownEntity(std::u16string_view s)
{
    static constexpr std::u16string_view kKnown[] = {u"amp", u"lt", u"gt", u"quot", u"apos"};
    for (std::size_t at = s.find(u'&'); at != std::u16string_view::npos; at = s.find(u'&', at + 1)) {
        std::size_t end = at + 1;
        while (end < s.size() && isReferenceNameChar(s[end]))
            ++end;
        if (end == at + 1 || end >= s.size() || s[end] != u';')
            continue;
        const std::u16string_view name = s.substr(at + 1, end - at - 1);
        if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown))
            return at;
    }
    return std::u16string_view::npos;
}

// What makes a plan file unfit, and where: the offset of the place in the decoded text and a name it concerns.
struct TXmlFault {
    int text = 0; // number in the unit's table; 0 when the plan is fine
    std::size_t at = 0;
    std::u16string_view name;
};

// The plan is well-formed as far as the import relies on it: every start tag closed by its own end tag, one root,
// nothing cut off, no document type or other declaration and no entity but XML's own. The store's reader is
// tolerant: it builds a tree from a truncated file, skips a document type and keeps unknown references as text,
// none of which must be imported.
TXmlFault planFault(std::u16string_view s)
{
    struct Open {
        std::u16string_view name;
        std::size_t at;
    };
    std::vector<Open> open;
    bool rootSeen = false;
    std::size_t pos = 0;
    std::size_t textStart = 0;
    // The first unknown reference in s[from, from + length).
    const auto unknownEntity = [&s](std::size_t from, std::size_t length) {
        const std::size_t at = firstUnknownEntity(s.substr(from, length));
        return at == std::u16string_view::npos ? TXmlFault{} : TXmlFault{kXmlUnknownEntity, from + at, {}};
    };
    while ((pos = s.find(u'<', pos)) != std::u16string_view::npos) {
        if (const TXmlFault f = unknownEntity(textStart, pos - textStart); f.text)
            return f;
        const std::u16string_view rest = s.substr(pos);
        std::size_t end = std::u16string_view::npos;
        const auto skipTo = [&](std::u16string_view opening, std::u16string_view closing) {
            end = s.find(closing, pos + opening.size());
            if (end != std::u16string_view::npos)
                pos = textStart = end + closing.size();
            return end != std::u16string_view::npos;
        };
        if (rest.substr(0, 4) == u"<!--") {
            if (!skipTo(u"<!--", u"-->"))
                return {kXmlCutOff, pos, {}};
            continue;
        }
        if (rest.substr(0, 9) == u"<![CDATA[") {
            if (!skipTo(u"<![CDATA[", u"]]>"))
                return {kXmlCutOff, pos, {}};
            continue;
        }
        if (rest.substr(0, 2) == u"<?") {
            if (!skipTo(u"<?", u"?>"))
                return {kXmlCutOff, pos, {}};
            continue;
        }
        if (rest.substr(0, 2) == u"<!")
            return {kXmlDeclaration, pos, {}};
        end = skipQuoted(s, pos + 1, u'>');
        if (end == std::u16string_view::npos)
            return {kXmlCutOff, pos, {}};
        const std::size_t tagAt = pos;
        std::u16string_view tag = trimBlanks(s.substr(pos + 1, end - pos - 1));
        pos = textStart = end + 1;
        if (tag.empty())
            return {kXmlEmptyTag, tagAt, {}};
        if (const TXmlFault f = unknownEntity(tagAt, end - tagAt); f.text)
            return f;
        if (tag.front() == u'/') {
            const std::u16string_view name = trimBlanks(tag.substr(1));
            if (open.empty() || open.back().name != name)
                return {kXmlStrayEndTag, tagAt, name};
            open.pop_back();
            continue;
        }
        const bool emptyElement = tag.back() == u'/';
        if (emptyElement)
            tag.remove_suffix(1);
        std::size_t nameEnd = 0;
        while (nameEnd < tag.size() && !isBlankChar(tag[nameEnd]))
            ++nameEnd;
        if (open.empty()) {
            if (rootSeen)
                return {kXmlSecondRoot, tagAt, tag.substr(0, nameEnd)};
            rootSeen = true;
        }
        if (!emptyElement) {
            // The store's reader builds no deeper tree; the rest would be lost without a word.
            if (open.size() + 1 >= static_cast<std::size_t>(kXmlMaxDepth))
                return {kXmlTooDeep, tagAt, {}};
            open.push_back({tag.substr(0, nameEnd), tagAt});
        }
    }
    if (!rootSeen)
        return {kXmlNoElement, s.size(), {}};
    if (!open.empty())
        return {kXmlNotClosed, open.back().at, open.back().name};
    return unknownEntity(textStart, s.size() - textStart);
}

// "&#0;", "&#x00;" and the like: a character reference to NUL.
bool zeroReferenceAt(std::u16string_view text, std::size_t at)
{
    std::size_t digits = at + 2;
    if (digits < text.size() && (text[digits] == u'x' || text[digits] == u'X'))
        ++digits;
    std::size_t end = digits;
    while (end < text.size() && text[end] == u'0')
        ++end;
    return end > digits && end < text.size() && text[end] == u';';
}

// A character a plan's text cannot hold, or bytes its decoding could not read: a NUL (as it stands or as a character
// reference) would cut the stored name short, and bytes that are no UTF-8 in a file read as UTF-8 would become
// replacement characters in the names, both without a word.
TXmlFault characterFault(std::string_view bytes, std::u16string_view text)
{
    if (codePageOfDocument(bytes) == kCodePageUtf8) {
        const std::size_t mark = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        for (std::size_t i = mark; i < bytes.size();) {
            const std::size_t length = wellFormedUtf8At(bytes, i).length;
            if (length == 0)
                return {kXmlBrokenUtf8, utf8ToUtf16(bytes.substr(mark, i - mark)).size(), {}};
            i += length;
        }
    }
    std::size_t first = text.find(u'\0');
    for (std::size_t at = text.find(u"&#"); at < first; at = text.find(u"&#", at + 2)) {
        if (zeroReferenceAt(text, at)) {
            first = at;
            break;
        }
    }
    return first == std::u16string_view::npos ? TXmlFault{} : TXmlFault{kXmlNulChar, first, {}};
}

// 1-based number of the line that holds the character at offset: CR LF, CR and LF each end a line.
std::size_t xmlLineOfOffset(std::u16string_view text, std::size_t offset)
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++line;
    return line;
}

// The table's text n with each placeholder replaced once, in one pass: a file or element name may hold "%2".
std::string xmlTextWith(int n, const std::vector<std::string>& values)
{
    const std::string text = XmlText(n);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' &&
            static_cast<std::size_t>(text[i + 1] - '1') < values.size()) {
            out += values[static_cast<std::size_t>(text[i + 1] - '1')];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string trimmed(std::string text)
{
    trimInPlace(text);
    return text;
}

// The child's text, empty for an element the dialect lacks.
std::string childText(const TOlvarXmlNode* node, const std::string& name)
{
    if (!node || name.empty())
        return {};
    return trimmed(node->childText(name));
}

std::vector<TOlvarXmlNode*> elementsOf(const TOlvarXmlNode* root, const std::string& list, const std::string& item)
{
    std::vector<TOlvarXmlNode*> out;
    if (!root || list.empty() || item.empty())
        return out;
    for (TOlvarXmlNode* listNode : root->childrenNamed(list))
        for (TOlvarXmlNode* element : listNode->childrenNamed(item))
            out.push_back(element);
    return out;
}

std::vector<std::int32_t> xmlIdsOf(const TItemList& list)
{
    std::vector<std::int32_t> out;
    for (TItemValue v : list)
        out.push_back(static_cast<std::int32_t>(v));
    return out;
}

// The cylinders of a locking ("k603") and length, and those of a locking.
std::string xmlCylinderKey(std::string_view locking, std::u16string_view length)
{
    const std::u16string sanitized = SanitizedName(length);
    return TImportRecordIndex::joinedKey(
        {locking, std::string_view(reinterpret_cast<const char*>(sanitized.data()), sanitized.size() * 2)});
}

std::string lockingKey(std::string_view locking)
{
    return TImportRecordIndex::joinedKey({locking});
}

// One pass over the plan; the check pass finds but writes no element.
class TXmlPass
{
public:
    // makeBuilding: the user's answer whether to make the plan's building, asked by the first pass that needs it.
    TXmlPass(const TOlvarXmlNode* root, const TNodeNamesRec& names, bool checkPass, IWaitPanel& panel,
             std::optional<bool>& makeBuilding)
        : m_root(root), m_names(names), m_check(checkPass), m_panel(panel), m_db(*MainDB), m_makeBuilding(makeBuilding)
    {
    }

    bool run();
    // The pass's save was refused and said so: nothing of the import is in the file.
    bool notSaved() const { return m_notSaved; }
    // The pass got neither the write access nor the whole database, and said so: it wrote nothing.
    bool notStarted() const { return m_notStarted; }
    // The user stopped the pass (the panel's Cancel, a window closed): nothing of it was saved.
    bool cancelled() const { return m_cancelled; }

private:
    bool processElements();
    bool pump(int index);
    void importCylinder(const TOlvarXmlNode& element);
    void importKey(const TOlvarXmlNode& element, int keyType);
    void importLock(const TOlvarXmlNode& element);
    std::int32_t findCylinder(const std::string& name, const std::string& length);
    std::int32_t findKey(const std::string& name);
    std::int32_t findOrMakeKey(const std::string& name);
    std::int32_t findDoor(const std::string& name);
    void addPending(std::int32_t id, std::int32_t count);
    // The index, filled on its first lookup.
    TImportRecordIndex& filled(TImportRecordIndex& index, std::uint8_t kind);
    // A record made by the pass is found by the elements after it.
    static void enter(TImportRecordIndex& index, std::int32_t id);

    const TOlvarXmlNode* m_root;
    const TNodeNamesRec& m_names;
    bool m_check;
    bool m_notSaved = false;
    bool m_notStarted = false;
    bool m_cancelled = false;
    IWaitPanel& m_panel;
    TMiniDB& m_db;
    std::optional<bool>& m_makeBuilding;
    std::int32_t m_keySystem = 1;
    std::int32_t m_building = 0;
    // The active records of the pass's locking system (cylinders, keys) and the active doors, each read once.
    TImportRecordIndex m_cylinders{TImportRecordIndex::TOrder::ById,
                                   [this](std::int32_t id, TImportRecordIndex::TKeys& keys) {
                                       if (!m_db.isActive(id) || m_db.getKeySystem(id) != m_keySystem)
                                           return;
                                       const std::string locking = m_db.getField(id, "k603");
                                       keys.push_back(xmlCylinderKey(locking, m_db.getFieldW(id, "len")));
                                       keys.push_back(lockingKey(locking));
                                   }};
    TImportRecordIndex m_keys{TImportRecordIndex::TOrder::ById,
                              [this](std::int32_t id, TImportRecordIndex::TKeys& keys) {
                                  if (m_db.isActive(id) && m_db.getKeySystem(id) == m_keySystem)
                                      keys.push_back(upperCaseQuick(m_db.getField(id, "n")));
                              }};
    TImportRecordIndex m_doors{TImportRecordIndex::TOrder::ById,
                               [this](std::int32_t id, TImportRecordIndex::TKeys& keys) {
                                   if (m_db.isActive(id))
                                       keys.push_back(upperCaseQuick(m_db.getField(id, "n")));
                               }};
};

bool TXmlPass::run()
{
    const TOlvarXmlNode* house = m_root->firstChildNamed("Gebaeude");
    const TOlvarXmlNode* plant = m_root->firstChildNamed("Anlage");
    std::string buildingName = childText(house, "Bezeichnung");
    if (buildingName.empty())
        buildingName = childText(plant, "Bezeichnung");
    const std::string systemName = childText(plant, "Schliessanlage");
    m_building = BuildingIdByName(buildingName);
    bool createBuilding = false;
    if (!buildingName.empty() && m_building == 0) {
        // Asked once: the check keeps nothing, so the import pass meets the missing building again.
        if (!m_makeBuilding) {
            switch (msgDlg(joinedMessages(CoreTextParam(13, buildingName), CoreText(118)), TMsgDlgType::Confirmation,
                           mbYes | mbNo | mbCancel)) {
            case mrYes:
                m_makeBuilding = true;
                break;
            case mrNo:
                m_makeBuilding = false;
                break;
            default:
                return false;
            }
        }
        createBuilding = *m_makeBuilding;
    }
    BeginImportJournalLines();

    TPlanImportCutOff cutOff(m_db);
    TWriteAccess access(m_db);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        m_notStarted = true;
        return false;
    }
    TRecordLockSet locks(m_db);
    if (const std::string conflict = locks.lockAll(); !conflict.empty()) {
        access.end();
        ShowExclusiveAccessRefused(conflict);
        m_notStarted = true;
        return false;
    }
    (void)m_db.reloadDB();
    // A refused save returns memory to the file as it is: the import says that nothing of it was saved, and why.
    const TActionSaves saves(m_db, TSaveAction::Import, true);
    TUpdateBracket update(m_db);
    cutOff.begun();
    THistoryBracket history;
    m_panel.setProgressPos(0);

    if (createBuilding) {
        // Another workstation may have made it meanwhile: the reload shows it.
        m_building = BuildingIdByName(buildingName);
        if (m_building == 0)
            m_building = m_db.newNamedRecord(kKindBuilding, buildingName, "");
    }
    bool ok = true;
    std::string error;
    if (!systemName.empty()) {
        const std::int32_t record = KeySystemRecordByName(systemName);
        m_keySystem = record > 0 ? m_db.getKeySystem(record) : 0;
    }
    if (m_keySystem == 0) {
        ok = false;
        error = CoreText(149);
    } else if (!processElements()) {
        ok = false;
    } else {
        ApplyImportedKeyTotals(false);
        ApplyImportedCylinderTotals(false);
    }
    // A click on Cancel since the pass's last step still stops it: once the save begins there is none to click.
    if (ok && !m_cancelled && !pump(0))
        ok = false;
    // The check keeps nothing (the import pass makes the locking system and building again, in its own save), and
    // a stopped pass keeps nothing either: a plan is never half imported.
    if (m_check || m_cancelled)
        update.abandon();
    // The save of a large plan takes a while of its own.
    endUpdateFollowedOnBar(update, m_panel);
    cutOff.over();
    locks.unlock();
    access.end();
    m_notSaved = saves.outcome().refused();
    if (m_notSaved) {
        tellOutcome(TMsgDlgType::Error, saves.refusalTold());
        return false;
    }
    if (!error.empty())
        showError(error);
    return ok;
}

// False when the user stopped the pass (the panel's Cancel, the window closed).
bool TXmlPass::pump(int index)
{
    if (index % kPumpEvery != 0)
        return true;
    ProcessMessagesCounted();
    m_cancelled = m_panel.cancelled() || runningLoopStopped();
    return !m_cancelled;
}

bool TXmlPass::processElements()
{
    int index = 0;
    for (const TOlvarXmlNode* element : elementsOf(m_root, m_names.cylinders, m_names.cylinder)) {
        if (!pump(index++))
            return false;
        importCylinder(*element);
    }
    index = 0;
    for (const TOlvarXmlNode* element : elementsOf(m_root, m_names.keys, m_names.key)) {
        if (!pump(index++))
            return false;
        importKey(*element, m_names.keyType);
    }
    index = 0;
    for (const TOlvarXmlNode* element : elementsOf(m_root, m_names.keys, m_names.singleKey)) {
        if (!pump(index++))
            return false;
        importKey(*element, m_names.singleKeyType);
    }
    index = 0;
    for (const TOlvarXmlNode* element : elementsOf(m_root, m_names.locks, m_names.lock)) {
        if (!pump(index++))
            return false;
        importLock(*element);
    }
    return true;
}

void TXmlPass::addPending(std::int32_t id, std::int32_t count)
{
    const std::int64_t total = static_cast<std::int64_t>(importNumber(m_db.getField(id, "imptotal"))) + count;
    m_db.setField(id, "imptotal", std::to_string(total));
}

void TXmlPass::importCylinder(const TOlvarXmlNode& element)
{
    const std::string name = childText(&element, m_names.cylinderName);
    const std::int32_t count = importNumber(childText(&element, m_names.cylinderCount));
    if (name.empty() || count == 0)
        return;
    const std::string type = childText(&element, m_names.cylinderType);
    const std::string outer = childText(&element, m_names.outerLength);
    const std::string inner = childText(&element, m_names.innerLength);
    const std::string length = !outer.empty() && !inner.empty() ? outer + "/" + inner : outer.empty() ? inner : outer;
    std::int32_t cylinder = findCylinder(name, length);
    if (m_check)
        return;
    if (cylinder == 0) {
        cylinder = m_db.newNamedRecord(kKindCylinder, length.empty() ? name : name + "  " + length, "");
        if (cylinder <= 0)
            return;
        m_db.setKeySystem(cylinder, m_keySystem);
        m_db.setField(cylinder, "k603", name);
        m_db.setField(cylinder, "len", length);
        enter(m_cylinders, cylinder);
    }
    if (!type.empty())
        m_db.setField(cylinder, "ctyp", type);
    addPending(cylinder, count);

    const std::string keyName = childText(&element, m_names.cylinderKey);
    if (!keyName.empty())
        if (const std::int32_t key = findOrMakeKey(keyName))
            m_db.link(key, cylinder, kKindKey, kKindCylinder);

    const std::string room = childText(&element, m_names.room);
    std::string doorName = childText(&element, m_names.door);
    if (doorName.empty())
        doorName = room;
    if (doorName.empty())
        return;
    const std::int32_t position = importNumber(childText(&element, m_names.position));
    std::int32_t door = findDoor(doorName);
    if (door == 0) {
        door = m_db.newNamedRecord(kKindDoor, doorName, "");
        if (door <= 0)
            return;
        m_db.setField(door, "rom", room);
        if (position > 0)
            m_db.setField(door, "pos", std::to_string(position));
        if (m_building)
            m_db.link(door, m_building, kKindDoor, kKindBuilding);
        enter(m_doors, door);
    }
    m_db.link(door, cylinder, kKindDoor, kKindCylinder);
}

void TXmlPass::importKey(const TOlvarXmlNode& element, int keyType)
{
    const std::string name = childText(&element, m_names.keyName);
    const std::int32_t count = importNumber(childText(&element, m_names.keyCount));
    if (name.empty() || count == 0)
        return;
    std::int32_t key = findKey(name);
    if (m_check)
        return;
    if (key == 0) {
        key = m_db.newNamedRecord(kKindKey, name, "");
        if (key <= 0)
            return;
        m_db.setKeySystem(key, m_keySystem);
        enter(m_keys, key);
    }
    if (keyType > 0)
        m_db.setIntField(key, "kt", keyType);
    addPending(key, count);
}

void TXmlPass::importLock(const TOlvarXmlNode& element)
{
    const std::string keyRef = childText(&element, m_names.lockKey);
    const std::string cylinderRef = childText(&element, m_names.lockCylinder);
    if (keyRef.empty() || cylinderRef.empty())
        return;
    std::vector<std::int32_t> cylinders;
    if (m_names.cylindersThroughKey) {
        if (const std::int32_t through = findKey(cylinderRef)) {
            TItemList linked;
            m_db.getLinks(through, kKindCylinder, linked);
            cylinders = xmlIdsOf(linked);
        }
    } else {
        cylinders = filled(m_cylinders, kKindCylinder).find(lockingKey(cylinderRef));
    }
    if (cylinders.empty() || m_check)
        return;
    const std::int32_t key = findOrMakeKey(keyRef);
    if (key == 0)
        return;
    for (std::int32_t cylinder : cylinders)
        m_db.link(key, cylinder, kKindKey, kKindCylinder);
}

TImportRecordIndex& TXmlPass::filled(TImportRecordIndex& index, std::uint8_t kind)
{
    if (!index.filled()) {
        TItemList ids;
        (void)m_db.listIdsOfClass(kind, ids);
        index.fill(xmlIdsOf(ids));
    }
    return index;
}

void TXmlPass::enter(TImportRecordIndex& index, std::int32_t id)
{
    if (index.filled())
        index.put(id);
}

std::int32_t TXmlPass::findCylinder(const std::string& name, const std::string& length)
{
    return filled(m_cylinders, kKindCylinder).first(xmlCylinderKey(name, utf8ToUtf16(length)), {});
}

std::int32_t TXmlPass::findKey(const std::string& name)
{
    return filled(m_keys, kKindKey).first(upperCaseQuick(name), {});
}

std::int32_t TXmlPass::findOrMakeKey(const std::string& name)
{
    if (const std::int32_t key = findKey(name))
        return key;
    const std::int32_t key = m_db.newNamedRecord(kKindKey, name, "");
    if (key <= 0)
        return 0;
    m_db.setKeySystem(key, m_keySystem);
    enter(m_keys, key);
    return key;
}

std::int32_t TXmlPass::findDoor(const std::string& name)
{
    std::int32_t lastWithoutBuilding = 0;
    for (std::int32_t id : filled(m_doors, kKindDoor).find(upperCaseQuick(name))) {
        const std::int32_t building = m_db.firstLink(id, kKindBuilding);
        if (building == m_building)
            return id;
        if (building == 0)
            lastWithoutBuilding = id;
    }
    return m_building ? lastWithoutBuilding : 0;
}

} // namespace

std::string XmlText(int n)
{
    std::string text = xmlTexts().text(n);
    replaceLngLineBreaks(text, "\r");
    return text;
}

int DetectXmlDialect(const TOlvarXmlNode* root)
{
    if (!root)
        return kXmlDialectUnknown;
    const std::string name = root->nodeName();
    if (name == "portier")
        return kXmlDialectPortierLower;
    if (name == "Portier")
        return kXmlDialectPortier;
    if (name == "ExportByKeyPlanner")
        return kXmlDialectKeyPlanner;
    return kXmlDialectUnknown;
}

bool SetNodeNames(TNodeNamesRec& names, int dialect)
{
    names = {};
    switch (dialect) {
    case kXmlDialectKeyPlanner:
        names.root = "ExportByKeyPlanner";
        names.cylinders = "Cylinders";
        names.cylinder = "Cylinder";
        names.position = "PositionNumber";
        names.cylinderName = "ShortDescription";
        names.cylinderCount = "Pieces";
        names.door = "DoorDescription";
        names.room = "RoomDescription";
        names.keys = "Keys";
        names.key = "Key";
        names.keyName = "ShortDescription";
        names.keyCount = "Pieces";
        names.locks = "Locks";
        names.lock = "Lock";
        names.lockKey = "KeyPositionNumber";
        names.lockCylinder = "CylinderPositionNumber";
        names.keyType = 1;
        names.singleKeyType = 0;
        names.cylindersThroughKey = false;
        return true;
    case kXmlDialectPortierLower:
    case kXmlDialectPortier: {
        const bool lower = dialect == kXmlDialectPortierLower;
        names.root = lower ? "portier" : "Portier";
        names.cylinders = "Zylinder";
        names.cylinder = "Schliessung";
        names.position = "Sortierung";
        names.cylinderName = lower ? "SchluesselNummer" : "Schluesselnummer";
        names.cylinderCount = "Zylinderanzahl";
        names.cylinderType = lower ? "ArtikelNummer" : "Artikelnummer";
        names.outerLength = "aAussen";
        names.innerLength = "bInnen";
        names.cylinderKey = names.cylinderName;
        names.door = lower ? "TuerNr" : "Tuernr";
        names.room = "Raumbezeichnung";
        names.keys = "Schluessel";
        names.key = "Gruppenschluessel";
        names.singleKey = "Einzelschluessel";
        names.keyName = names.cylinderName;
        names.keyCount = "Anzahl";
        names.locks = "Funktion";
        names.lock = "Funktion";
        names.lockKey = lower ? "SchluesselNummer_Aus" : "Schluesselnummer_Aus";
        names.lockCylinder = lower ? "SchluesselNummer_In" : "Schluesselnummer_In";
        // The key element holds the group keys and the single-key element the single keys, as the key-type table
        // numbers them: 2 the group key, 1 the single key.
        names.keyType = 2;
        names.singleKeyType = 1;
        names.cylindersThroughKey = true;
        return true;
    }
    default:
        return false;
    }
}

bool ReadXmlPlan(const std::string& fileName, TOlvarXmlFile& document, std::string* reason)
{
    std::string why;
    const bool read = [&] {
        std::string bytes;
        if (const Status loaded = loadFileToString(bytes, fileName); loaded != Status::Ok) {
            why = xmlTextWith(15, {fileName});
            return false;
        }
        const std::u16string text = decodeTextByCharset(bytes);
        const std::size_t declaration = text.find(u"<?xml");
        if (declaration == std::u16string::npos || declaration >= kDeclarationWindow) {
            why = xmlTextWith(16, {fileName});
            return false;
        }
        TXmlFault fault = characterFault(bytes, text);
        if (!fault.text)
            fault = planFault(text);
        if (fault.text) {
            const std::string detail = xmlTextWith(
                fault.text, {fault.text == kXmlTooDeep ? std::to_string(kXmlMaxDepth - 1) : utf16ToUtf8(fault.name)});
            why = xmlTextWith(17, {fileName, std::to_string(xmlLineOfOffset(text, fault.at)), detail});
            return false;
        }
        document.parseText(text);
        if (document.parseError || document.topElement() == nullptr) {
            why = xmlTextWith(26, {fileName});
            return false;
        }
        return true;
    }();
    if (reason)
        *reason = why;
    return read;
}

bool ImportXmlPlanFile(const std::string& fileName)
{
    std::unique_ptr<IWaitPanel> panel = openWaitPanel(XmlText(5), CoreText(148));
    ProcessMessagesCounted();
    TOlvarXmlFile document;
    if (std::string reason; !ReadXmlPlan(fileName, document, &reason)) {
        panel.reset();
        logStatus(2, Status::DataError, "ImportXmlUnit.ImportXmlPlanFile()", reason, fileName);
        LogFileRefused(fileName, reason);
        showError(joinedMessages(XmlText(7), reason));
        return false;
    }
    const TOlvarXmlNode* root = document.topElement();
    TNodeNamesRec names;
    if (!SetNodeNames(names, DetectXmlDialect(root))) {
        panel.reset();
        LogFileRefused(fileName, XmlText(2));
        showError(XmlText(2));
        return false;
    }
    if (!MainDB || !OpenDataFile()) {
        panel.reset();
        ShowCannotCreateDatabaseMsg(gPgmSet.dataPath);
        return false;
    }
    // A plan without a cylinder, key or locking function holds nothing to import: refused before either pass, so
    // that neither the locking system nor the building it names is made, and not told as processed.
    const bool holdsSets = !elementsOf(root, names.cylinders, names.cylinder).empty() ||
                           !elementsOf(root, names.keys, names.key).empty() ||
                           !elementsOf(root, names.keys, names.singleKey).empty() ||
                           !elementsOf(root, names.locks, names.lock).empty();
    if (!holdsSets) {
        panel.reset();
        const std::string reason = xmlTextWith(28, {fileName});
        logStatus(2, Status::DataError, "ImportXmlUnit.ImportXmlPlanFile()", reason, fileName);
        LogFileRefused(fileName, reason);
        showError(joinedMessages(reason, XmlText(10)));
        return false;
    }
    bool checked = false;
    bool checkNotSaved = false;
    bool imported = false;
    bool notSaved = false;
    bool notStarted = false;
    bool cancelled = false;
    std::optional<bool> makeBuilding;
    {
        // The check pass saves too (the locking system the plan names): a log that takes no line of either pass is
        // told about once, for the whole import.
        const TActionSaves toldOnce(*MainDB, TSaveAction::Import, false);
        // The check panel's Cancel and the window's close button stop the check pass at its next element.
        const TLoopRun loop;
        // A pass's refusals and notices show once its wait panel is gone, not over it.
        std::optional<TBoxesAfterAccess> afterPanel;
        afterPanel.emplace();
        {
            TXmlPass check(root, names, true, *panel, makeBuilding);
            checked = check.run();
            checkNotSaved = check.notSaved();
        }
        panel.reset();
        afterPanel.reset();
        if (checked) {
            // Cancel here drops the whole pass: nothing of the plan is saved.
            panel = openWaitPanel(XmlText(8), CoreText(148));
            afterPanel.emplace();
            TXmlPass pass(root, names, false, *panel, makeBuilding);
            imported = pass.run();
            notSaved = pass.notSaved();
            notStarted = pass.notStarted();
            cancelled = pass.cancelled();
            panel.reset();
            afterPanel.reset();
        }
    }
    if (!checked) {
        if (!checkNotSaved)
            showError(XmlText(10));
    } else if (cancelled) {
        ShowImportCancelledInfo();
    } else if (notSaved || notStarted) {
        // Nothing of the import is in the file, and that was said: neither processed nor imported.
        if (!notSaved)
            showError(XmlText(10));
    } else {
        if (!imported)
            showError(XmlText(9));
        MainDB->rebuildListTexts();
        ShowImportDoneInfo();
    }
    FreeImportJournalLines();
    return checked && !notSaved && !notStarted && !cancelled;
}

bool ImportXmlFile()
{
    std::string fileName;
    if (!choosePlanFile({"Importieren", "XML  (*.xml)|*.xml|all files|*.*", ".xml", {}}, fileName))
        return false;
    return ImportXmlPlanFile(fileName);
}
