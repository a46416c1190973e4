/*
 * Paints the tab pictures with vector shapes on a transparent 32 x 32 image and maps pages to
 * them. DrawTabImage picks a drawing function from a table by image index, and TabImageList calls
 * it for each index to build the icon list. The drawing functions share a palette and a few shape
 * helpers, and they work directly in image pixels. Page order and image order differ, so a page
 * number has to go through TabImageIndexOfPage before it is used as an image index.
 */
#include "shell/ui/TabImages.h"

#include "shell/ShellPages.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace
{

const QColor kOutline(0x40, 0x40, 0x48);
const QColor kBrass(0xE0, 0xB8, 0x40);
const QColor kBrassDark(0x9C, 0x78, 0x18);
const QColor kWood(0xB0, 0x70, 0x38);
const QColor kSteel(0xA8, 0xB0, 0xB8);
const QColor kBlue(0x3A, 0x6E, 0xC0);
const QColor kGreen(0x3C, 0x9A, 0x48);
const QColor kRed(0xC8, 0x3C, 0x30);
const QColor kPaper(0xF8, 0xF8, 0xF0);

// Round caps and joins keep corners soft at this small size; the helpers that need another colour
// or a dashed line build their own pen.
QPen outline(qreal width = 1.5)
{
    return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void drawBuilding(QPainter& p)
{
    p.setPen(outline());
    p.setBrush(QColor(0xE8, 0xDC, 0xC0));
    p.drawRect(QRectF(6.5, 12.5, 19, 17));
    p.setBrush(kRed);
    p.drawPolygon(QPolygonF({QPointF(3.5, 13.5), QPointF(16, 3.5), QPointF(28.5, 13.5)}));
    p.setBrush(kBlue.lighter(150));
    for (qreal x : {9.5, 19.5})
        p.drawRect(QRectF(x, 15.5, 4, 4));
    p.setBrush(kWood);
    p.drawRect(QRectF(13.5, 21.5, 5, 8));
}

// A euro-profile lock cylinder seen from the front: the round plug over the body, with the keyway.
void cylinderShape(QPainter& p, QPointF centre, qreal radius)
{
    // All measures follow from the radius. With centre (16, 11) and radius 8.5 the plug starts at
    // y 2.5, and the body is 9.35 wide and reaches down to y 29.7, just inside the image.
    QPainterPath shape;
    shape.addEllipse(centre, radius, radius);
    shape.addRoundedRect(QRectF(centre.x() - radius * 0.55, centre.y(), radius * 1.1, radius * 2.2), radius * 0.4,
                         radius * 0.4);
    p.setPen(outline());
    p.setBrush(kBrass);
    // Simplifying merges the plug and the body into one contour; otherwise the outline would also
    // run through their overlap.
    p.drawPath(shape.simplified());
    p.setPen(QPen(kBrassDark, radius * 0.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(centre.x(), centre.y() - radius * 0.45), QPointF(centre.x(), centre.y() + radius * 0.45));
}

void drawCylinder(QPainter& p)
{
    cylinderShape(p, QPointF(16, 11), 8.5);
}

void drawGroups(QPainter& p)
{
    // The dashed links are drawn first so that the cylinders cover their ends.
    p.setPen(QPen(kOutline, 1.5, Qt::DashLine));
    p.drawLine(QPointF(9, 9), QPointF(23, 9));
    p.drawLine(QPointF(9, 9), QPointF(16, 20));
    p.drawLine(QPointF(23, 9), QPointF(16, 20));
    for (const QPointF& centre : {QPointF(9, 7), QPointF(23, 7), QPointF(16, 18)})
        cylinderShape(p, centre, 4.5);
}

void drawDoor(QPainter& p)
{
    p.setPen(outline());
    p.setBrush(kSteel);
    p.drawRect(QRectF(7.5, 2.5, 17, 27));
    p.setBrush(kWood);
    p.drawRect(QRectF(10.5, 5.5, 11, 24));
    p.setBrush(kBrass);
    p.drawEllipse(QPointF(19, 18), 1.6, 1.6);
}

// A key lying from the lower left (its bow) to the upper right (its bit).
void keyShape(QPainter& p, const QColor& metal)
{
    // The key is laid out along the x axis around the origin, then moved to the image centre and
    // turned by -45 degrees, which points its positive x end to the upper right. Saving and
    // restoring keeps this transform from reaching later drawing.
    p.save();
    p.translate(16, 16);
    p.rotate(-45);
    // The bow spans x -14 to -2 and the shaft starts at -3, so they overlap and merge into one
    // outline. The hole is cut out afterwards and stays transparent.
    QPainterPath key;
    key.addEllipse(QPointF(-8, 0), 6, 6);
    key.addRect(QRectF(-3, -1.8, 17, 3.6));
    key.addRect(QRectF(7, 1.8, 2.5, 3.5));
    key.addRect(QRectF(11, 1.8, 2.5, 4.5));
    QPainterPath hole;
    hole.addEllipse(QPointF(-9.5, 0), 2, 2);
    p.setPen(outline());
    p.setBrush(metal);
    p.drawPath(key.simplified().subtracted(hole));
    p.restore();
}

void drawKey(QPainter& p)
{
    keyShape(p, kBrass);
}

void drawCabinet(QPainter& p)
{
    p.setPen(outline());
    p.setBrush(kSteel);
    p.drawRoundedRect(QRectF(4.5, 3.5, 23, 26), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(7.5, 6.5, 17, 20));
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            // The nine hooks sit at x 11, 16 and 21 and y 10.5, 16.5 and 22.5; the middle one is
            // brass.
            p.setBrush(row == 1 && column == 1 ? kBrass : kOutline);
            p.drawEllipse(QPointF(11 + column * 5, 10.5 + row * 6), 1.5, 1.5);
        }
}

void personShape(QPainter& p, QPointF head, qreal scale, const QColor& colour)
{
    p.setPen(outline());
    p.setBrush(colour);
    // The shoulders are one curve closed by a straight base 18 units below the head's centre. The
    // head is drawn last and covers their top.
    QPainterPath body;
    body.moveTo(head.x() - 9 * scale, head.y() + 18 * scale);
    body.cubicTo(head.x() - 9 * scale, head.y() + 7 * scale, head.x() + 9 * scale, head.y() + 7 * scale,
                 head.x() + 9 * scale, head.y() + 18 * scale);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(0xF0, 0xC8, 0xA0));
    p.drawEllipse(head, 5 * scale, 5 * scale);
}

void drawPerson(QPainter& p)
{
    personShape(p, QPointF(16, 9), 1.2, kBlue);
}

void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour)
{
    p.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    // The barbs must lie behind the tip. An arrow to (26, 10) coming from the left has them at x
    // 21; one to (6, 22) coming from the right has them at x 11.
    const qreal direction = to.x() > from.x() ? 1 : -1;
    p.drawPolyline(
        QPolygonF({QPointF(to.x() - 5 * direction, to.y() - 5), to, QPointF(to.x() - 5 * direction, to.y() + 5)}));
}

