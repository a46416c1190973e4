#include "foundation/GdiPlusUnit.h"
#include "foundation/MetafileConverter.h"
#include "foundation/MyMetafile.h"
#include "foundation/PgmSet.h"

#include "support/MetafileSamples.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace
{

std::u16string u16(const std::string& s)
{
    return QString::fromStdString(s).toStdU16String();
}

// One red pixel.
const std::string kGif1x1("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
                          "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                          35);

// The start of an enhanced metafile: header record 1 of 108 bytes, " EMF" at offset 40.
std::string emfHeader()
{
    std::string bytes(108, '\0');
    bytes[0] = 1;
    bytes[4] = 108;
    bytes.replace(40, 4, " EMF");
    return bytes;
}

TEST(Pictures, LoadsFormatsBeyondTheToolkitsOwn)
{
    testsupport::TempDir dir;
    testsupport::writeFileBytes(dir.file("plan.gif"), kGif1x1);
    QImage picture = loadPictureViaGdiPlus(u16(dir.file("plan.gif")));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(1, 1));
    EXPECT_EQ(QColor(picture.pixel(0, 0)), QColor(Qt::red));

    // The content decides, not the name.
    testsupport::writeFileBytes(dir.file("misnamed.png"), kGif1x1);
    EXPECT_FALSE(loadPictureViaGdiPlus(u16(dir.file("misnamed.png"))).isNull());
}

TEST(Pictures, UnreadableFilesGiveNoPicture)
{
    testsupport::TempDir dir;
    testsupport::writeFileBytes(dir.file("plan.emf"), emfHeader());
    testsupport::writeFileBytes(dir.file("broken.gif"), kGif1x1.substr(0, 12));
    testsupport::writeFileBytes(dir.file("empty.bmp"), "");
    for (const char* name : {"plan.emf", "broken.gif", "empty.bmp", "missing.png"})
        EXPECT_TRUE(loadPictureViaGdiPlus(u16(dir.file(name))).isNull()) << name;
    EXPECT_TRUE(loadPictureViaGdiPlus(u"").isNull());
}

TEST(Metafile, SizeWithoutPicture)
{
    TMetafile metafile;
    EXPECT_TRUE(metafile.GetEmpty());
    metafile.SetWidth(640);
    metafile.SetHeight(480);
    EXPECT_EQ(metafile.GetWidth(), 640);

    TMetafile copy;
    copy.Assign(&metafile);
    EXPECT_EQ(copy.GetWidth(), 640);
    EXPECT_EQ(copy.GetHeight(), 480);
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.GetEmpty());

    // Nothing to write while empty.
    std::stringstream stream;
    EXPECT_NE(metafile.SaveToStream(stream).code, Status::Ok);
    EXPECT_TRUE(stream.str().empty());
}

struct MetafileSample {
    const char* name;
    QByteArray (*bytes)();
};

const MetafileSample kSamples[] = {{"plan.emf", metafile_samples::Emf}, {"plan.wmf", metafile_samples::Wmf}};

// Drawn at twice its size onto white: the left half stays white, the right half is the red rectangle.
void expectDrawn(const TMetafile& metafile, const char* name)
{
    QImage canvas(200, 100, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        metafile.Draw(painter, QRect(0, 0, 200, 100));
    }
    for (const QPoint at : {QPoint(5, 5), QPoint(95, 50), QPoint(5, 95)})
        EXPECT_EQ(QColor(canvas.pixel(at)), QColor(Qt::white)) << name << " " << at.x() << "," << at.y();
    for (const QPoint at : {QPoint(105, 5), QPoint(150, 50), QPoint(195, 95)})
        EXPECT_EQ(QColor(canvas.pixel(at)), QColor(Qt::red)) << name << " " << at.x() << "," << at.y();
}

TEST(Metafile, LoadsDrawsAndWritesBackEmfAndWmf)
{
    testsupport::TempDir dir;
    for (const MetafileSample& sample : kSamples) {
        const QByteArray bytes = sample.bytes();
        const std::string path = dir.file(sample.name);
        testsupport::writeFileBytes(path, bytes.toStdString());

        TMetafile fromFile;
        const TStatusResult loaded = fromFile.LoadFromFile(path);
        ASSERT_EQ(loaded.code, Status::Ok) << sample.name << ": " << loaded.message;
        EXPECT_FALSE(fromFile.GetEmpty());
        EXPECT_EQ(fromFile.GetWidth(), 100) << sample.name;
        EXPECT_EQ(fromFile.GetHeight(), 50) << sample.name;
        expectDrawn(fromFile, sample.name);

        std::stringstream in(bytes.toStdString());
        TMetafile fromStream;
        ASSERT_EQ(fromStream.LoadFromStream(in).code, Status::Ok) << sample.name;
        expectDrawn(fromStream, sample.name);

        // A copy shares the picture and outlives the original.
        auto original = std::make_unique<TMetafile>();
        ASSERT_EQ(original->LoadFromFile(path).code, Status::Ok);
        TMetafile copy;
        copy.Assign(original.get());
        original.reset();
        expectDrawn(copy, sample.name);

        std::stringstream out;
        ASSERT_EQ(copy.SaveToStream(out).code, Status::Ok);
        EXPECT_EQ(out.str(), bytes.toStdString()) << sample.name;
        const std::string saved = dir.file(std::string("saved-") + sample.name);
        ASSERT_EQ(copy.SaveToFile(saved).code, Status::Ok);
        EXPECT_EQ(testsupport::readFileBytes(saved), bytes.toStdString()) << sample.name;
    }
}

