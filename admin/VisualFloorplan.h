#pragma once
// The rendered plan of one floor: the source picture and every scaled and turned variant computed so far, the
// current zoom and angle, the selected symbol with its unsaved edits, and the conversion of points between
// source-picture coordinates (100 %, not turned) and the coordinates of the displayed picture.
#include "admin/FloorplanUnit.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Compared as a whole. Gray is the plan shown in grey (the symbols keep their colours).
struct TViewKey {
    std::uint16_t Angle = 0; // 0, 90, 180 or 270
    std::uint16_t Zoom = 100;
    std::uint8_t WithDoors = 0;
    std::uint8_t Gray = 0;
    bool operator==(const TViewKey&) const = default;
};

struct TPictureView {
    QImage Bitmap;
    TViewKey Key;
    std::uint64_t LastUse = 0; // when it was last found or stored: the view used longest ago goes first
};

// Memory the views of one plan may hold beyond the ones in use: each zoom and turn of a scanned plan costs hundreds
// of megabytes.
inline constexpr std::int64_t kPictureViewsBudgetBytes = std::int64_t(512) << 20;

// View 0 is the source picture (angle 0, zoom 100, without doors).
class TPictureViews
{
public:
    // Loads the file as the new source; on success every previous view goes. A failure keeps the list as it was.
    bool LoadSource(const std::string& fileName);
    TPictureView* Source();
    TPictureView* Find(TViewKey key);
    // Find, else a view scaled and turned from the source; null without a source.
    TPictureView* FindOrCreate(TViewKey key);
    // The view of the key (added when missing) takes the picture.
    TPictureView* Store(TViewKey key, QImage picture);
    int Count() const { return static_cast<int>(m_views.size()); }
    // The bytes of all views' pictures.
    std::int64_t Bytes() const;
    // Beyond it, the views used longest ago go (never the source, nor the two views used last).
    std::int64_t BudgetBytes = kPictureViewsBudgetBytes;
    // How many scaled pictures were resampled from the source (the slow step the cache saves).
    int ResampleCount() const { return m_resamples; }
    const std::string& FileName() const { return m_fileName; }

private:
    TPictureView* used(TPictureView* view);
    void trim();

    std::vector<std::unique_ptr<TPictureView>> m_views;
    std::uint64_t m_uses = 0;
    std::string m_fileName;
    int m_resamples = 0;
};

// The picture turned by 0, 90 (clockwise), 180 or 270 degrees; any other angle keeps it.
QImage TurnPicture(const QImage& picture, int angle);

class TVisualFloorplan
{
public:
    std::int32_t FloorplanId = 0;
    TFloorplanPropsRec Props;
    TPictureViews Views;
    std::uint16_t Angle = 0;
    std::uint16_t Zoom = 100;
    std::int32_t SelectedSymbol = 0;
    TDoorCoord SelectedCoord;

    // The plan at the current zoom and angle with the door symbols drawn in; null without a source picture.
    TPictureView* Render();
    // Source point to displayed point: the current turn, then the zoom (below 1: the current zoom).
    void PictureToScreen(int zoom, QPoint& point);
    // Displayed point (in a displayed picture of width x height) to source point; a negative angle means the
    // current angle.
    void ScreenToPicture(int width, int height, int angle, QPoint& point) const;
};
