/*
 * Manages the pictures, linked files and door symbols of a building's floors and paints the
 * symbols onto a plan. A building and a floor text lead to a picture file, to a link field on the
 * building and to a floorplan record; symbol records are linked to that plan and may in turn be
 * linked to a door. Methods that change records take write access and reload the file first, so
 * that they work on its current contents. Painting runs from DrawDoorSymbols through ReadDoorCoord
 * to DrawDoorSymbol, which uses the program-wide colours and the cache of ready-made bars.
 */
#include "admin/FloorplanUnit.h"

#include "foundation/ItemListUnit.h"
#include "platform/CodePage.h"
#include "shell/DesktopServices.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/DataFileUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPolygon>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace
{

// Steps of 22.5 degrees with the fraction dropped: step 1 is 22, step 3 is 67. Eight steps cover
// half a turn, which is enough because the bar looks the same after 180 degrees.
constexpr std::array<int, 8> kRotationAngles = {0, 22, 45, 67, 90, 112, 135, 157};

// A whole decimal number with an optional sign; fallback for anything else or a value beyond 32 bits.
std::int32_t intOr(std::string_view text, std::int32_t fallback)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= text.size())
        return fallback;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return fallback;
        value = value * 10 + (text[i] - '0');
        // Testing after each digit keeps the 64-bit value from overflowing on long input.
        // 2147483648 must still pass here, since with a minus sign it is the smallest 32-bit
        // number; without one the range test below refuses it.
        if (value > 2147483648LL)
            return fallback;
    }
    value = negative ? -value : value;
    if (value > 2147483647LL || value < -2147483648LL)
        return fallback;
    return static_cast<std::int32_t>(value);
}

std::string hexBytes(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // A plain char may be signed, and a byte above 127 would then give a negative index into
        // the digits.
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

bool fileExists(const std::string& path)
{
    return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile();
}

// The open database, or null when there is none. The record methods here begin with this test and
// return their empty or false result on null.
TMiniDB* base()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

// The write access is held (else the user is told the file is blocked) and the file is read afresh under it.
bool heldAndReloaded(TMiniDB& db, const TWriteAccess& access)
{
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return false;
    }
    (void)db.reloadDB();
    return true;
}

} // namespace

// Turns a floor text into hex digits that can stand in a file name or a field code whatever
// characters the user typed. Blanks and control characters at both ends are dropped and case is
// ignored: " eg " becomes "EG" and then "4547".
std::string EncodeFloorText(const std::string& floor)
{
    std::size_t first = 0;
    std::size_t last = floor.size();
    // The cast matters: the bytes of a non-ASCII UTF-8 letter could be negative as plain char and
    // would be trimmed away as if they were blanks.
    while (first < last && static_cast<unsigned char>(floor[first]) < 33)
        ++first;
    while (last > first && static_cast<unsigned char>(floor[last - 1]) < 33)
        --last;
    // Character by character, as the Windows upper-casing does: a letter whose capital is two letters ("ß" to
    // "SS") stays as it is, so that the file names of existing installations are found.
    QList<uint> letters = QString::fromUtf8(floor.data() + first, static_cast<qsizetype>(last - first)).toUcs4();
    for (uint& letter : letters)
        letter = QChar::toUpper(static_cast<char32_t>(letter));
    const std::string upper =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData()), letters.size()).toStdString();
    // Text that the code page can hold is encoded in its bytes, other text in its UTF-8 bytes. The
    // choice decides the file name and the field code, so changing it would lose existing pictures
    // and links.
    if (fitsCodePage(upper, 0))
        return hexBytes(utf8ToCodePage(upper, 0));
    return hexBytes(upper);
}

std::optional<std::string> FloorplanFolder()
{
    const std::optional<std::string> folder = ClientFolder("Images");
    if (!folder)
        return std::nullopt;
    return *folder + "Floorplan/";
}

