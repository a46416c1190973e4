#include "admin/ChangeLogUnit.h"

#include "admin/AdminVisibility.h"
#include "admin/ChangeLogPrint.h"
#include "foundation/CommaText.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/WaitPanelUnit.h"
#include "foundation/StringCuts.h"
#include "tables/FieldCatalogue.h"
#include "tables/TableUnit.h"
#include "store/ChangeEntries.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"
#include "store/StoredValue.h"
#include "store/TimeBackUnit.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace changelog
{

namespace
{

using namespace std::chrono;

// The date-time value of 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;
constexpr int kReloadSeconds = 10;
// The link kind a double lock lists its member keys in.
constexpr int kDoubleLockMembers = 16;

bool isDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TLngUnitTexts& changeLogTexts()
{
    static TLngUnitTexts table("ChangeLogUnit", {
                                                    {0, "ChangeLogUnit"},
                                                    {kTextType, "Typ"},
                                                    {kTextNoResults, "Keine entsprechenden Informationen gefunden"},
                                                    {kTextDateTime, "Datum und Zeit"},
                                                    {kTextName, "Bezeichnung"},
                                                    {kTextFieldOrAction, "Feld oder Aktion"},
                                                    {kTextContent, "Inhalt"},
                                                    {kTextMonth, "Monat"},
                                                    {kTextDeleted, "Datensatz gel\xC3\xB6scht"},
                                                    {kTextHandover, "Ausgabe/R\xC3\xBC"
                                                                    "cknahme"},
                                                    {kTextLink, "Verkn\xC3\xBCpfung"},
                                                    {kTextEmpty, "(leer)"},
                                                    {kTextBefore, "bisher"},
                                                    {kTextDamaged, "Die Protokolldateien des Monats %1 "
                                                                   "k\xC3\xB6nnen nicht gelesen werden."},
                                                    {kTextCreatedOn, "Angelegt am (UTC)"},
                                                    {kTextCreatedBy, "Angelegt von"},
                                                    {kTextRemoved, "(entfernt)"},
                                                    {kTextPlanSystemName, "Name der Schlie\xC3\x9F"
                                                                          "anlage im Plan"},
                                                    {kTextPlanCylinderName1, "Zylindername Teil 1"},
                                                    {kTextPlanCylinderName2, "Zylindername Teil 2"},
                                                    {kTextPlanPosition, "Positionsnummer"},
                                                    {kTextPlanCylinderCode, "Schlie\xC3\x9F"
                                                                            "code des Zylinders"},
                                                    {kTextPlanKeyNumber, "Schl\xC3\xBCsselnummer"},
                                                    {kTextPlanKeyName, "Schl\xC3\xBCsselname"},
                                                    {kTextPlanKeyCode, "Schlie\xC3\x9F"
                                                                       "code des Schl\xC3\xBCssels"},
                                                    {kTextPlanGroupCode, "Gruppencode"},
                                                    {kTextPlanGroupName, "Gruppenname"},
                                                    {kTextKindHandover, "Schl\xC3\xBCssel\xC3\xBC"
                                                                        "bergabe"},
                                                    {kTextKindCategory, "Kategorie"},
                                                    {kTextKindFloor, "Stockwerk"},
                                                    {kTextKindLinkedFile, "Verkn\xC3\xBCpfte Datei"},
                                                    {kTextKindKeyPiece, "Schl\xC3\xBCssel-Exemplar"},
                                                    {kTextKindDoubleLock, "Doppelverschluss"},
                                                    {kTextKindPrintTemplate, "Druckvorlage"},
                                                    {kTextMarkings, "Kennungen"},
                                                    {kTextMarking, "Kennung"},
                                                    {kTextPieceKeyKind, "Art des Schl\xC3\xBCssels"},
                                                    {kTextHook, "Haken"},
                                                    {kTextRights, "Rechte"},
                                                    {kTextMinimumStock, "Mindest-Bestand speichern und warnen"},
                                                    {kTextClientName, "Name des Mandanten bzw. des Standorts"},
                                                    {kTextClientBranch, "Filiale Nr."},
                                                    {kTextImportedCount, "Anzahl aus dem Import"},
                                                    {kTextFromImport, "aus dem Import"},
                                                    {kTextNoLinksWith, "keine Verkn\xC3\xBCpfung mit"},
                                                    {kTextDocumentKind, "Art der Dokumente"},
                                                    {kTextTransferKind, "Art der \xC3\x9C"
                                                                        "bergabe"},
                                                    {kTextHtmlTemplate, "Vorlage als HTML-Quelltext"},
                                                    {kTextUseWord, "Word-Dokument als Vorlage verwenden"},
                                                    {kTextWordFile, "Word-Datei"},
                                                    {kTextMarginLeft, "Seitenrand links (mm)"},
                                                    {kTextMarginRight, "Seitenrand rechts (mm)"},
                                                    {kTextMarginTop, "Seitenrand oben (mm)"},
                                                    {kTextMarginBottom, "Seitenrand unten (mm)"},
                                                    {kTextLinkDate, "Datum"},
                                                    {kTextFolder, "Ordner"},
                                                    {kTextFileName, "Datei"},
                                                    {kTextFileDate, "Dateidatum"},
                                                    {kTextFileSize, "Dateigr\xC3\xB6\xC3\x9F"
                                                                    "e (Bytes)"},
                                                    {kTextOriginalPath, "urspr\xC3\xBCnglicher Pfad"},
                                                    {kTextFloor, "Stockwerk"},
                                                    {kTextPictureFile, "Bilddatei"},
                                                    {kTextZoom, "Zoom (%)"},
                                                    {kTextGray, "Graustufen"},
                                                    {kTextSymbolColour, "Farbe der T\xC3\xBCrsymbole"},
                                                    {kTextChosenSymbolColour, "Farbe des gew\xC3\xA4hlten "
                                                                              "T\xC3\xBCrsymbols"},
                                                    {kTextSymbolKind, "Symbolart"},
                                                    {kTextSymbolPlace, "Position (x;y)"},
                                                    {kTextSymbolSize, "Gr\xC3\xB6\xC3\x9F"
                                                                      "e"},
                                                    {kTextSymbolTurn, "Drehung"},
                                                    {kTextKindDoorSymbol, "T\xC3\xBCrsymbol"},
                                                    {kTextSymbolHint, "Hinweistext"},
                                                    {kTextCabinetCount, "Anzahl im Schrank"},
                                                    {kTextCabinetTotal, "Gesamt"},
                                                    {kTextDoor, "T\xC3\xBCr"},
                                                });
    return table;
}

sys_days dayOf(TDateTime t)
{
    return sys_days{days{static_cast<int>(std::floor(t - kUnixEpochDays))}};
}

system_clock::time_point timePointOf(TDateTime t)
{
    return system_clock::time_point{
        duration_cast<system_clock::duration>(duration<double, std::ratio<86400>>(t - kUnixEpochDays))};
}

// "yyyy-mm-dd  hh:nn" in local time.
std::string localTimeText(TDateTime utc)
{
    const std::optional<int> bias = dateClock().utcBiasMinutes(timePointOf(utc));
    const TDateTime local = bias ? utc - *bias / 1440.0 : utc;
    const year_month_day ymd{dayOf(local)};
    const auto minutes = static_cast<int>(std::floor((local - std::floor(local)) * 1440.0 + 1e-6));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u  %02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), minutes / 60, minutes % 60);
    return text;
}