void drawHandover(QPainter& p)
{
    arrow(p, QPointF(5, 10), QPointF(26, 10), kGreen);
    arrow(p, QPointF(27, 22), QPointF(6, 22), kBlue);
}

void drawDeadline(QPainter& p)
{
    p.setPen(QPen(kRed, 2.5));
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(16, 16), 12.5, 12.5);
    p.setPen(QPen(kOutline, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(16, 8));
    p.drawLine(QPointF(16, 16), QPointF(22, 19));
}

void drawHistory(QPainter& p)
{
    QPainterPath page;
    page.moveTo(6.5, 2.5);
    page.lineTo(20.5, 2.5);
    page.lineTo(26.5, 8.5);
    page.lineTo(26.5, 29.5);
    page.lineTo(6.5, 29.5);
    page.closeSubpath();
    p.setPen(outline());
    p.setBrush(kPaper);
    p.drawPath(page);
    p.drawPolyline(QPolygonF({QPointF(20.5, 2.5), QPointF(20.5, 8.5), QPointF(26.5, 8.5)}));
    p.setPen(QPen(kBlue, 1.5));
    for (qreal y : {12.5, 16.5, 20.5, 24.5})
        p.drawLine(QPointF(10, y), QPointF(23, y));
}

void drawUsers(QPainter& p)
{
    // The green person is painted first and so stands behind the blue one.
    personShape(p, QPointF(21, 8), 0.95, kGreen);
    personShape(p, QPointF(12, 12), 0.95, kBlue);
}

void drawHelp(QPainter& p)
{
    p.setPen(outline());
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    QFont font = p.font();
    // A pixel size keeps the character in proportion to the image whatever the screen's
    // resolution.
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
}

using TDraw = void (*)(QPainter&);
// The position in this table is the image index, so the order must match the indexes listed in the
// header.
constexpr std::array<TDraw, kTabImageCount> kDrawers = {
    &drawBuilding, &drawCylinder, &drawGroups,   &drawDoor,    &drawKey,   &drawCabinet,
    &drawPerson,   &drawHandover, &drawDeadline, &drawHistory, &drawUsers, &drawHelp,
};

// Page order to image index (the login page has none).
constexpr std::array<int, kPageCount> kImageOfPage = {-1, 0, 3, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};

} // namespace

QImage DrawTabImage(int index)
{
    if (index < 0 || index >= kTabImageCount)
        return {};
    QImage image(kTabImageSize, kTabImageSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before anything is painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    kDrawers[static_cast<std::size_t>(index)](painter);
    return image;
}

std::vector<QIcon> TabImageList()
{
    std::vector<QIcon> list;
    list.reserve(kTabImageCount);
    for (int i = 0; i < kTabImageCount; ++i)
        list.emplace_back(QPixmap::fromImage(DrawTabImage(i)));
    return list;
}

int TabImageIndexOfPage(int page)
{
    // Page 0 gives -1, page 2 gives image 3 and page 3 gives image 1; a page outside the range
    // also gives -1.
    return page >= 0 && page < kPageCount ? kImageOfPage[static_cast<std::size_t>(page)] : -1;
}
