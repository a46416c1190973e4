// Picture tools and the cached floor-plan views: scaling, turning, point conversion, the cache, and turning picture
// files into JPEG files.
#include "admin/PictureToolsUnit.h"
#include "admin/VisualFloorplan.h"
#include "foundation/InstanceTemp.h"
#include "foundation/MetafileConverter.h"
#include "shell/PictureHelpers.h"
#include "store/CoreGlobals.h"
#include "store/CoreModelTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/MetafileSamples.h"
#include "tests/admin/FloorplanTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

#include <filesystem>

namespace
{

std::string jpegBytes(const QImage& picture, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(picture));
    return bytes.toStdString();
}

// A noisy picture, so that its JPEG is well above the 600 bytes of the JFIF check.
QImage noisyPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + y * 53) % 256));
    return picture;
}

// The JPEG with its JFIF header (APP0) replaced by a minimal Exif header (APP1).
std::string exifOnly(const std::string& jfif)
{
    const std::size_t app0Length = (static_cast<unsigned char>(jfif[4]) << 8) | static_cast<unsigned char>(jfif[5]);
    const std::string tiff("Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0", 20);
    std::string app1 = "\xFF\xE1";
    app1 += static_cast<char>((tiff.size() + 2) >> 8);
    app1 += static_cast<char>((tiff.size() + 2) & 0xFF);
    app1 += tiff;
    return jfif.substr(0, 2) + app1 + jfif.substr(4 + app0Length);
}

struct ResizeCase {
    int width, height, percent;
    int newWidth, newHeight;
};

TEST(PictureTools, ResizePercentTable)
{
    const ResizeCase cases[] = {
        {200, 100, 0, 4, 4},      // 0 % counts as 1 %: 2 x 1, raised to 4 x 4
        {100, 300, 1, 4, 4},      //
        {200, 100, 50, 100, 50},  //
        {20, 10, 5000, 200, 100}, // 5000 % is lowered to 1000 %
        {1000, 600, 100, 1000, 600},
    };
    for (const ResizeCase& c : cases) {
        const QImage resized = ResizePercent(filledPicture(c.width, c.height, Qt::red), c.percent);
        EXPECT_EQ(resized.size(), QSize(c.newWidth, c.newHeight)) << c.width << "x" << c.height << " " << c.percent;
    }
    EXPECT_TRUE(ResizePercent(QImage(), 50).isNull());
    const QImage filled = NewFilledBitmap(3, 2, 0x00E0FF);
    EXPECT_EQ(filled.size(), QSize(3, 2));
    EXPECT_EQ(filled.pixel(2, 1), qRgb(255, 224, 0));
}

// The view's zoom steps stop before a scaled plan outgrows its budget: a scanned plan of 8000 x 6000 goes up to
// 150 % (432 MB) but not to 200 % (768 MB); ordinary plans take every step.
TEST(PictureTools, ZoomWithinBudget)
{
    struct Case {
        QSize picture;
        int percent;
        bool within;
    };
    for (const Case& c : {Case{{8000, 6000}, 100, true}, Case{{8000, 6000}, 150, true}, Case{{8000, 6000}, 200, false},
                          Case{{4000, 3000}, 200, true}, Case{{20000, 20000}, 100, false}, Case{{400, 300}, 200, true}})
        EXPECT_EQ(ZoomWithinBudget(c.picture, c.percent), c.within)
            << c.picture.width() << " x " << c.picture.height() << " at " << c.percent;
}