// What the replay stores as the value of a removed field.
constexpr std::string_view kRemovedValue = "(entfernt)";

std::string decodedValue(const std::string& code, const std::string& value)
{
    if (value == kRemovedValue || isPlainFieldKey(code))
        return value;
    return decodeStoredValue(value);
}

constexpr int kLogWaitText = 45; // core text "Bitte warten"
// The wait panel's progress in thousandths of the log: a month's log may hold more bytes than an int counts.
constexpr int kProgressSteps = 1000;

// The fields a locking plan's import keeps under the plan's own field numbers ("k" and the number), by the plan's
// names for them; the catalogue lists none of these.
int planFieldText(std::string_view code)
{
    static constexpr std::pair<std::string_view, int> kPlanFields[] = {
        {"k103", kTextPlanSystemName}, {"k201", kTextPlanCylinderName1}, {"k202", kTextPlanCylinderName2},
        {"k205", kTextPlanPosition},   {"k217", kTextPlanCylinderCode},  {"k301", kTextPlanKeyNumber},
        {"k304", kTextPlanKeyName},    {"k317", kTextPlanKeyCode},       {"k701", kTextPlanGroupCode},
        {"k702", kTextPlanGroupName},
    };
    for (const auto& [planCode, text] : kPlanFields)
        if (planCode == code)
            return text;
    return 0;
}

// The change log's own word for a kind the program has none for; 0 for the others.
int ownKindText(int kind)
{
    if (kind >= kKindFirstLinkedFile && kind <= kKindLastLinkedFile)
        return kTextKindLinkedFile;
    switch (kind) {
    case kKindHandover:
        return kTextKindHandover;
    case kKindCategory:
        return kTextKindCategory;
    case kKindFloor:
        return kTextKindFloor;
    case kKindKeyPiece:
        return kTextKindKeyPiece;
    case kKindDoubleLock:
        return kTextKindDoubleLock;
    case kKindPrintTemplate:
        return kTextKindPrintTemplate;
    case kKindDoorSymbol:
        return kTextKindDoorSymbol;
    default:
        return 0;
    }
}