std::string FloorplanPictureFileName(std::int32_t building, const std::string& floor)
{
    const std::optional<std::string> folder = FloorplanFolder();
    if (!folder)
        return {};
    char id[16];
    // At least four hex digits: building 26 with floor "EG" gives "001A-4547.jpg". A larger id
    // simply takes more digits, at most eight, which the buffer holds.
    std::snprintf(id, sizeof id, "%04X", static_cast<unsigned>(building));
    return *folder + id + "-" + EncodeFloorText(floor) + ".jpg";
}

std::string FloorplanLinkField(const std::string& floor)
{
    return "FpLnk" + EncodeFloorText(floor);
}

std::string FloorplanLinkedFile(std::int32_t building, const std::string& floor)
{
    TMiniDB* db = base();
    if (!db || building == 0)
        return {};
    const std::string value = db->getField(building, FloorplanLinkField(floor));
    // Only the part before the first ";" is the file. Without a ";" find returns npos and the
    // whole value is taken.
    return value.substr(0, value.find(';'));
}

bool HasFloorplanPicture(std::int32_t building, const std::string& floor)
{
    if (building == 0)
        return false;
    // Either the floor's own picture or its linked file is enough. An empty name from either
    // method counts as not existing.
    return fileExists(FloorplanPictureFileName(building, floor)) || fileExists(FloorplanLinkedFile(building, floor));
}

bool IsOpenableDocument(const std::string& path)
{
    if (path.empty())
        return false;
    const QFileInfo info(QString::fromStdString(path));
    if (!info.isFile() || info.isExecutable())
        return false;
    static const char* const kRefused[] = {"desktop", "sh",  "bash", "zsh",      "csh",     "ksh", "fish", "py",  "pl",
                                           "rb",      "php", "js",   "jar",      "exe",     "bat", "cmd",  "com", "ps1",
                                           "vbs",     "run", "bin",  "appimage", "command", "msi", "scr",  "lnk"};
    // Only the last suffix counts, in lower case, so "plan.pdf.EXE" is refused as "exe".
    const QString suffix = info.suffix().toLower();
    for (const char* refused : kRefused)
        if (suffix == QLatin1String(refused))
            return false;
    // A script without a telling name still starts with "#!".
    QFile file(info.absoluteFilePath());
    if (file.open(QIODevice::ReadOnly) && file.peek(2) == "#!")
        return false;
    return true;
}

bool OpenFloorplanDocument(const std::string& path)
{
    if (!IsOpenableDocument(path))
        return false;
    const auto& open = desktopServices().openAddress;
    // The path is made absolute before it becomes a file URL, so the result does not depend on how
    // the receiver resolves relative paths. False when no handler is set.
    return open && open(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absoluteFilePath())
                            .toString()
                            .toStdString());
}

std::int32_t FindFloorplanRecord(std::int32_t building, const std::string& floor)
{
    TMiniDB* db = base();
    if (!db || building == 0)
        return 0;
    TItemList plans;
    db->getLinks(building, kKindFloorplan, plans);
    // The floor is compared exactly, including case and blanks, unlike in EncodeFloorText: "eg"
    // does not find a plan stored as "EG". The first match in link order wins.
    for (const TItemValue plan : plans)
        if (db->getField(static_cast<std::int32_t>(plan), "flr") == floor)
            return static_cast<std::int32_t>(plan);
    return 0;
}

std::int32_t NewFloorplanRecord(std::int32_t building, const std::string& floor, const std::string& pictureFile)
{
    TMiniDB* db = base();
    if (!db)
        return 0;
    TWriteAccess access(*db);
    if (!heldAndReloaded(*db, access))
        return 0;
    TUpdateBracket update(*db);
    const std::int32_t id = db->newRecord(kKindFloorplan);
    if (id == 0)
        return 0;
    db->setField(id, "n", "Floorplan");
    db->setField(id, "flr", floor);
    db->setField(id, "jpg", pictureFile);
    db->link(building, id, kKindBuilding, kKindFloorplan);
    return id;
}