TEST(PictureViews, TurnsAndConvertsPoints)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("plan.png");
    ASSERT_TRUE(filledPicture(400, 200, Qt::white).save(QString::fromStdString(file)));
    TVisualFloorplan visual;
    ASSERT_TRUE(visual.Views.LoadSource(file));
    visual.Angle = 90;
    QPoint p(0, 0);
    visual.PictureToScreen(100, p);
    EXPECT_EQ(p, QPoint(200, 0));
    p = QPoint(400, 200);
    visual.PictureToScreen(100, p);
    EXPECT_EQ(p, QPoint(0, 400));
    // Back again in the displayed 200 x 400 picture.
    p = QPoint(200, 0);
    visual.ScreenToPicture(200, 400, -1, p);
    EXPECT_EQ(p, QPoint(0, 0));
    p = QPoint(30, 70);
    visual.PictureToScreen(100, p);
    visual.ScreenToPicture(200, 400, -1, p);
    EXPECT_EQ(p, QPoint(30, 70));
    // 270 degrees and back.
    visual.Angle = 270;
    p = QPoint(30, 70);
    visual.PictureToScreen(100, p);
    EXPECT_EQ(p, QPoint(70, 370));
    visual.ScreenToPicture(200, 400, -1, p);
    EXPECT_EQ(p, QPoint(30, 70));
    // Zoom 50, not turned: the displayed (51, 51) is the source's (102, 102).
    visual.Angle = 0;
    visual.Zoom = 50;
    p = QPoint(51, 51);
    visual.ScreenToPicture(200, 100, -1, p);
    EXPECT_EQ(p, QPoint(102, 102));
    p = QPoint(101, 101);
    visual.PictureToScreen(0, p);
    EXPECT_EQ(p, QPoint(50, 50));

    // The turned picture: the top row becomes the right-hand column.
    QImage marked = filledPicture(4, 2, Qt::white);
    marked.setPixel(0, 0, qRgb(255, 0, 0));
    const QImage turned = TurnPicture(marked, 90);
    EXPECT_EQ(turned.size(), QSize(2, 4));
    EXPECT_EQ(turned.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(TurnPicture(marked, 270).pixel(0, 3), qRgb(255, 0, 0));
    EXPECT_EQ(TurnPicture(marked, 180).pixel(3, 1), qRgb(255, 0, 0));
    EXPECT_EQ(TurnPicture(marked, 45).size(), marked.size());
}

TEST(PictureViews, CacheReusesTheScaledPictureAndAFailedLoadKeepsTheViews)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("plan.png");
    ASSERT_TRUE(filledPicture(400, 200, Qt::white).save(QString::fromStdString(file)));
    TVisualFloorplan visual;
    EXPECT_EQ(visual.Render(), nullptr);
    ASSERT_TRUE(visual.Views.LoadSource(file));
    visual.Zoom = 50;
    TPictureView* first = visual.Render();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Bitmap.size(), QSize(200, 100));
    EXPECT_EQ(visual.Views.ResampleCount(), 1);
    visual.Angle = 90;
    TPictureView* turned = visual.Render();
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->Bitmap.size(), QSize(100, 200));
    EXPECT_EQ(visual.Views.ResampleCount(), 1) << "the scaled picture is reused";
    const int views = visual.Views.Count();
    visual.Angle = 0;
    (void)visual.Render();
    EXPECT_EQ(visual.Views.Count(), views) << "a render at a known key replaces its picture";
    // The source view stays the picture as loaded, never the drawn one.
    EXPECT_EQ(visual.Views.Source()->Bitmap.size(), QSize(400, 200));
    EXPECT_NE(visual.Views.Source()->Bitmap.constBits(), first->Bitmap.constBits());

    EXPECT_FALSE(visual.Views.LoadSource(dir.file("missing.png")));
    testsupport::writeFileBytes(dir.file("broken.png"), "\x89PNG\r\n\x1a\nbroken");
    EXPECT_FALSE(visual.Views.LoadSource(dir.file("broken.png")));
    EXPECT_FALSE(visual.Views.LoadSource(""));
    EXPECT_EQ(visual.Views.Count(), views);
    EXPECT_EQ(visual.Views.FileName(), file);
}