// How a field the catalogue does not list shows: its label, whether its value is shown, or not at all.
enum class TOwnShown { Value, NoValue, Hidden };
struct TOwnField {
    std::uint8_t kind; // 0: any kind
    std::string_view code;
    int text; // the label; 0 with labelKind
    TOwnShown shown = TOwnShown::Value;
    std::uint8_t labelKind = 0; // labelled with the word of this kind
};

// The fields the program writes on its records besides the catalogue's, by the words the windows that edit them use.
// A record's name "n" is its "Bezeichnung" wherever the catalogue names it no other way.
constexpr TOwnField kOwnFields[] = {
    {kKindKey, "embs", kTextMarkings},
    {kKindKeyPiece, "emb", kTextMarking},
    {kKindKeyPiece, "prc", kTextPieceKeyKind},
    {kKindKeyPiece, "prt", 0, TOwnShown::Value, kKindKey},
    {kKindKeyPiece, "po", kTextHook},
    {kKindUser, "rg", kTextRights, TOwnShown::NoValue},
    {kKindSettings, "MinStkKeys", kTextMinimumStock},
    {kKindSettings, "MandantName", kTextClientName},
    {kKindSettings, "MandantBranch", kTextClientBranch},
    {kKindKey, "imptotal", kTextImportedCount},
    {kKindCylinder, "imptotal", kTextImportedCount},
    {kKindPerson, "fromImport", kTextFromImport},
    {0, "dnl", kTextNoLinksWith},
    {kKindPrintTemplate, "dskind", kTextDocumentKind},
    {kKindPrintTemplate, "transtype", kTextTransferKind},
    {kKindPrintTemplate, "html", kTextHtmlTemplate, TOwnShown::NoValue},
    {kKindPrintTemplate, "useWord", kTextUseWord},
    {kKindPrintTemplate, "WordFN", kTextWordFile},
    {kKindPrintTemplate, "MarginLeft", kTextMarginLeft},
    {kKindPrintTemplate, "MarginRight", kTextMarginRight},
    {kKindPrintTemplate, "MarginTop", kTextMarginTop},
    {kKindPrintTemplate, "MarginBottom", kTextMarginBottom},
    {kKindFirstLinkedFile, "d", kTextLinkDate},
    {kKindFirstLinkedFile + 1, "holg", 0, TOwnShown::Hidden}, // the GUID of the holding a document belongs to
    {kKindFirstLinkedFile + 2, "path", kTextFolder},
    {kKindFirstLinkedFile + 3, "fnp", kTextFileName},
    {kKindFirstLinkedFile + 3, "fdt", kTextFileDate},
    {kKindFirstLinkedFile + 3, "fsz", kTextFileSize},
    {kKindFirstLinkedFile + 3, "origFn", kTextOriginalPath},
    {kKindFloorplan, "flr", kTextFloor},
    {kKindFloorplan, "jpg", kTextPictureFile},
    {kKindFloorplan, "zoom", kTextZoom},
    {kKindFloorplan, "gray", kTextGray},
    {kKindFloorplan, "color1", kTextSymbolColour},
    {kKindFloorplan, "color2", kTextChosenSymbolColour},
    {kKindDoorSymbol, "typ", kTextSymbolKind},
    {kKindDoorSymbol, "xy", kTextSymbolPlace},
    {kKindDoorSymbol, "dim", kTextSymbolSize},
    {kKindDoorSymbol, "rot", kTextSymbolTurn},
    {kKindDoorSymbol, "r", kTextSymbolHint},
    // The fixed inner names "Component" and "Floorplan", which no window shows.
    {kKindDoorSymbol, "n", 0, TOwnShown::Hidden},
    {kKindFloorplan, "n", 0, TOwnShown::Hidden},
    {0, "lmi", 0, TOwnShown::Hidden}, // the record's counterpart in the locksmith database
    {0, "n", kTextName},
};

const TOwnField* ownField(std::uint8_t kind, std::string_view code)
{
    for (const TOwnField& field : kOwnFields)
        if ((field.kind == 0 || field.kind == kind) && field.code == code)
            return &field;
    return nullptr;
}

} // namespace

std::string ChangeLogText(int n)
{
    return changeLogTexts().text(n);
}

std::string ChangeLogKindWord(TKindWords& kindWords, int kind)
{
    TLngStrRec word = kindWords.word(kind, false);
    // Only the bare "Class<kind>" comes without a language. A door symbol's record is named "Component" inside, a word
    // no user meets: the change log names it as the floor plan shows it, unless the client named the kind itself.
    if (word.Lng == lngNone || (kind == kKindDoorSymbol && word.Lng != lngFinal))
        if (const int own = ownKindText(kind))
            return ChangeLogText(own);
    return word.Text;
}