std::int32_t NewDoorSymbol(std::int32_t floorplan, const TDoorCoord& coord, int typ)
{
    TMiniDB* db = base();
    if (!db || floorplan == 0)
        return 0;
    TWriteAccess access(*db);
    if (!heldAndReloaded(*db, access))
        return 0;
    std::int32_t id = 0;
    {
        // This block ends the update bracket before WriteDoorCoord runs, because that method
        // reloads the file and opens a bracket of its own.
        TUpdateBracket update(*db);
        id = db->newRecord(kKindDoorSymbol);
        if (id == 0)
            return 0;
        db->setField(id, "n", "Component");
        db->setField(id, "typ", std::to_string(typ));
        db->link(floorplan, id, kKindFloorplan, kKindDoorSymbol);
    }
    (void)WriteDoorCoord(id, coord);
    return id;
}

// Fills coord from the symbol's fields, for example "120;80" in "xy". On false, coord may be
// partly filled and must not be used; the callers here skip such a symbol.
bool ReadDoorCoord(std::int32_t symbol, TDoorCoord& coord)
{
    coord.Hint.clear();
    TMiniDB* db = base();
    if (!db || symbol == 0)
        return false;
    const std::string xy = db->getField(symbol, "xy");
    const std::size_t semicolon = xy.find(';');
    coord.X = intOr(std::string_view(xy).substr(0, semicolon), 0);
    // A missing or unreadable Y marks the position as absent, while an unreadable X merely becomes
    // 0.
    coord.Y = semicolon == std::string::npos ? kNoCoordinate
                                             : intOr(std::string_view(xy).substr(semicolon + 1), kNoCoordinate);
    if (coord.Y == kNoCoordinate)
        return false;
    coord.Size = intOr(db->getField(symbol, "dim"), -1);
    // An absent or unreadable size makes the symbol unusable. Other values are forced into the
    // allowed range, so -5 becomes 0 and 0 draws nothing.
    if (coord.Size == -1)
        return false;
    coord.Size = std::clamp(coord.Size, 0, kMaxDoorSymbolSize);
    const std::int32_t rotation = intOr(db->getField(symbol, "rot"), 0);
    coord.Rotation = rotation >= 0 && rotation <= 255 ? static_cast<std::uint8_t>(rotation) : 0;
    coord.Hint = db->getField(symbol, "r");
    coord.DoorId = db->firstLink(symbol, kKindDoor);
    return true;
}

bool WriteDoorCoord(std::int32_t symbol, const TDoorCoord& coord)
{
    TMiniDB* db = base();
    if (!db || symbol == 0)
        return false;
    TWriteAccess access(*db);
    if (!heldAndReloaded(*db, access))
        return false;
    // Read after the reload, so that the comparison is made with the door linked now and not with
    // one another user has since replaced.
    const std::int32_t oldDoor = db->firstLink(symbol, kKindDoor);
    const bool relink = oldDoor != coord.DoorId;
    // Every record whose links change is announced first; one held elsewhere stops the whole write.
    TRecordLock symbolLock(*db, symbol, true, access);
    if (!symbolLock.locked())
        return false;
    // The locks are held by pointers because they are needed only when the door changes, yet must
    // last beyond the if blocks until the writing is done. Changing door 7 to 9 locks both;
    // changing 7 to 0 locks only 7.
    std::unique_ptr<TRecordLock> oldLock;
    std::unique_ptr<TRecordLock> newLock;
    if (relink && oldDoor != 0) {
        oldLock = std::make_unique<TRecordLock>(*db, oldDoor, true, access);
        if (!oldLock->locked())
            return false;
    }
    if (relink && coord.DoorId != 0) {
        newLock = std::make_unique<TRecordLock>(*db, coord.DoorId, true, access);
        if (!newLock->locked())
            return false;
    }
    // Opened only after the last lock is taken, so a refusal above leaves no field half written.
    // Being declared last, the bracket also closes before the locks and the write access are
    // released.
    TUpdateBracket update(*db);
    db->setField(symbol, "xy", std::to_string(coord.X) + ";" + std::to_string(coord.Y));
    db->setField(symbol, "dim", std::to_string(coord.Size));
    db->setField(symbol, "rot", std::to_string(coord.Rotation));
    db->setField(symbol, "r", coord.Hint);
    if (relink) {
        if (oldDoor != 0) {
            // The attributes are cleared while the old link still exists; only then is the link
            // itself removed.
            db->clearLinkAttrs(symbol, oldDoor, true);
            db->unlink(oldDoor, symbol, kKindDoor, kKindDoorSymbol);
        }
        if (coord.DoorId != 0)
            db->link(coord.DoorId, symbol, kKindDoor, kKindDoorSymbol);
    }
    return true;
}

