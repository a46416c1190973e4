// Picture helpers: gradient, fading, halving, loading and size-limited JPEG files.
#include "shell/PictureHelpers.h"
#include "shell/ui/PictureWidgets.h"

#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QColor>

#include <gtest/gtest.h>

namespace
{

// The fill gives each pixel the same colour, so a test can sample one pixel and speak for the
// whole picture.
QImage filled(int w, int h, QColor colour)
{
    QImage image(w, h, kBitmapFormat);
    image.fill(colour);
    return image;
}

// Noise compresses badly, so the size limit has something to do.
QImage noise(int w, int h)
{
    QImage image(w, h, kBitmapFormat);
    // The fixed seed gives the same picture on each run, so the encoded sizes compared in the
    // tests do not vary between runs.
    unsigned seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The unsigned product wraps around, which is well defined. The colours come from the
            // upper three bytes because the lowest bits of such a generator repeat after a short
            // period.
            seed = seed * 1103515245u + 12345u;
            image.setPixelColor(x, y, QColor::fromRgb(seed >> 24, (seed >> 16) & 0xFF, (seed >> 8) & 0xFF));
        }
    return image;
}

// The picture is encoded in memory through a QBuffer that writes into bytes. A failed save would
// leave the string short, which the length assertion in CheckedJpegLoading catches.
std::string jpegBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes.toStdString();
}

} // namespace

TEST(Pictures, GradientStartsAtTheTopColourAndStopsOneStepShort)
{
    QImage image(16, 100, kBitmapFormat);
    VerticalGradient(image, 0xE8F9FC, 0xBADAE2);
    // The colour numbers hold red in the lowest byte: 0xE8F9FC is blue 0xE8 = 232, green 0xF9 =
    // 249, red 0xFC = 252.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(252, 249, 232));
    EXPECT_EQ(image.pixelColor(15, 0), QColor(252, 249, 232));
    // Red falls from 252 toward 226 in steps of (226 - 252) * 65536 div 100 (truncated toward zero).
    const int step = (226 - 252) * 65536 / 100;
    EXPECT_EQ(step, -17039);
    // The shift drops the 16 fraction bits: row 1 gives 251, row 50 gives 239 and row 99 gives
    // 226.
    for (int y : {1, 50, 99})
        EXPECT_EQ(image.pixelColor(0, y).red(), (252 * 65536 + y * step) >> 16) << y;

    // A null picture has no rows to divide by and must come back null.
    QImage empty;
    VerticalGradient(empty, 0, 0xFFFFFF);
    EXPECT_TRUE(empty.isNull());
}

TEST(Pictures, FadingWashesColoursOut)
{
    struct Case {
        QColor in;
        QColor out;
    };
    // Each channel becomes the mean of itself and b. White: b = (255 - 127) / 2 + 127 = 191, and
    // (255 + 191) / 2 = 223. Black: b = -63 + 127 = 64, which gives 32.
    const Case cases[] = {
        {QColor(255, 255, 255), QColor(223, 223, 223)},
        {QColor(0, 0, 0), QColor(32, 32, 32)},
        // grey 85, b = (85 - 127) / 2 + 127 = 106 (truncating toward zero)
        {QColor(255, 0, 0), QColor(180, 53, 53)},
    };
    for (const Case& c : cases) {
        QImage image = filled(2, 2, c.in).convertToFormat(QImage::Format_ARGB32);
        FadeBitmap(image);
        EXPECT_EQ(image.format(), kBitmapFormat);
        EXPECT_EQ(image.pixelColor(1, 1), c.out) << c.in.name().toStdString();
    }
}

TEST(Pictures, HalvingAveragesBlocksAndLeavesSmallBitmaps)
{
    QImage small = filled(3, 3, Qt::red);
    HalveBitmap(small);
    EXPECT_EQ(small.size(), QSize(3, 3));

    // The odd fifth column has no partner and is dropped: 5 / 2 = 2 columns remain.
    QImage image(5, 4, kBitmapFormat);
    image.fill(Qt::black);
    // Block (0, 0): red 765 (mod 4 = 1) -> 191; green 3 (mod 4 = 3) rounds up to 1; blue 6 (mod 4 = 2) -> 1.
    image.setPixelColor(0, 0, QColor(255, 3, 0));
    image.setPixelColor(1, 0, QColor(255, 0, 2));
    image.setPixelColor(0, 1, QColor(255, 0, 2));
    image.setPixelColor(1, 1, QColor(0, 0, 2));
    // A channel sum is divided by 4 and rounded up only for remainder 3, so a remainder of 2 still
    // rounds down.
    HalveBitmap(image);
    EXPECT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(191, 1, 1));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(0, 0, 0));
}