void YearAndMonth(TDateTime moment, int& y, int& m)
{
    const year_month_day ymd{dayOf(moment)};
    y = static_cast<int>(ymd.year());
    m = static_cast<int>(static_cast<unsigned>(ymd.month()));
}

TDateTime LastMomentOfMonth(int y, int m)
{
    const year_month_day_last last{year{y} / month{static_cast<unsigned>(m)} / std::chrono::last};
    const double day = static_cast<double>(sys_days{last}.time_since_epoch().count()) + kUnixEpochDays;
    return day + (86400.0 - 0.001) / 86400.0;
}

TDateTime MonthStep(TDateTime moment, int delta)
{
    int y = 0;
    int m = 0;
    YearAndMonth(moment, y, m);
    m += delta;
    if (m > 12) {
        m = 1;
        ++y;
    } else if (m < 1) {
        m = 12;
        --y;
    }
    return LastMomentOfMonth(y, m);
}

std::string MonthLabel(TDateTime moment)
{
    int y = 0;
    int m = 0;
    YearAndMonth(moment, y, m);
    return ChangeLogText(kTextMonth) + " " + std::to_string(m) + "/" + std::to_string(y);
}

TFieldLabel FieldLabel(std::uint8_t kind, const std::string& code)
{
    TKindWords words;
    return FieldLabel(kind, code, words);
}

TFieldLabel FieldLabel(std::uint8_t kind, const std::string& code, TKindWords& kindWords)
{
    if (code == "v")
        return {ChangeLogText(kTextDeleted), false, false};
    // "FormSeqNo": the settings record's document counter, no field a user edits.
    if (code == "ini" || code == "pw" || code == "pw2" || code == "GUID" || code == "FormSeqNo")
        return {{}, true, false};
    if (code == "own")
        return {ChangeLogText(kTextHandover), false, false};
    // The client's settings record is made by the program when it first keeps something there (the first receipt
    // number of a handover): its creation stamp names a user who made nothing, and an entry holding no more shows no
    // row. What a user sets there later still shows.
    if (kind == kKindSettings && (code == "cd" || code == "cu"))
        return {{}, true, false};
    if (code == "cd")
        return {ChangeLogText(kTextCreatedOn), false, true};
    if (code == "cu")
        return {ChangeLogText(kTextCreatedBy), false, true};
    if (const TField* field = FieldCatalogue.FindByDbField(kind, code))
        return {TranslateFromGerman(field->FieldName).Text, false, true};
    if (const int text = planFieldText(code))
        return {ChangeLogText(text), false, true};
    if (const TOwnField* own = ownField(kind, code)) {
        if (own->shown == TOwnShown::Hidden)
            return {{}, true, false};
        return {own->labelKind != 0 ? ChangeLogKindWord(kindWords, own->labelKind) : ChangeLogText(own->text), false,
                own->shown == TOwnShown::Value};
    }
    if (code.size() >= 2 && code[0] == 'l' && isDigits(std::string_view(code).substr(1))) {
        int linked = std::atoi(code.c_str() + 1);
        // A double lock keeps its member keys in links of kind 16.
        if (kind == kKindDoubleLock && linked == kDoubleLockMembers)
            linked = kKindKey;
        return {ChangeLogText(kTextLink) + " " + ChangeLogKindWord(kindWords, linked), false, false};
    }
    // The attributes of a link ("o" and the partner's id): named by the partner, as the cabinet rows of a key show it.
    if (code.size() >= 2 && code[0] == 'o' && isDigits(std::string_view(code).substr(1))) {
        const std::int32_t partner = std::atoi(code.c_str() + 1);
        std::string label = ChangeLogText(kTextLink);
        if (const std::uint8_t partnerKind = MainDB && MainDB->isOpen() ? MainDB->kindOfId(partner) : 0) {
            label = ChangeLogKindWord(kindWords, partnerKind);
            if (const std::string name = trimStr(MainDB->getDisplayName(partner)); !name.empty())
                label += " " + name;
        }
        return {label, false, true};
    }
    return {code, false, true};
}