// Zooming and turning a plan back and forth keeps the views within their budget: the source and the views of the
// current render stay, the ones used longest ago go, and the current zoom is not resampled again.
TEST(PictureViews, TheViewsOfOnePlanStayWithinTheirBudget)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("plan.png");
    ASSERT_TRUE(filledPicture(400, 300, Qt::white).save(QString::fromStdString(file)));
    TVisualFloorplan visual;
    ASSERT_TRUE(visual.Views.LoadSource(file));
    const std::int64_t source = visual.Views.Bytes();
    visual.Views.BudgetBytes = 4 * source;
    for (const int zoom : {150, 200, 50, 25, 12, 100, 150, 200, 150}) {
        for (const std::uint16_t angle : {0, 90}) {
            visual.Zoom = static_cast<std::uint16_t>(zoom);
            visual.Angle = angle;
            ASSERT_NE(visual.Render(), nullptr) << zoom;
            const std::int64_t inUse =
                source + 2 * visual.Views.Find(TViewKey{0, visual.Zoom, 0, 0})->Bitmap.sizeInBytes();
            EXPECT_LE(visual.Views.Bytes(), std::max(visual.Views.BudgetBytes, inUse)) << zoom << " " << angle;
            EXPECT_EQ(visual.Views.Source()->Bitmap.size(), QSize(400, 300));
        }
    }
    const int resamples = visual.Views.ResampleCount();
    (void)visual.Render();
    EXPECT_EQ(visual.Views.ResampleCount(), resamples) << "the current zoom stays cached";
}

TEST(PictureViews, GreyModeGreysThePlanButNotTheSymbolsKey)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("plan.png");
    ASSERT_TRUE(filledPicture(40, 20, QColor(200, 50, 50)).save(QString::fromStdString(file)));
    TVisualFloorplan visual;
    ASSERT_TRUE(visual.Views.LoadSource(file));
    visual.Props.Gray = true;
    TPictureView* grey = visual.Render();
    ASSERT_NE(grey, nullptr);
    const QRgb pixel = grey->Bitmap.pixel(5, 5);
    EXPECT_EQ(qRed(pixel), qGreen(pixel));
    EXPECT_EQ(qGreen(pixel), qBlue(pixel));
    EXPECT_EQ(grey->Key.Gray, 1);
    visual.Props.Gray = false;
    EXPECT_EQ(visual.Render()->Bitmap.pixel(5, 5), qRgb(200, 50, 50));
}

