#pragma once
// Floor plans without widgets: the JPEG picture of one floor of a building (in the client's "Images/Floorplan/"
// folder), the floor-plan record with its display settings (kind 61), the door symbols placed on the picture
// (kind 62, each optionally linked to a door), and how the symbols are drawn into a picture's pixels.

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TMiniDB;

inline constexpr int kDoorSymbolTyp = 3;

inline constexpr std::uint32_t kDefaultDoorColor = 0x00E0FF;     // red 255, green 224, blue 0
inline constexpr std::uint32_t kDefaultSelectedColor = 0xFFE600; // red 0, green 230, blue 255
// "Y not a number" in "xy": the symbol has no usable position.
inline constexpr std::int32_t kNoCoordinate = 2147483647;
// The editor makes symbols of at most 200 pixels; a larger stored size is read as this one, since a bar bitmap of
// that side is made for it (a size from a damaged or crafted record would take gigabytes).
inline constexpr std::int32_t kMaxDoorSymbolSize = 1000;

// One door symbol in memory.
struct TDoorCoord {
    std::int32_t X = 0; // centre in source-picture pixels (100 %, not turned)
    std::int32_t Y = 0;
    std::int32_t Size = 0; // side of the symbol's square
    std::uint8_t Rotation = 0;
    bool Selected = false; // never stored
    std::int32_t DoorId = 0;
    std::string Hint;
};

// The display settings of a floor plan.
struct TFloorplanPropsRec {
    std::uint8_t StartZoom = 0; // 0: 100 %, 1: 50 %, 2: 25 %
    bool Gray = false;
    std::uint32_t DoorColor = kDefaultDoorColor; // Windows colour values ($00BBGGRR)
    std::uint32_t SelectedColor = kDefaultSelectedColor;
};

// The floor text as a file-name part: trimmed of characters below 33, upper case, then every byte of the ANSI code
// page as two upper-case hex digits. A text the code page cannot hold whole is encoded by its UTF-8 bytes, so that
// two floors whose names differ only in such characters never share one picture.
std::string EncodeFloorText(const std::string& floor);
// The client's floor-plan folder with a trailing "/" ("Images/Floorplan/" in the client's data folder); none while
// the client has no folder of pictures (ClientFolder): a plan is then neither added nor deleted.
std::optional<std::string> FloorplanFolder();
// Building id as at least four upper-case hex digits, "-", the encoded floor, ".jpg", in FloorplanFolder(); empty
// without that folder (never a name alone, which would lie in the working folder).
std::string FloorplanPictureFileName(std::int32_t building, const std::string& floor);
// The building's field naming an external file linked to the floor: "FpLnk" + the encoded floor.
std::string FloorplanLinkField(const std::string& floor);
// The linked file of the floor (the part before the first ";"); empty when none.
std::string FloorplanLinkedFile(std::int32_t building, const std::string& floor);
// The floor's picture exists, or the building links an existing external file to the floor.
bool HasFloorplanPicture(std::int32_t building, const std::string& floor);
// The linked file may be opened: a regular, non-executable file that is no launcher (".desktop") or script.
bool IsOpenableDocument(const std::string& path);
// Opens the linked file as a document through the desktop seam (as a file URL); false when it is no such document
// or nothing opened it.
bool OpenFloorplanDocument(const std::string& path);
// The first floor plan of the building whose "flr" is exactly the floor text; 0 when none.
std::int32_t FindFloorplanRecord(std::int32_t building, const std::string& floor);

// Creates the floor-plan record "Floorplan" linked to the building; 0 (after the blocked-access message) when the
// write access is refused.
std::int32_t NewFloorplanRecord(std::int32_t building, const std::string& floor, const std::string& pictureFile);
// Creates a door symbol on the floor plan and stores coord in it; 0 when none was made.
std::int32_t NewDoorSymbol(std::int32_t floorplan, const TDoorCoord& coord, int typ);
// False when the symbol has no usable position or size ("xy", "dim"); Selected is left as it was.
bool ReadDoorCoord(std::int32_t symbol, TDoorCoord& coord);
// Stores position, size, rotation and hint, and moves the door link when DoorId changed (0 only removes it). False
// when nothing was written (id 0, refused write access or a record held by another workstation).
bool WriteDoorCoord(std::int32_t symbol, const TDoorCoord& coord);
// The first symbol of the floor plan whose square strictly contains the source-picture point; 0 when none.
std::int32_t DoorSymbolAt(std::int32_t floorplan, std::int32_t px, std::int32_t py);
// The floor plan of the first of the door's symbols that names one; 0 when none.
std::int32_t FloorplanOfDoor(std::int32_t door);
// The active symbols of the floor plan, in list order.
std::vector<std::int32_t> DoorSymbolsOf(std::int32_t floorplan);

// Soft-deletes one symbol under its own write access and lock; false when refused (no message).
bool DeleteDoorSymbol(std::int32_t symbol);
// Soft-deletes every symbol of the floor plan under one write access; false when refused (after its message).
bool DeleteFloorplanSymbols(std::int32_t floorplan);
// Stores the external file linked to the floor on the building (an empty file removes the link); false when the
// write access or the building's lock is refused (after its message).
bool SetFloorplanLink(std::int32_t building, const std::string& floor, const std::string& file);

void InitFloorplanProps(TFloorplanPropsRec& props);
bool ReadFloorplanProps(std::int32_t floorplan, TFloorplanPropsRec& props);
// False for id 0 and when the write access is refused (after its message).
bool WriteFloorplanProps(std::int32_t floorplan, const TFloorplanPropsRec& props);

// The colours the symbols are drawn in (the view sets them from the shown floor plan).
struct TDoorColours {
    std::uint32_t door = kDefaultDoorColor;
    std::uint32_t selected = kDefaultSelectedColor;
};
TDoorColours& doorColours();

// The angle of rotation step 0..7 in whole degrees.
int DoorRotationAngle(int step);

// The bar pictures by size and rotation step, each made on first use and kept for the run.
class TDoorBars
{
public:
    // A size x size picture: white with the bar in black; null for size 0 or less.
    const QImage& bar(int size, int step);
    int sizeCount() const { return static_cast<int>(m_entries.size()); }

private:
    struct TEntry {
        int size = 0;
        std::array<QImage, 8> bars;
        std::array<bool, 8> made{};
    };
    std::vector<TEntry> m_entries;
};
TDoorBars& doorBars();
// One bar: the outline through the four corners, filled.
QImage MakeDoorBar(int size, int step);

// Draws one symbol into a 32-bit picture (Format_RGB32 or Format_ARGB32); pixels outside the picture are skipped.
void DrawDoorSymbol(QImage& target, const TDoorCoord& coord);
// Draws every symbol of the floor plan at the zoom (0 counts as 100); the selected symbol is drawn from working
// when one is given. The target is made 32-bit when it is not. Answers the number of symbols drawn.
int DrawDoorSymbols(std::int32_t floorplan, QImage* target, int zoom, std::int32_t selected, const TDoorCoord* working);