namespace
{

// A link's attributes in the words of a key's cabinet rows: "Anzahl im Schrank: 2, Gesamt: 4, Haken: 12".
std::string LinkAttributesText(const std::string& value)
{
    std::string text;
    for (const std::string& item : splitCommaText(value)) {
        const std::size_t eq = item.find('=');
        const std::string name = eq == std::string::npos ? item : item.substr(0, eq);
        const std::string shown = eq == std::string::npos ? std::string() : trimStr(item.substr(eq + 1));
        if (shown.empty())
            continue;
        const int word = name == "ct"   ? kTextCabinetCount
                         : name == "tl" ? kTextCabinetTotal
                         : name == "po" ? kTextHook
                                        : 0;
        text += (text.empty() ? "" : ", ") + (word ? ChangeLogText(word) + ": " + shown : item);
    }
    return text;
}

// A door symbol's kind and turn as the floor plan shows them.
std::string DoorSymbolValueText(const std::string& code, const std::string& value)
{
    if (code == "typ")
        return trimStr(value) == "3" ? ChangeLogText(kTextDoor) : value;
    if (code == "rot") {
        // Eight steps of 22.5 degrees, shown as the floor plan's editor turns them.
        static constexpr int kDegrees[] = {0, 22, 45, 67, 90, 112, 135, 157};
        const std::string step = trimStr(value);
        if (step.size() == 1 && step[0] >= '0' && step[0] <= '7')
            return std::to_string(kDegrees[step[0] - '0']) + "\xC2\xB0";
    }
    return value;
}

// The "Bezeichnung" column: the record's name, or for the records that have none a user knows them by.
std::string Designation(std::int32_t record)
{
    if (!MainDB || !MainDB->isOpen() || record <= 0)
        return {};
    TMiniDB& db = *MainDB;
    switch (db.kindOfId(record)) {
    case kKindKeyPiece: {
        // A marked copy has no name of its own: its key and its marking.
        std::string text = trimStr(db.getDisplayName(std::atoi(db.getField(record, "prt").c_str())));
        if (const std::string marking = trimStr(db.getField(record, "emb")); !marking.empty())
            text += (text.empty() ? "" : " ") + ("(" + marking + ")");
        return text;
    }
    case kKindDoubleLock: {
        // The pair's keys, then its description where it has one.
        TItemList members;
        db.getLinks(record, kDoubleLockMembers, members);
        std::string text;
        for (TItemValue member : members)
            if (const std::string name = trimStr(db.getDisplayName(static_cast<std::int32_t>(member))); !name.empty())
                text += (text.empty() ? "" : " / ") + name;
        if (const std::string remark = trimStr(db.getField(record, "n")); !remark.empty())
            text += text.empty() ? remark : " (" + remark + ")";
        return text;
    }
    case kKindDoorSymbol:
        // The door it stands for; its own name is always "Component".
        return trimStr(db.getDisplayName(db.firstLink(record, kKindDoor)));
    default:
        return db.getDisplayName(record);
    }
}

} // namespace

namespace
{

// The remark is kept as the comma text of its lines.
std::vector<std::string> remarkLines(const std::string& value)
{
    std::vector<std::string> lines = splitCommaText(value);
    for (std::string& line : lines)
        line = trimStr(std::move(line));
    return lines;
}

// The key page keeps "no key type" as 0.
bool isEmptyKeyType(const std::string& code, const std::string& value)
{
    return code == "kt" && trimStr(value) == "0";
}

// A key's markings are kept as entries of number, vertical tab, text and tab: shown as "17 A, 18".
std::string markingsText(std::string_view value)
{
    std::string text;
    for (std::size_t start = 0; start < value.size();) {
        std::size_t end = value.find('\t', start);
        if (end == std::string_view::npos)
            end = value.size();
        std::string entry(value.substr(start, end - start));
        std::replace(entry.begin(), entry.end(), '\v', ' ');
        entry = trimStr(std::move(entry));
        if (!entry.empty())
            text += (text.empty() ? "" : ", ") + entry;
        start = end + 1;
    }
    return text;
}

} // namespace

std::string ValueText(const std::string& code, const std::string& value)
{
    if (value == kRemovedValue)
        return ChangeLogText(kTextRemoved);
    std::string text = value;
    if (code == "embs") {
        text = markingsText(value);
    } else if (code == "r") {
        text.clear();
        for (const std::string& line : remarkLines(value))
            if (!line.empty())
                text += (text.empty() ? "" : " ") + line;
    } else if (isEmptyKeyType(code, value)) {
        text.clear();
    }
    return text.empty() ? ChangeLogText(kTextEmpty) : text;
}

// A print breaks a cell's lines at CR LF.
std::string PrintValueText(const std::string& code, const std::string& value)
{
    if (code != "r" || value == kRemovedValue)
        return ValueText(code, value);
    std::vector<std::string> lines = remarkLines(value);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? "\r\n" : "") + lines[i];
    return text.empty() ? ChangeLogText(kTextEmpty) : text;
}

TChangeLogModel::TChangeLogModel() : monthDate(nowUtc()), secondsOfDay([] { return secondsOfDayNow(); }) {}

TChangeLogModel::~TChangeLogModel()
{
    letGoOfShownMonth();
    ClearChangeEntries(entries);
}

void TChangeLogModel::clearEntries()
{
    letGoOfShownMonth();
    ClearChangeEntries(entries);
    // A month's list may hold hundreds of thousands of lines: their room goes back with them.
    entries.trimCapacity(0);
}