TEST(MakeJpegFile, KeepsJfifConvertsTheRestAndRefusesDamagedMetafiles)
{
    testsupport::TempDir dir;
    const QImage picture = noisyPicture(64, 48);
    const std::string jfif = jpegBytes(picture, 90);
    ASSERT_GE(jfif.size(), 600U);
    ASSERT_EQ(jfif.substr(6, 4), "JFIF");
    const std::string jpg = dir.file("plan.JPG");
    testsupport::writeFileBytes(jpg, jfif);
    EXPECT_EQ(MakeJpegFile(jpg), jpg);

    const std::string tempFolder = getInstanceTempFolder(true);
    const std::string exif = dir.file("camera.jpg");
    testsupport::writeFileBytes(exif, exifOnly(jfif));
    const std::string converted = MakeJpegFile(exif);
    ASSERT_FALSE(converted.empty());
    EXPECT_NE(converted, exif);
    EXPECT_TRUE(converted.starts_with(tempFolder)) << converted;
    EXPECT_EQ(testsupport::readFileBytes(converted).substr(6, 4), "JFIF");

    const std::string png = dir.file("plan.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(png)));
    const std::string fromPng = MakeJpegFile(png);
    ASSERT_FALSE(fromPng.empty());
    EXPECT_TRUE(fromPng.starts_with(tempFolder)) << fromPng;
    EXPECT_EQ(testsupport::readFileBytes(fromPng),
              jpegBytes(PictureToBitmap(picture.convertToFormat(QImage::Format_ARGB32)), 95));

    // A small JFIF below 600 bytes is converted, not used as it is.
    const std::string tiny = dir.file("tiny.jpg");
    testsupport::writeFileBytes(
        tiny, jpegBytes(filledPicture(8, 8, Qt::white).convertToFormat(QImage::Format_Grayscale8), 50));
    ASSERT_LT(testsupport::readFileBytes(tiny).size(), 600U);
    const std::string fromTiny = MakeJpegFile(tiny);
    EXPECT_FALSE(fromTiny.empty());
    EXPECT_NE(fromTiny, tiny);

    for (const char* name : {"plan.wmf", "plan.emf", "plan.EMF"}) {
        testsupport::writeFileBytes(dir.file(name), std::string(200, '\x01'));
        EXPECT_EQ(MakeJpegFile(dir.file(name)), "") << name;
    }
    // Damaged pictures and a file that is no picture.
    testsupport::writeFileBytes(dir.file("broken.jpg"), jfif.substr(0, 20) + std::string(700, '\x55'));
    testsupport::writeFileBytes(dir.file("broken.png"), "\x89PNG\r\n\x1a\n" + std::string(50, 'x'));
    testsupport::writeFileBytes(dir.file("notes.txt"), "no picture here");
    for (const char* name : {"broken.jpg", "broken.png", "notes.txt", "missing.png"})
        EXPECT_EQ(MakeJpegFile(dir.file(name)), "") << name;
    EXPECT_EQ(MakeJpegFile(""), "");
}

// A scanned plan of 8000 x 6000 pixels (192 MB as 32 bits) is read and taken as it is; one whose header claims
// 20000 x 20000 is refused before its memory is taken.
TEST(MakeJpegFile, AScannedPlanLoadsWithinTheReadersBudget)
{
    testsupport::TempDir dir;
    const std::string scan = dir.file("scan.jpg");
    {
        QImage picture(8000, 6000, QImage::Format_RGB888);
        picture.fill(Qt::white);
        QPainter(&picture).fillRect(100, 100, 400, 300, Qt::black);
        ASSERT_TRUE(picture.save(QString::fromStdString(scan), "JPEG", 50));
    }
    const QImage loaded = LoadPictureFile(scan);
    ASSERT_EQ(loaded.size(), QSize(8000, 6000));
    EXPECT_LT(qRed(loaded.pixel(300, 250)), 30);
    EXPECT_EQ(MakeJpegFile(scan), scan);

    // The frame header (FFC0) of a small colour JPEG made to claim 20000 x 20000 pixels.
    std::string claimed = jpegBytes(noisyPicture(64, 48), 90);
    const std::size_t frame = claimed.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    for (const std::size_t at : {frame + 5, frame + 7}) {
        claimed[at] = static_cast<char>(20000 >> 8);
        claimed[at + 1] = static_cast<char>(20000 & 0xFF);
    }
    testsupport::writeFileBytes(dir.file("huge.jpg"), claimed);
    EXPECT_TRUE(LoadPictureFile(dir.file("huge.jpg")).isNull());
    EXPECT_EQ(MakeJpegFile(dir.file("huge.jpg")), "");
}

TEST(MakeJpegFile, MetafileRenderSize)
{
    struct Case {
        int width, height;
        QSize render;
    };
    // The doubled size is halved again until it fits the drawing budget: a small picture is not drawn at
    // 12800 x 6400, nor one that claims 8000 x 8000 at 16000 x 16000.
    for (const Case& c :
         {Case{100, 50, {6400, 3200}}, Case{9000, 100, {9000, 100}}, Case{4000, 10, {8000, 20}},
          Case{3999, 3999, {3999, 3999}}, Case{8000, 8000, {4000, 4000}}, Case{8001, 20000, {2000, 5000}},
          Case{5000, 3000, {5000, 3000}}, Case{9, 500, {}}, Case{500, 9, {}}, Case{100000, 10, {}}})
        EXPECT_EQ(MetafileRenderSize(c.width, c.height), c.render) << c.width << " x " << c.height;
}

// Both samples are 100 x 50 with a red right half: stored at 3200 x 1600, white on the left, red on the right.
TEST(MakeJpegFile, DrawsMetafilesAndRefusesTruncatedOnes)
{
    testsupport::TempDir dir;
    const std::string tempFolder = getInstanceTempFolder(true);
    const std::pair<const char*, QByteArray> samples[] = {{"plan.emf", metafile_samples::Emf()},
                                                          {"PLAN.WMF", metafile_samples::Wmf()}};
    for (const auto& [name, bytes] : samples) {
        const std::string path = dir.file(name);
        testsupport::writeFileBytes(path, bytes.toStdString());
        const std::string jpeg = MakeJpegFile(path);
        ASSERT_FALSE(jpeg.empty()) << name;
        EXPECT_TRUE(jpeg.starts_with(tempFolder)) << jpeg;
        EXPECT_EQ(testsupport::readFileBytes(jpeg).substr(6, 4), "JFIF") << name;
        const QImage stored(QString::fromStdString(jpeg));
        ASSERT_EQ(stored.size(), QSize(3200, 1600)) << name;
        for (const QPoint at : {QPoint(50, 50), QPoint(1500, 800), QPoint(50, 1550)}) {
            const QColor c = stored.pixelColor(at);
            EXPECT_GT(c.red() + c.green() + c.blue(), 3 * 240) << name << " " << at.x() << "," << at.y();
        }
        for (const QPoint at : {QPoint(1650, 50), QPoint(2500, 800), QPoint(3150, 1550)}) {
            const QColor c = stored.pixelColor(at);
            EXPECT_GT(c.red(), 240) << name << " " << at.x() << "," << at.y();
            EXPECT_LT(c.green() + c.blue(), 30) << name << " " << at.x() << "," << at.y();
        }

        // Cut before its end record: no picture.
        const std::string cut = dir.file(std::string("cut-") + name);
        testsupport::writeFileBytes(cut, bytes.left(bytes.size() - 6).toStdString());
        EXPECT_EQ(MakeJpegFile(cut), "") << name;
    }
}

// A metafile that the helper checks but then cannot draw within its limits gives no picture, not a white one.
TEST(MakeJpegFile, AMetafileTheHelperCannotDrawGivesNoPicture)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("plan.emf");
    testsupport::writeFileBytes(path, metafile_samples::Emf().toStdString());
    // Answers the check (no bitmap asked for) as the helper does, and crashes when asked to draw.
    const std::string checksOnly = dir.file("checks-only");
    testsupport::writeFileBytes(checksOnly, "#!/bin/bash\ncat >/dev/null\nif [ \"$3\" = 0 ]; then echo '100 50 0 0'; "
                                            "else kill -SEGV $$; fi\n");
    std::filesystem::permissions(checksOnly, std::filesystem::perms::owner_all);
    const std::string helper = metafileConverterProgram();
    setMetafileConverterProgram(checksOnly);
    const std::string jpeg = MakeJpegFile(path);
    setMetafileConverterProgram(helper);
    EXPECT_EQ(jpeg, "");
}

