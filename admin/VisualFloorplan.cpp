/*
 * Keeps a floor plan picture together with views derived from it, and draws the door symbols on
 * them. TPictureViews holds the loaded source as its first entry and behind it scaled, grey or
 * turned views found by key, dropping those unused longest when the memory budget is exceeded.
 * TVisualFloorplan::Render takes a plain view from there, draws on a copy, turns it and stores the
 * result. The two point conversions follow the same zoom and angle, so a source has to be loaded
 * first.
 */
#include "admin/VisualFloorplan.h"

#include "admin/PictureToolsUnit.h"

#include <QTransform>

#include <utility>

namespace
{

// Zoom 0 and zoom 100 mean the same view; without this step they would be kept as two entries.
TViewKey normalised(TViewKey key)
{
    if (key.Zoom == 0)
        key.Zoom = 100;
    return key;
}

} // namespace

QImage TurnPicture(const QImage& picture, int angle)
{
    if (angle != 90 && angle != 180 && angle != 270)
        return picture;
    // Qt's y axis points down, so a positive angle turns clockwise on the screen.
    return picture.transformed(QTransform().rotate(angle));
}

bool TPictureViews::LoadSource(const std::string& fileName)
{
    if (fileName.empty())
        return false;
    // Loaded before anything is cleared, so a file that cannot be read leaves the current source
    // and its views in place. On success every view pointer handed out earlier becomes invalid.
    QImage picture = LoadPictureFile(fileName);
    if (picture.isNull())
        return false;
    m_views.clear();
    auto view = std::make_unique<TPictureView>();
    view->Bitmap = std::move(picture);
    m_views.push_back(std::move(view));
    m_fileName = fileName;
    return true;
}

TPictureView* TPictureViews::Source()
{
    return m_views.empty() ? nullptr : m_views.front().get();
}

std::int64_t TPictureViews::Bytes() const
{
    std::int64_t total = 0;
    for (const auto& view : m_views)
        total += view->Bitmap.sizeInBytes();
    return total;
}

TPictureView* TPictureViews::used(TPictureView* view)
{
    view->LastUse = ++m_uses;
    return view;
}

void TPictureViews::trim()
{
    // The two views used last are a render's scaled plan and its result: they stay, as does the source.
    std::int64_t total = Bytes();
    while (total > BudgetBytes) {
        auto oldest = m_views.end();
        // Starts behind the first entry, which is the source. With m_uses at 9, views last used at
        // 9 and 8 are passed over, and of the others the one with the lowest number goes.
        for (auto it = m_views.begin() + 1; it != m_views.end(); ++it)
            if ((*it)->LastUse + 1 < m_uses && (oldest == m_views.end() || (*it)->LastUse < (*oldest)->LastUse))
                oldest = it;
        // Nothing more may be dropped, so the total can stay above the budget.
        if (oldest == m_views.end())
            return;
        total -= (*oldest)->Bitmap.sizeInBytes();
        m_views.erase(oldest);
    }
}

TPictureView* TPictureViews::Find(TViewKey key)
{
    key = normalised(key);
    for (const auto& view : m_views)
        if (view->Key == key)
            return used(view.get());
    return nullptr;
}

TPictureView* TPictureViews::FindOrCreate(TViewKey key)
{
    if (TPictureView* found = Find(key))
        return found;
    TPictureView* source = Source();
    if (!source || source->Bitmap.isNull())
        return nullptr;
    auto view = std::make_unique<TPictureView>();
    view->Key = normalised(key);
    // What is made here is a plan without symbols, whatever the key asked for; pictures with
    // symbols come in through Store.
    view->Key.WithDoors = 0;
    QImage scaled = source->Bitmap;
    if (view->Key.Zoom != 100) {
        scaled = ResizePercent(source->Bitmap, view->Key.Zoom);
        ++m_resamples;
    }
    if (view->Key.Gray != 0) {
        // Grey plan, still 32-bit, so that the symbols drawn on it keep their colours.
        scaled = scaled.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
    }
    view->Bitmap = TurnPicture(scaled, view->Key.Angle);
    // QImage shares its pixels: a view that is the source itself gets a copy of its own.
    if (view->Bitmap.constBits() == source->Bitmap.constBits())
        view->Bitmap = source->Bitmap.copy();
    m_views.push_back(std::move(view));
    TPictureView* made = used(m_views.back().get());
    trim();
    return made;
}