TLoadResult TChangeLogModel::loadMonth(const std::string& timeTravelFolder)
{
    clearEntries();
    if (timeTravelFolder.empty())
        return TLoadResult::NoSnapshot;
    const std::unique_ptr<TTimebackLog> log = makeTimebackLog(timeTravelFolder);
    std::string snapshot;
    if (TimebackSnapshotFor(log.get(), monthDate, snapshot) != 0 || snapshot.empty())
        return TLoadResult::NoSnapshot;
    TMiniDB past;
    past.setSaveAtOnce(false);
    if (!past.openPastFile(snapshot, "Clavora") || past.loadState() != TMiniDB::kLoadOk) {
        past.setPastState();
        return TLoadResult::Damaged;
    }
    past.attachChangeLog(nullptr);
    past.setPastState();
    past.setSaveAtOnce(false);
    past.setIdNotLogged(TMiniDB::kLogNone);
    std::string logFile =
        snapshot.substr(0, snapshot.size() - std::filesystem::path(snapshot).extension().string().size()) + ".tbl";
    std::error_code ec;
    if (!std::filesystem::exists(logFile, ec))
        return TLoadResult::Loaded;
    std::unique_ptr<IWaitPanel> wait;
    TReplayProgress progress;
    const auto logSize = std::filesystem::is_regular_file(logFile, ec) ? std::filesystem::file_size(logFile, ec) : 0;
    if (!ec && static_cast<std::int64_t>(logSize) >= waitPanelBytes) {
        wait = openWaitPanel(CoreText(kLogWaitText));
        wait->setProgressMax(kProgressSteps);
        progress = [&wait](std::int64_t read, std::int64_t all) {
            wait->setProgressPos(all > 0 ? static_cast<int>(std::min(read, all) * kProgressSteps / all) : 0);
            // The panel paints; the window stays as it is until the month is shown.
            ProcessMessagesWithoutInputCounted();
        };
    }
    // The window is kept for the run: a month chosen as the current one is replayed up to now at every load, or
    // the changes made since the window was made would stay out of it.
    int year = 0;
    int month = 0;
    YearAndMonth(monthDate, year, month);
    const TDateTime upTo = std::max(monthDate, std::min(nowUtc(), LastMomentOfMonth(year, month)));
    if (!std::filesystem::is_regular_file(logFile, ec) ||
        !replayTimebackLog(past, logFile, upTo, true, nullptr, &entries, progress)) {
        clearEntries();
        return TLoadResult::Damaged;
    }
    return TLoadResult::Loaded;
}

namespace
{

// An entry's "code=value" items as the window reads them; a code given twice counts with its first value.
class TEntryItems
{
public:
    explicit TEntryItems(std::string_view text) : m_items(splitCommaText(text))
    {
        for (const std::string& item : m_items)
            if (const std::size_t eq = item.find('='); eq != std::string::npos)
                m_values.emplace_back(std::string_view(item).substr(0, eq), std::string_view(item).substr(eq + 1));
        std::stable_sort(m_values.begin(), m_values.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    const std::vector<std::string>& items() const { return m_items; }
    // The first value of the code; null when the entry has no item of that code.
    const std::string_view* valueOf(std::string_view code) const
    {
        const auto it = std::lower_bound(m_values.begin(), m_values.end(), code,
                                         [](const auto& item, std::string_view c) { return item.first < c; });
        return it != m_values.end() && it->first == code ? &it->second : nullptr;
    }

private:
    std::vector<std::string> m_items;
    std::vector<std::pair<std::string_view, std::string_view>> m_values;
};

} // namespace

// The month as the grid shows it: which entry each data row shows, and what a fill reads once for all its rows (the
// client's kind words, the labels of the field codes, the users' names). The grid lays a row's cells out from here
// when they are read, so that a month costs its entries and not their cells.
struct TChangeLogModel::TShownMonth {
    struct TRow {
        std::int32_t entry = 0;
        bool previousValues = false; // the second row of an entry in two-line mode
        bool coloured = false;
    };

    // Null once the entries are let go: their rows then read empty.
    const TStringList* entries = nullptr;
    std::vector<TRow> rows; // from grid row 1 on
    TKindWords words;
    std::map<std::pair<std::uint8_t, std::string>, TFieldLabel> labels;
    std::unordered_map<std::int32_t, std::string> userNames;

    const TFieldLabel& label(std::uint8_t kind, std::string_view code)
    {
        auto [known, first] = labels.try_emplace({kind, std::string(code)});
        if (first)
            known->second = FieldLabel(kind, known->first.second, words);
        return known->second;
    }