// Returns the ids in a list of its own, so that callers can change or delete the symbols while
// they walk through it. Empty without an open database or for plan 0.
std::vector<std::int32_t> DoorSymbolsOf(std::int32_t floorplan)
{
    std::vector<std::int32_t> symbols;
    TMiniDB* db = base();
    if (!db || floorplan == 0)
        return symbols;
    TItemList ids;
    db->getLinks(floorplan, kKindDoorSymbol, ids);
    for (const TItemValue id : ids)
        symbols.push_back(static_cast<std::int32_t>(id));
    return symbols;
}

// The first symbol whose square contains the point, in link order, or 0. The point must be in the
// unzoomed coordinates the symbols are stored in.
std::int32_t DoorSymbolAt(std::int32_t floorplan, std::int32_t px, std::int32_t py)
{
    for (const std::int32_t symbol : DoorSymbolsOf(floorplan)) {
        TDoorCoord c;
        if (!ReadDoorCoord(symbol, c))
            continue;
        // The edges do not count: a symbol of size 20 at X 100 is hit from 91 to 109, and one of
        // size 0 or 1 not at all. The 64-bit half keeps the sums from overflowing for positions
        // near the 32-bit limits.
        const std::int64_t half = c.Size / 2;
        if (c.X - half < px && px < c.X + half && c.Y - half < py && py < c.Y + half)
            return symbol;
    }
    return 0;
}

std::int32_t FloorplanOfDoor(std::int32_t door)
{
    TMiniDB* db = base();
    if (!db || door == 0)
        return 0;
    TItemList symbols;
    db->getLinks(door, kKindDoorSymbol, symbols);
    // Symbols without a plan are passed over, so the result is the plan of the first symbol that
    // has one.
    for (const TItemValue symbol : symbols)
        if (const std::int32_t plan = db->firstLink(static_cast<std::int32_t>(symbol), kKindFloorplan); plan != 0)
            return plan;
    return 0;
}

void InitFloorplanProps(TFloorplanPropsRec& props)
{
    props = TFloorplanPropsRec{};
}

bool ReadFloorplanProps(std::int32_t floorplan, TFloorplanPropsRec& props)
{
    TMiniDB* db = base();
    if (!db || floorplan == 0)
        return false;
    const std::int32_t zoom = intOr(db->getField(floorplan, "zoom"), 0);
    // The field holds percent, the setting an index: "50" is 1, "25" is 2 and anything else 0, the
    // full size. WriteFloorplanProps must keep the same pairs.
    props.StartZoom = zoom == 50 ? 1 : zoom == 25 ? 2 : 0;
    props.Gray = intOr(db->getField(floorplan, "gray"), 0) == 1;
    const auto colour = [&](const char* field, std::uint32_t fallback) {
        const std::string text = db->getField(floorplan, field);
        if (text.empty())
            return fallback;
        const std::int32_t value = intOr(text, static_cast<std::int32_t>(fallback));
        return static_cast<std::uint32_t>(value);
    };
    props.DoorColor = colour("color1", kDefaultDoorColor);
    props.SelectedColor = colour("color2", kDefaultSelectedColor);
    return true;
}

bool WriteFloorplanProps(std::int32_t floorplan, const TFloorplanPropsRec& props)
{
    TMiniDB* db = base();
    if (!db || floorplan == 0)
        return false;
    TWriteAccess access(*db);
    if (!heldAndReloaded(*db, access))
        return false;
    TUpdateBracket update(*db);
    db->setField(floorplan, "zoom", props.StartZoom == 1 ? "50" : props.StartZoom == 2 ? "25" : "");
    db->setField(floorplan, "gray", props.Gray ? "1" : "");
    db->setField(floorplan, "color1", std::to_string(props.DoorColor));
    db->setField(floorplan, "color2", std::to_string(props.SelectedColor));
    return true;
}