// Replaces the picture of an existing view with the same key, so repeated renders do not pile up
// entries. The pointer returned is valid until the view is dropped by a later trim or a new source
// is loaded.
TPictureView* TPictureViews::Store(TViewKey key, QImage picture)
{
    key = normalised(key);
    TPictureView* view = Find(key);
    if (!view) {
        m_views.push_back(std::make_unique<TPictureView>());
        view = m_views.back().get();
        view->Key = key;
    }
    view->Bitmap = std::move(picture);
    used(view);
    trim();
    return view;
}

TPictureView* TVisualFloorplan::Render()
{
    const std::uint8_t gray = Props.Gray ? 1 : 0;
    TPictureView* base = Views.FindOrCreate(TViewKey{0, Zoom, 0, gray});
    if (!base)
        return nullptr;
    // The symbols go onto a copy, because the base view stays in the store and is used again for
    // the next render.
    QImage copy = base->Bitmap.copy();
    if (copy.format() != QImage::Format_ARGB32 && copy.format() != QImage::Format_RGB32)
        copy = copy.convertToFormat(QImage::Format_ARGB32);
    SelectedCoord.Selected = true;
    (void)DrawDoorSymbols(FloorplanId, &copy, Zoom, SelectedSymbol, &SelectedCoord);
    // Turned after drawing, so the symbols are placed in the unturned plan's coordinates and turn
    // with it. The 1 in the key keeps this picture apart from the plain view.
    return Views.Store(TViewKey{Angle, Zoom, 1, gray}, TurnPicture(copy, Angle));
}

// Turns the point in source pixels first and scales afterwards. For an 800 x 600 source at angle
// 90 and zoom 50, the point (100, 50) becomes (600 - 50, 100) = (550, 100) and then (275, 50).
void TVisualFloorplan::PictureToScreen(int zoom, QPoint& point)
{
    TPictureView* source = Views.Source();
    if (!source || source->Bitmap.isNull())
        return;
    if (zoom < 1)
        zoom = Zoom;
    int w = source->Bitmap.width();
    int h = source->Bitmap.height();
    int n = Angle;
    int x = point.x();
    int y = point.y();
    while (n <= -90) {
        const int nx = y;
        const int ny = w - x;
        x = nx;
        y = ny;
        // A quarter turn exchanges the sides, so the next pass has to work with the swapped size.
        std::swap(w, h);
        n += 90;
    }
    while (n >= 90) {
        const int nx = h - y;
        const int ny = x;
        x = nx;
        y = ny;
        std::swap(w, h);
        n -= 90;
    }
    if (zoom != 100) {
        // Multiplied in 64 bits, so that a large coordinate times the zoom does not overflow.
        x = static_cast<int>(static_cast<std::int64_t>(x) * zoom / 100);
        y = static_cast<int>(static_cast<std::int64_t>(y) * zoom / 100);
    }
    point = QPoint(x, y);
}

// The way back from PictureToScreen, with width and height being those of the turned and scaled
// picture. With 300 x 400, angle 90 and zoom 50, (275, 50) becomes (50, 300 - 275) = (50, 25) and
// then (100, 50). A negative angle argument selects the plan's own angle.
void TVisualFloorplan::ScreenToPicture(int width, int height, int angle, QPoint& point) const
{
    if (const auto* views = &Views; views->Count() == 0)
        return;
    int n = angle < 0 ? Angle : angle;
    int w = width;
    int h = height;
    int x = point.x();
    int y = point.y();
    while (n <= -90) {
        const int nx = h - y;
        const int ny = x;
        x = nx;
        y = ny;
        std::swap(w, h);
        n += 90;
    }
    while (n >= 90) {
        const int nx = y;
        const int ny = w - x;
        x = nx;
        y = ny;
        std::swap(w, h);
        n -= 90;
    }
    // Zoom 0 is left out because it would divide by zero; the point then counts as unscaled, as at
    // 100.
    if (Zoom != 100 && Zoom != 0) {
        x = static_cast<int>(x * 100.0 / Zoom);
        y = static_cast<int>(y * 100.0 / Zoom);
    }
    point = QPoint(x, y);
}