    // Each field of the entry the window shows, in the entry's order: its code, the value shown (a field known only
    // by its previous value shows none) and its label.
    template <class Visit> void forEachShownField(const TEntryItems& entry, std::uint8_t kind, Visit visit)
    {
        for (const std::string& item : entry.items()) {
            const std::size_t eq = item.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == item.size())
                continue;
            std::string_view code = std::string_view(item).substr(0, eq);
            std::string_view value = std::string_view(item).substr(eq + 1);
            // A record made without a logged-in user (an import, the generator) names no creator.
            if (code == "cu" && decodedValue("cu", std::string(value)) == "0")
                continue;
            if (code.size() > 4 && code.ends_with("_old")) {
                code.remove_suffix(4);
                if (entry.valueOf(code))
                    continue;
                value = {};
            }
            const TFieldLabel& shown = label(kind, code);
            if (!shown.hidden)
                visit(code, value, shown);
        }
    }

    // The user's name as a cell shows it, read once per fill.
    std::string userName(std::int32_t user)
    {
        if (!MainDB || user == 0)
            return {};
        const auto [name, first] = userNames.try_emplace(user);
        if (first)
            name->second = blankPlusTrimRight(MainDB->getName(user));
        return name->second;
    }

    // A value that names a record or item kinds by number shows their names: the key of a marked copy ("prt"), its
    // kind ("prc"), the kinds a record may not be linked with ("dnl").
    std::string namedValue(std::uint8_t kind, std::string_view code, std::string value)
    {
        if (value == kRemovedValue)
            return value;
        if (code.size() >= 2 && code[0] == 'o' && isDigits(code.substr(1)))
            return LinkAttributesText(value);
        if (kind == kKindDoorSymbol)
            return DoorSymbolValueText(std::string(code), value);
        if (code == "prt") {
            const std::string name = MainDB ? MainDB->getDisplayName(std::atoi(value.c_str())) : std::string();
            return name.empty() ? value : name;
        }
        if (code != "prc" && code != "dnl")
            return value;
        std::string kinds;
        for (std::size_t start = 0; start < value.size();) {
            std::size_t end = value.find(';', start);
            if (end == std::string::npos)
                end = value.size();
            const std::string number = trimStr(value.substr(start, end - start));
            if (!number.empty())
                kinds += (kinds.empty() ? "" : ", ") + ChangeLogKindWord(words, std::atoi(number.c_str()));
            start = end + 1;
        }
        return kinds;
    }