TEST(Metafile, DamagedFilesGiveAnErrorAndAnEmptyPicture)
{
    testsupport::TempDir dir;
    std::vector<std::pair<std::string, QByteArray>> cases;
    for (const MetafileSample& sample : kSamples) {
        const QByteArray bytes = sample.bytes();
        // Every cut, from inside the header to just before the end record's last byte.
        for (qsizetype length = 0; length < bytes.size(); ++length)
            cases.emplace_back(std::string(sample.name) + " cut at " + std::to_string(length), bytes.left(length));
    }
    QByteArray emfLyingSize = metafile_samples::Emf();
    emfLyingSize[48] = static_cast<char>(0xF0); // claims more bytes than the file has
    cases.emplace_back("EMF with a wrong total size", emfLyingSize);
    QByteArray wmfLongRecord = metafile_samples::Wmf();
    wmfLongRecord[22 + 18] = static_cast<char>(0x70); // first record reaches past the end
    cases.emplace_back("WMF with an oversized record", wmfLongRecord);
    QByteArray emfHugeFrame = metafile_samples::Emf();
    for (const auto& [at, value] :
         {std::pair{24, 0x80000000U}, std::pair{32, 0x7FFFFFFFU}, std::pair{72, 0x7FFFFFFFU}, std::pair{80, 1U}})
        for (int i = 0; i < 4; ++i)
            emfHugeFrame[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    cases.emplace_back("EMF whose frame and device size overflow a pixel count", emfHugeFrame);
    cases.emplace_back("header only", QByteArray::fromStdString(emfHeader()));
    cases.emplace_back("a GIF", QByteArray::fromStdString(kGif1x1));

    for (const auto& [label, bytes] : cases) {
        const std::string path = dir.file("damaged.emf");
        testsupport::writeFileBytes(path, bytes.toStdString());
        TMetafile metafile;
        ASSERT_EQ(metafile.LoadFromFile(dir.file(kSamples[0].name)).code, Status::FileNotFound);
        // A failed load also drops a picture loaded before.
        std::stringstream good(metafile_samples::Emf().toStdString());
        ASSERT_EQ(metafile.LoadFromStream(good).code, Status::Ok);
        const TStatusResult result = metafile.LoadFromFile(path);
        EXPECT_NE(result.code, Status::Ok) << label;
        EXPECT_FALSE(result.message.empty()) << label;
        EXPECT_TRUE(metafile.GetEmpty()) << label;
        EXPECT_EQ(metafile.GetWidth(), 0) << label;
    }
}

// The program finds its helper beside its own file, as the installation puts it.
TEST(Metafile, TheConverterLiesBesideTheProgram)
{
    const std::string helper = metafileConverterProgram();
    const std::string folder = gPgmSet.programFileFolder;
    setMetafileConverterProgram("");
    gPgmSet.programFileFolder = "/opt/clavora/";
    EXPECT_EQ(metafileConverterProgram(), "/opt/clavora/clavora-metafile");
    gPgmSet.programFileFolder = folder;
    setMetafileConverterProgram(helper);
}

// A crafted file must not stop or end the program: the converter runs apart, within a time and memory limit, and
// whatever it does costs one refused picture. The next good file converts as before.
TEST(Metafile, AConverterThatHangsCrashesOrGrowsCostsOneRefusal)
{
    const std::string helper = metafileConverterProgram();
    const TMetafileConverterLimits limits = metafileConverterLimits();
    TMetafileConverterLimits tight = limits;
    tight.timeoutMs = 2000;
    tight.addressSpaceBytes = std::uint64_t(512) << 20;
    setMetafileConverterLimits(tight);
    const std::string progs = TEST_PROGS_DIR;
    struct Case {
        const char* label;
        std::string converter;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"WMF whose bitmap header claims size 0 (libwmf loops)", helper, metafile_samples::WmfWithEmptyBitmapHeader()},
        {"a converter that crashes", progs + "/foundation_metafile_crash", metafile_samples::Emf()},
        {"a converter that takes memory without end", progs + "/foundation_metafile_greedy", metafile_samples::Emf()},
        {"no converter", progs + "/no-such-converter", metafile_samples::Wmf()},
    };
    for (const Case& c : cases) {
        setMetafileConverterProgram(c.converter);
        std::stringstream in(c.bytes.toStdString());
        TMetafile metafile;
        const TStatusResult result = metafile.LoadFromStream(in);
        EXPECT_NE(result.code, Status::Ok) << c.label;
        EXPECT_FALSE(result.message.empty()) << c.label;
        EXPECT_TRUE(metafile.GetEmpty()) << c.label;

        setMetafileConverterProgram(helper);
        std::stringstream good(metafile_samples::Wmf().toStdString());
        EXPECT_EQ(metafile.LoadFromStream(good).code, Status::Ok) << "after " << c.label;
    }
    setMetafileConverterLimits(limits);
}

} // namespace