// Program-wide colours that DrawDoorSymbol paints with. Neither ReadFloorplanProps nor
// DrawDoorSymbols fills them, so a plan's own colours have to be put here before it is drawn.
TDoorColours& doorColours()
{
    static TDoorColours colours;
    return colours;
}

int DoorRotationAngle(int step)
{
    // The mask keeps the index within the table for any step, so 9 is the same as 1.
    return kRotationAngles[static_cast<std::size_t>(step & 7)];
}

// Draws a black bar on a white square as a mask for DrawDoorSymbol. Its corners lie 15 degrees to
// either side of both ends of a diameter: size 20 at step 0 gives an upright bar from (8,1) to
// (12,19). Subtracting the angle turns it clockwise on the screen, and step 4 lays it flat.
QImage MakeDoorBar(int size, int step)
{
    if (size <= 0)
        return {};
    QImage bar(size, size, QImage::Format_RGB32);
    bar.fill(Qt::white);
    const int c = size / 2;
    const double r = size / 2;
    const double a = DoorRotationAngle(step);
    QPolygon outline;
    for (const double t : {-15.0 - a, 15.0 - a, 165.0 - a, 195.0 - a}) {
        const double radians = t * std::numbers::pi / 180.0;
        outline << QPoint(c + static_cast<int>(std::trunc(r * std::sin(radians))),
                          c + static_cast<int>(std::trunc(r * std::cos(radians))));
    }
    QPainter painter(&bar);
    // Without smoothing the mask holds only black and white, so one colour channel is enough to
    // tell bar from background.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::black);
    painter.drawPolygon(outline);
    return bar;
}

// Returns the bar of a size and step, drawn on first request and kept from then on. There is one
// entry per size, with room for its eight steps.
const QImage& TDoorBars::bar(int size, int step)
{
    step &= 7;
    TEntry* entry = nullptr;
    for (TEntry& e : m_entries)
        if (e.size == size) {
            entry = &e;
            break;
        }
    if (!entry) {
        m_entries.push_back(TEntry{});
        entry = &m_entries.back();
        entry->size = size;
    }
    const auto k = static_cast<std::size_t>(step);
    // The flag is separate from the image because size 0 gives a null image, which could not be
    // told from one not made yet.
    if (!entry->made[k]) {
        entry->bars[k] = MakeDoorBar(size, step);
        entry->made[k] = true;
    }
    return entry->bars[k];
}

TDoorBars& doorBars()
{
    static TDoorBars bars;
    return bars;
}

void DrawDoorSymbol(QImage& target, const TDoorCoord& coord)
{
    const std::uint32_t colour = coord.Selected ? doorColours().selected : doorColours().door;
    // The colour number has red in its lowest byte, then green, then blue: 255 is pure red and
    // 65280 pure green.
    const QRgb pixel = qRgba(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                             static_cast<int>((colour >> 16) & 0xFF), 255);
    const QImage& bar = doorBars().bar(coord.Size, coord.Rotation & 7);
    if (bar.isNull())
        return;
    // The stored position is the centre of the symbol, so the bar starts half its size to the left
    // and above. Rows and columns outside the picture are skipped below.
    const int ox = coord.X - bar.width() / 2;
    const int oy = coord.Y - bar.height() / 2;
    for (int i = 0; i < bar.height(); ++i) {
        const int y = oy + i;
        if (y < 0 || y >= target.height())
            continue;
        const auto* barRow = reinterpret_cast<const QRgb*>(bar.constScanLine(i));
        // Rows are accessed as 32-bit pixels, so the target must have such a format.
        // DrawDoorSymbols sees to that; any other caller must do it itself.
        auto* row = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int j = 0; j < bar.width(); ++j) {
            const int x = ox + j;
            if (x < 0 || x >= target.width() || qBlue(barRow[j]) > 127)
                continue;
            const QRgb under = row[x];
            // The plan's lines stay visible through the bar: dark pixels are left alone, middle
            // ones are mixed half and half, light ones take the full colour. With pure red,
            // (200,200,100) has the sum 500 and becomes (227,100,50), while white has 765 and
            // turns red.
            const int sum = qRed(under) + qGreen(under) + qBlue(under);
            if (sum <= 255)
                continue;
            if (sum <= 512)
                row[x] = qRgba((qRed(under) + qRed(pixel)) / 2, (qGreen(under) + qGreen(pixel)) / 2,
                               (qBlue(under) + qBlue(pixel)) / 2, qAlpha(under));
            else
                row[x] = pixel;
        }
    }
}