    // The print shows a remark as its lines where the grid's one-line cell joins them.
    void layOut(int row, std::vector<TGridCells::TStoredCell>& cells, bool forPrint = false)
    {
        const auto valueText = forPrint ? PrintValueText : ValueText;
        if (!entries || row < 1 || static_cast<std::size_t>(row) > rows.size())
            return;
        const TRow& shown = rows[static_cast<std::size_t>(row - 1)];
        const auto* entry = static_cast<const TChangeEntry*>(entries->objects(shown.entry));
        if (!entry)
            return;
        const auto put = [&cells](int col, std::string text, TGridObject object) {
            if (!text.empty() || object != 0)
                cells.push_back({col, std::move(text), object});
        };
        const auto record = static_cast<std::int32_t>(entry->recordId);
        const auto user = static_cast<std::int32_t>(entry->userId);
        const TGridObject colour = shown.coloured ? static_cast<TGridObject>(kRowColour) : 0;
        if (shown.previousValues) {
            put(0, {}, record);
            put(1, {}, colour);
            put(2, {}, user);
        } else {
            put(0, localTimeText(entry->time), record);
            put(1, userName(user), colour);
            put(2, blankPlusTrimRight(ChangeLogKindWord(words, entry->kind)), user);
            put(3, blankPlusTrimRight(Designation(record)), 0);
        }
        const TEntryItems items(entries->strings(shown.entry));
        const auto kind = static_cast<std::uint8_t>(entry->kind);
        int col = 4;
        forEachShownField(items, kind, [&](std::string_view code, std::string_view value, const TFieldLabel& field) {
            const std::string plain(code);
            if (!shown.previousValues) {
                put(col, blankPlusTrimRight(field.label), 0);
                if (plain == "cu")
                    put(col + 1,
                        userName(static_cast<std::int32_t>(std::atol(decodedValue(plain, std::string(value)).c_str()))),
                        0);
                else if (field.showValue)
                    put(col + 1,
                        blankPlusTrimRight(
                            valueText(plain, namedValue(kind, plain, decodedValue(plain, std::string(value))))),
                        0);
            } else if (field.showValue) {
                const std::string_view* old = items.valueOf(plain + "_old");
                put(col, blankPlusTrimRight(ChangeLogText(kTextBefore)), 0);
                put(col + 1,
                    blankPlusTrimRight(valueText(
                        plain, old ? namedValue(kind, plain, decodedValue(plain, std::string(*old))) : std::string())),
                    0);
            }
            col += 2;
        });
    }
};

int TChangeLogModel::fillGrid(TGridCells& cells, bool twoLines, std::int32_t keepRecord, const TWorkProgress& progress)
{
    (void)keepRecord;
    const int now = secondsOfDay ? secondsOfDay() : 0;
    if (std::abs(now - lastReload) > kReloadSeconds) {
        if (MainDB && MainDB->isOpen())
            (void)MainDB->reloadDB();
        lastReload = now;
        ++reloads;
    }
    letGoOfShownMonth();
    auto month = std::make_shared<TShownMonth>();
    month->entries = &entries;
    // What the logged-in user may see of a record, asked once per record.
    std::unordered_map<std::int32_t, bool> visible;
    int cols = 6;
    bool coloured = false;
    for (int i = 0; i < entries.count(); ++i) {
        if (progress)
            progress(i, entries.count());
        const auto* entry = static_cast<const TChangeEntry*>(entries.objects(i));
        if (!entry)
            continue;
        const auto record = static_cast<std::int32_t>(entry->recordId);
        const auto user = static_cast<std::int32_t>(entry->userId);
        if ((recordFilter != 0 && recordFilter != record) || (userFilter != 0 && userFilter != user))
            continue;
        if (MainDB && MainDB->lineOfId(record) >= 0) {
            const auto [seen, first] = visible.try_emplace(record, false);
            if (first)
                seen->second = ViewShowsItem(record);
            if (!seen->second)
                continue;
        }
        int fields = 0;
        bool values = false;
        month->forEachShownField(TEntryItems(entries.strings(i)), static_cast<std::uint8_t>(entry->kind),
                                 [&](std::string_view, std::string_view, const TFieldLabel& field) {
                                     ++fields;
                                     values = values || field.showValue;
                                 });
        if (fields == 0)
            continue;
        coloured = !coloured;
        cols = std::max(cols, 4 + 2 * fields);
        month->rows.push_back({i, false, coloured});
        if (twoLines && values)
            month->rows.push_back({i, true, coloured});
    }
    month->rows.shrink_to_fit();

    const TGridUpdate update(cells);
    cells.setRowCount(0);
    cells.setColCount(cols);
    // Without a row shown the grid keeps the room it was given for the entries.
    const int shown = static_cast<int>(month->rows.size());
    cells.setRowCount(shown > 0 ? shown + 1 : 2 * entries.count() + 2);
    cells.setFixedCols(0);
    cells.setFixedRows(1);
    cells.setCell(0, 0, blankPlusTrimRight(ChangeLogText(kTextDateTime)));
    cells.setCell(1, 0, blankPlusTrimRight(TextUser().Text));
    cells.setCell(2, 0, blankPlusTrimRight(ChangeLogText(kTextType)));
    cells.setCell(3, 0, blankPlusTrimRight(ChangeLogText(kTextName)));
    for (int col = 4; col < cells.colCount(); ++col)
        cells.setCell(col, 0, blankPlusTrimRight(ChangeLogText(col % 2 == 0 ? kTextFieldOrAction : kTextContent)));
    if (shown > 0) {
        m_shown = month;
        cells.setRowLayout(
            1, [month](int row, std::vector<TGridCells::TStoredCell>& rowCells) { month->layOut(row, rowCells); });
    }
    if (progress)
        progress(entries.count(), entries.count());
    return shown;
}

void TChangeLogModel::printTable(const TGridCells& cells, TTable& table) const
{
    if (!m_shown || !m_shown->entries) {
        PrintTableOfGrid(cells, table);
        return;
    }
    const std::shared_ptr<TShownMonth> month = m_shown;
    PrintTableOfRows(
        cells,
        [&month](const TPrintRowVisit& visit) {
            std::vector<TGridCells::TStoredCell> rowCells;
            for (int row = 1; row <= static_cast<int>(month->rows.size()); ++row) {
                rowCells.clear();
                month->layOut(row, rowCells, true);
                if (!visit(row, rowCells))
                    return;
            }
        },
        table);
}

int TChangeLogModel::rowOfRecord(std::int32_t record) const
{
    if (!m_shown || !m_shown->entries)
        return -1;
    for (std::size_t i = 0; i < m_shown->rows.size(); ++i) {
        const auto* entry = static_cast<const TChangeEntry*>(entries.objects(m_shown->rows[i].entry));
        if (entry && static_cast<std::int32_t>(entry->recordId) == record)
            return static_cast<int>(i) + 1;
    }
    return -1;
}

void TChangeLogModel::letGoOfShownMonth()
{
    if (m_shown)
        m_shown->entries = nullptr;
    m_shown.reset();
}

} // namespace changelog