// The status log lives only in memory: a metafile the helper refuses leaves its reason and the file in the error
// log, when the settings name one, in the user's language as the other picture refusals (a German log read
// "The metafile converter is missing"), and the reason goes to the box.
TEST(MakeJpegFile, ARefusedMetafileLeavesItsReasonInTheErrorLog)
{
    LanguageScope german(lngGerman, true);
    testsupport::TempDir dir;
    const std::string path = dir.file("plan.emf");
    testsupport::writeFileBytes(path, metafile_samples::Emf().toStdString());
    const std::string helper = metafileConverterProgram();
    const TMetafileConverterLimits limits = metafileConverterLimits();
    TMetafileConverterLimits tight = limits;
    tight.timeoutMs = 1000;
    const auto standIn = [&dir](const std::string& name, const std::string& body) {
        const std::string script = dir.file(name);
        testsupport::writeFileBytes(script, "#!/bin/bash\ncat >/dev/null\n" + body + "\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        return script;
    };
    const std::pair<std::string, const char*> cases[] = {
        {dir.file("no-such-helper"), "Das Umwandlungsprogramm f\xC3\xBCr Metadateien fehlt."},
        {standIn("hanging", "sleep 10"), "Die Umwandlung der Metadatei hat zu lange gedauert."},
        {standIn("crashing", "kill -SEGV $$"), "Das Umwandlungsprogramm f\xC3\xBCr Metadateien ist abgest\xC3\xBCrzt."},
        {standIn("greedy", "exit 3"), "Die Metadatei braucht zum Umwandeln zu viel Speicher."},
        // Passes the check and crashes when asked to draw.
        {standIn("drawing-crashes", "if [ \"$3\" = 0 ]; then echo '100 50 0 0'; else kill -SEGV $$; fi"),
         "Das Umwandlungsprogramm f\xC3\xBCr Metadateien ist abgest\xC3\xBCrzt."},
    };
    const std::string savedLog = ErrorLogFile;
    ErrorLogFile = dir.file("logs/errors.log");
    for (const auto& [converter, reason] : cases) {
        std::filesystem::remove(ErrorLogFile);
        setMetafileConverterProgram(converter);
        // Only the converter that never ends waits for the short limit; the others keep the program's, so that a
        // loaded machine does not turn their refusal into a timeout.
        setMetafileConverterLimits(converter == dir.file("hanging") ? tight : limits);
        std::string told;
        EXPECT_EQ(MakeJpegFile(path, &told), "") << converter;
        EXPECT_EQ(told, reason);
        const std::string log = testsupport::readFileBytes(ErrorLogFile);
        EXPECT_NE(log.find(std::string("\tError\t") + reason + "\t" + path + "\r\n"), std::string::npos)
            << converter << ": " << log;
    }
    // A damaged file is refused before the helper runs; an English station reads English.
    const std::string cut = dir.file("cut.emf");
    testsupport::writeFileBytes(cut, metafile_samples::Emf().left(60).toStdString());
    std::string told;
    EXPECT_EQ(MakeJpegFile(cut, &told), "");
    EXPECT_EQ(told, "Die Metadatei ist besch\xC3\xA4"
                    "digt oder kann nicht umgewandelt werden.");
    german.env().switchLanguage(lngEnglish, lngEnglish);
    setMetafileConverterProgram(dir.file("no-such-helper"));
    EXPECT_EQ(MakeJpegFile(path, &told), "");
    EXPECT_EQ(told, "The metafile converter is missing.");
    std::filesystem::remove_all(dir.file("logs"));
    ErrorLogFile.clear();
    setMetafileConverterProgram(dir.file("no-such-helper"));
    EXPECT_EQ(MakeJpegFile(path), "");
    setMetafileConverterProgram(helper);
    setMetafileConverterLimits(limits);
    ErrorLogFile = savedLog;
    EXPECT_FALSE(std::filesystem::exists(dir.file("logs"))) << "no error log named, none written";
}

TEST(CopyFileReplacing, ReplacesWholeOrLeavesTheTargetAsItWas)
{
    testsupport::TempDir dir;
    const std::string source = dir.file("new.jpg");
    testsupport::writeFileBytes(source, std::string(5000, 'n'));
    const std::string target = dir.file("Images/Floorplan/0001-4547.jpg");
    ASSERT_TRUE(CopyFileReplacing(source, target)) << "the folder is made";
    EXPECT_EQ(testsupport::readFileBytes(target), std::string(5000, 'n'));
    testsupport::writeFileBytes(source, std::string(3000, 'm'));
    {
        const testsupport::FileSizeLimit limit(1000);
        EXPECT_FALSE(CopyFileReplacing(source, target));
    }
    EXPECT_EQ(testsupport::readFileBytes(target), std::string(5000, 'n'));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.file("Images/Floorplan")))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary file is left";
    EXPECT_FALSE(CopyFileReplacing(dir.file("missing.jpg"), target));
    // A folder that cannot be made.
    testsupport::writeFileBytes(dir.file("Blocked"), "x");
    EXPECT_FALSE(CopyFileReplacing(source, dir.file("Blocked/Floorplan/a.jpg")));
}