TEST(Pictures, LoadingAPictureSizesTheBitmap)
{
    testsupport::TempDir dir;
    const std::string png = dir.file("plan.png");
    ASSERT_TRUE(filled(7, 5, Qt::green).save(QString::fromStdString(png)));
    // The target starts with another size and as ARGB32, so the checks show that loading replaces
    // both.
    QImage bitmap(1, 1, QImage::Format_ARGB32);
    EXPECT_TRUE(LoadPictureIntoBitmap(png, bitmap));
    EXPECT_EQ(bitmap.size(), QSize(7, 5));
    EXPECT_EQ(bitmap.format(), kBitmapFormat);
    EXPECT_EQ(bitmap.pixelColor(3, 3), QColor(Qt::green));
    EXPECT_FALSE(LoadPictureIntoBitmap("plan.png", bitmap)) << "no full file name";
    EXPECT_FALSE(LoadPictureIntoBitmap(dir.file("missing.png"), bitmap));
}

TEST(Pictures, JpegStaysBelowTheLimitWhereItCan)
{
    const QImage picture = noise(120, 120);
    // A limit of 0 does not restrict the size; this result is the reference for the sizes below.
    const QByteArray once = EncodeJpegWithinSize(picture, 0);
    ASSERT_FALSE(once.isEmpty());
    const QByteArray atMost = EncodeJpegWithinSize(picture, once.size() / 2);
    EXPECT_LT(atMost.size(), once.size());
    // An impossible limit still gives the last (quality 20) result.
    const QByteArray lowest = EncodeJpegWithinSize(picture, 1);
    EXPECT_FALSE(lowest.isEmpty());
    EXPECT_LE(lowest.size(), atMost.size());

    testsupport::TempDir dir;
    EXPECT_TRUE(SaveJpegWithinSize(picture, 0, dir.file("photo.jpg")));
    // The saved file must match the in-memory result byte for byte, so both ways have to use the
    // same encoding.
    EXPECT_EQ(testsupport::readFileBytes(dir.file("photo.jpg")), once.toStdString());
    EXPECT_FALSE(SaveJpegWithinSize(QImage(), 0, dir.file("none.jpg")));
}

TEST(Pictures, CheckedJpegLoading)
{
    testsupport::TempDir dir;
    const std::string good = jpegBytes(noise(40, 40));
    ASSERT_GE(good.size(), 600U);
    // A JFIF file starts with two bytes each for the start marker, the APP0 marker and the segment
    // length, which puts the identifier at offset 6.
    ASSERT_EQ(good.substr(6, 4), "JFIF");
    QByteArray pngBytes;
    {
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        noise(40, 40).save(&buffer, "PNG");
    }
    std::string shortJfif = good.substr(0, 599);
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    // Each bad file fails for one reason: 599 bytes is one too short, the PNG is padded so that
    // its length cannot be the cause, and the broken file keeps a valid first 20 bytes, identifier
    // included, before the junk.
    const Case cases[] = {
        {"good.jpg", good, true},
        {"short.jpg", shortJfif, false},
        {"png.jpg", pngBytes.toStdString() + std::string(600, '\0'), false},
        {"broken.jpg", good.substr(0, 20) + std::string(700, 'x'), false},
    };
    for (const Case& c : cases) {
        testsupport::writeFileBytes(dir.file(c.name), c.bytes);
        QImage target;
        EXPECT_EQ(LoadJpegFileChecked(dir.file(c.name), target), c.loads) << c.name;
        // A refused file must also leave the target null.
        EXPECT_EQ(!target.isNull(), c.loads) << c.name;
    }
    QImage target;
    EXPECT_FALSE(LoadJpegFileChecked(dir.file("missing.jpg"), target));
    EXPECT_TRUE(LoadJfifFromString(good, target));
    EXPECT_EQ(target.size(), QSize(40, 40));
    EXPECT_FALSE(LoadJfifFromString("short", target));
}

TEST(Pictures, LogoImageFollowsItsParent)
{
    QWidget parent;
    parent.resize(200, 80);
    // Qt holds back resize events for a hidden widget, so the parent has to be visible for the
    // logo to follow at once.
    parent.show();
    TStretchImage* logo = CreateLogoImage(&parent, 100, 0xE8F9FC, 0xBADAE2);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->picture().size(), QSize(16, 100));
    EXPECT_EQ(logo->geometry(), parent.rect());
    parent.resize(300, 90);
    EXPECT_EQ(logo->geometry(), parent.rect());
}