// Paints the plan's readable symbols into target and returns how many were handled, including any
// that lie outside the picture. A zoom of 0 means 100 percent.
int DrawDoorSymbols(std::int32_t floorplan, QImage* target, int zoom, std::int32_t selected, const TDoorCoord* working)
{
    if (floorplan == 0 || !target || target->isNull())
        return 0;
    if (target->format() != QImage::Format_RGB32 && target->format() != QImage::Format_ARGB32)
        *target = target->convertToFormat(QImage::Format_ARGB32);
    if (zoom == 0)
        zoom = 100;
    const double factor = zoom / 100.0;
    int drawn = 0;
    for (const std::int32_t symbol : DoorSymbolsOf(floorplan)) {
        TDoorCoord c;
        if (!ReadDoorCoord(symbol, c))
            continue;
        c.Selected = symbol == selected;
        // The values being edited replace the stored ones for the selected symbol, so an unsaved
        // move or turn shows at once. They must be unzoomed, because the scaling comes afterwards.
        if (c.Selected && working) {
            c = *working;
            c.Selected = true;
        }
        if (zoom != 100) {
            // nearbyint in the usual rounding mode takes halves to the even number: at zoom 50, X
            // 121 gives 60.5 and is drawn at 60.
            c.X = static_cast<std::int32_t>(std::nearbyint(c.X * factor));
            c.Y = static_cast<std::int32_t>(std::nearbyint(c.Y * factor));
            c.Size = static_cast<std::int32_t>(std::nearbyint(c.Size * factor));
        }
        DrawDoorSymbol(*target, c);
        ++drawn;
    }
    return drawn;
}

bool DeleteDoorSymbol(std::int32_t symbol)
{
    TMiniDB* db = base();
    if (!db || symbol == 0)
        return false;
    TWriteAccess access(*db);
    // Returns without a message when the write access is not held, unlike the methods that go
    // through heldAndReloaded.
    if (!access.held())
        return false;
    (void)db->reloadDB();
    TRecordLock lock(*db, symbol, true, access);
    if (!lock.locked())
        return false;
    TUpdateBracket update(*db);
    return db->deleteRecord(symbol);
}

bool DeleteFloorplanSymbols(std::int32_t floorplan)
{
    TMiniDB* db = base();
    if (!db)
        return false;
    // Without a plan there is nothing to delete, which counts as success.
    if (floorplan == 0)
        return true;
    TWriteAccess access(*db);
    if (!heldAndReloaded(*db, access))
        return false;
    TUpdateBracket update(*db);
    bool all = true;
    for (const std::int32_t symbol : DoorSymbolsOf(floorplan)) {
        // The update bracket is already open here, unlike in DeleteDoorSymbol, and is handed to
        // the lock. A symbol that cannot be locked ends the run with false.
        TRecordLock lock(*db, symbol, true, access, &update);
        if (!lock.locked())
            return false;
        // deleteRecord stands before the "&&" so that it is still called after an earlier deletion
        // has failed.
        all = db->deleteRecord(symbol) && all;
    }
    return all;
}

bool SetFloorplanLink(std::int32_t building, const std::string& floor, const std::string& file)
{
    TMiniDB* db = base();
    if (!db || building == 0)
        return false;
    TWriteAccess access(*db);
    if (!heldAndReloaded(*db, access))
        return false;
    TRecordLock lock(*db, building, true, access);
    if (!lock.locked())
        return false;
    // An empty file name removes the link field, so that FloorplanLinkedFile finds no file for the
    // floor.
    if (file.empty())
        db->deleteField(building, FloorplanLinkField(floor));
    else
        db->setField(building, FloorplanLinkField(floor), file);
    return true;
}