class RenderWithSymbolsTest : public FloorplanDbTest
{
};

// The symbols are drawn on the unturned picture and turn with it; the cached plan stays without them.
TEST_F(RenderWithSymbolsTest, SymbolsTurnWithThePlan)
{
    doorColours() = TDoorColours{};
    const std::string file = dir.file("plan.png");
    ASSERT_TRUE(filledPicture(400, 200, Qt::white).save(QString::fromStdString(file)));
    const std::int32_t plan = rawPlan(40, "EG");
    (void)rawSymbol(plan, {{"xy", "50;30"}, {"dim", "40"}, {"rot", "0"}});
    TVisualFloorplan visual;
    visual.FloorplanId = plan;
    ASSERT_TRUE(visual.Views.LoadSource(file));
    TPictureView* shown = visual.Render();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Bitmap.pixel(50, 30), qRgb(255, 224, 0));
    visual.Angle = 90;
    shown = visual.Render();
    QPoint p(50, 30);
    visual.PictureToScreen(100, p);
    EXPECT_EQ(shown->Bitmap.pixel(p), qRgb(255, 224, 0));
    EXPECT_EQ(visual.Views.Source()->Bitmap.pixel(50, 30), qRgb(255, 255, 255));
}

} // namespace

namespace
{

// A raster picture refused as a floor plan or as a person's photo gives its reason, in the program's language, to the
// caller's box and, with the file, to the error log; never the reader's own "unknown error".
TEST(RasterPictures, ARefusedPictureLeavesItsReasonInTheErrorLog)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("folder.png"));
    testsupport::writeFileBytes(dir.file("text.png"), "no picture at all");
    {
        QImage small(40, 40, QImage::Format_RGB32);
        small.fill(Qt::blue);
        ASSERT_TRUE(small.save(QString::fromStdString(dir.file("whole.png")), "PNG"));
        const std::string bytes = testsupport::readFileBytes(dir.file("whole.png"));
        testsupport::writeFileBytes(dir.file("cut.png"), bytes.substr(0, bytes.size() / 2));
    }
    {
        // A bitmap header claiming 16,000 x 16,000 pixels (a gigabyte), and no pixels.
        std::string bmp = "BM";
        const auto put = [&bmp](std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                bmp += static_cast<char>(value >> (8 * i) & 0xFF);
        };
        put(54, 4), put(0, 4), put(54, 4), put(40, 4), put(16000, 4), put(16000, 4), put(1, 2), put(24, 2);
        put(0, 4), put(0, 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
        testsupport::writeFileBytes(dir.file("huge.bmp"), bmp);
    }
    const std::pair<const char*, const char*> cases[] = {
        {"none.png", "Die Bilddatei wurde nicht gefunden."},
        {"folder.png", "Der Name bezeichnet einen Ordner, keine Bilddatei."},
        {"text.png", "Die Datei ist kein Bild in einem bekannten Format."},
        {"cut.png", "Das Bild ist beschädigt."},
        {"huge.bmp", "Das Bild ist größer als "}, // the reader's limit in MB, then "(16000 x 16000 Pixel)."
    };
    const std::string savedLog = ErrorLogFile;
    ErrorLogFile = dir.file("logs/errors.log");
    for (const auto& [name, reason] : cases) {
        const std::string path = dir.file(name);
        for (const bool photo : {false, true}) {
            std::filesystem::remove(ErrorLogFile);
            std::string told;
            if (photo) {
                QImage bitmap;
                EXPECT_FALSE(LoadPictureIntoBitmap(path, bitmap, &told)) << name;
            } else {
                EXPECT_EQ(MakeJpegFile(path, &told), "") << name;
            }
            EXPECT_EQ(told.rfind(reason, 0), 0U) << name << ": " << told;
            const std::string log = testsupport::readFileBytes(ErrorLogFile);
            EXPECT_EQ(log.find("Unbekannter Fehler"), std::string::npos) << log;
            EXPECT_EQ(log.find("Unknown error"), std::string::npos) << log;
            const std::size_t at = log.find(std::string("\tError\t") + reason);
            EXPECT_NE(at, std::string::npos) << name << (photo ? " as a photo: " : " as a plan: ") << log;
            EXPECT_NE(log.find("\t" + path + "\r\n", at == std::string::npos ? 0 : at), std::string::npos) << log;
        }
    }
    ErrorLogFile = savedLog;
    std::filesystem::remove_all(dir.file("logs"));
}

} // namespace
