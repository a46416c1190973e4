#include "foundation/GdiPlusUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MetafileConverter.h"
#include "foundation/MyMetafile.h"
#include "foundation/PgmSet.h"
#include "foundation/StatusMsgList.h"

#include "support/MetafileSamples.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <filesystem>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace
{

std::u16string pathU16(const std::string& s)
{
    return QString::fromStdString(s).toStdU16String();
}

// A stand-in helper: a shell script in the test's folder.
std::string writeScript(const testsupport::TempDir& dir, const std::string& name, const std::string& body)
{
    const std::string path = dir.file(name);
    testsupport::writeFileBytes(path, "#!/bin/bash\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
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
    QImage picture = loadPictureViaGdiPlus(pathU16(dir.file("plan.gif")));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(1, 1));
    EXPECT_EQ(QColor(picture.pixel(0, 0)), QColor(Qt::red));

    // The content decides, not the name.
    testsupport::writeFileBytes(dir.file("misnamed.png"), kGif1x1);
    EXPECT_FALSE(loadPictureViaGdiPlus(pathU16(dir.file("misnamed.png"))).isNull());
}

TEST(Pictures, UnreadableFilesGiveNoPicture)
{
    testsupport::TempDir dir;
    testsupport::writeFileBytes(dir.file("plan.emf"), emfHeader());
    testsupport::writeFileBytes(dir.file("broken.gif"), kGif1x1.substr(0, 12));
    testsupport::writeFileBytes(dir.file("empty.bmp"), "");
    for (const char* name : {"plan.emf", "broken.gif", "empty.bmp", "missing.png"})
        EXPECT_TRUE(loadPictureViaGdiPlus(pathU16(dir.file(name))).isNull()) << name;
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

    // A failed load also drops a picture held before: one loaded once and handed to each case, so that the cases
    // cost no helper run beyond their own.
    TMetafile loaded;
    std::stringstream good(metafile_samples::Emf().toStdString());
    ASSERT_EQ(loaded.LoadFromStream(good).code, Status::Ok);
    for (const auto& [label, bytes] : cases) {
        const std::string path = dir.file("damaged.emf");
        testsupport::writeFileBytes(path, bytes.toStdString());
        TMetafile metafile;
        ASSERT_EQ(metafile.LoadFromFile(dir.file(kSamples[0].name)).code, Status::FileNotFound);
        metafile.Assign(&loaded);
        ASSERT_FALSE(metafile.GetEmpty());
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
// whatever it does costs one refused picture. The next good file converts as before. Each cause leaves its own line
// in the status log, so that an administrator can tell a missing helper from a bad file.
TEST(Metafile, AConverterThatHangsCrashesOrGrowsCostsOneRefusal)
{
    testsupport::TempDir dir;
    const std::string helper = metafileConverterProgram();
    const TMetafileConverterLimits limits = metafileConverterLimits();
    TMetafileConverterLimits tight = limits;
    const std::string progs = TEST_PROGS_DIR;
    struct Case {
        const char* label;
        std::string converter;
        QByteArray bytes;
        const char* logged;
        std::uint64_t addressSpaceMb = 512;
        // Only the converter that never ends waits for the time limit; the others keep the program's, so that a
        // loaded machine does not turn their refusal into a timeout.
        int timeoutMs = TMetafileConverterLimits{}.timeoutMs;
    };
    const Case cases[] = {
        {"WMF whose bitmap header claims size 0 (libwmf loops)", helper, metafile_samples::WmfWithEmptyBitmapHeader(),
         "took longer than 1 s", 512, 1000},
        {"a converter that crashes", progs + "/foundation_metafile_crash", metafile_samples::Emf(), "crashed"},
        {"a converter that takes memory without end", progs + "/foundation_metafile_greedy", metafile_samples::Emf(),
         "more memory than the helper may take (512 MB)"},
        {"a legal plan of more shapes than the helper's memory can draw", helper,
         metafile_samples::EmfOfRectangles(400000), "more memory than the helper may take (256 MB)", 256},
        {"no converter", progs + "/no-such-converter", metafile_samples::Wmf(), "helper program is missing"},
        {"a converter that answers more pixels than allowed",
         writeScript(dir, "boundless", "echo '100 50 40000 40000'\nexec cat /dev/zero\n"), metafile_samples::Emf(),
         "no bitmap within the allowed size"},
    };
    for (const Case& c : cases) {
        tight.addressSpaceBytes = c.addressSpaceMb << 20;
        tight.timeoutMs = c.timeoutMs;
        setMetafileConverterLimits(tight);
        setMetafileConverterProgram(c.converter);
        std::stringstream in(c.bytes.toStdString());
        TMetafile metafile;
        const int logged = gStatusLog->count();
        const TStatusResult result = metafile.LoadFromStream(in);
        EXPECT_NE(result.code, Status::Ok) << c.label;
        EXPECT_FALSE(result.message.empty()) << c.label;
        EXPECT_TRUE(metafile.GetEmpty()) << c.label;
        ASSERT_EQ(gStatusLog->count(), logged + 1) << c.label;
        EXPECT_NE(gStatusLog->last()->detail.find(c.logged), std::string::npos)
            << c.label << ": " << gStatusLog->last()->detail;
        EXPECT_EQ(gStatusLog->last()->info, c.converter) << c.label;

        // The good picture under the program's own limits: a case's short one would time a loaded machine.
        setMetafileConverterLimits(limits);
        setMetafileConverterProgram(helper);
        std::stringstream good(metafile_samples::Wmf().toStdString());
        EXPECT_EQ(metafile.LoadFromStream(good).code, Status::Ok) << "after " << c.label;
    }
    setMetafileConverterLimits(limits);
}

// A legal plan of many small shapes costs the helper, never the program: what the program takes from the helper
// is a bitmap of at most the allowed pixels, however much the picture costs to draw.
TEST(Metafile, APlanOfManyShapesReachesTheProgramAsABitmapWithinTheBudget)
{
    testsupport::TempDir dir;
    const std::string helper = metafileConverterProgram();
    const TMetafileConverterLimits limits = metafileConverterLimits();
    TMetafileConverterLimits small = limits;
    small.maxBitmapPixels = std::int64_t(1) << 20;
    setMetafileConverterLimits(small);
    // Keeps a copy of the helper's answer.
    const std::string answerFile = dir.file("answer");
    setMetafileConverterProgram(
        writeScript(dir, "recording", "set -o pipefail\n'" + helper + "' \"$@\" | tee '" + answerFile + "'\n"));
    const std::string path = dir.file("plan.emf");
    testsupport::writeFileBytes(path, metafile_samples::EmfOfRectangles(20000).toStdString());
    TMetafile metafile;
    const TStatusResult loaded = metafile.LoadFromFile(path);
    ASSERT_EQ(loaded.code, Status::Ok) << loaded.message;
    EXPECT_EQ(metafile.GetWidth(), 2000);
    EXPECT_EQ(metafile.GetHeight(), 160);
    // Drawn larger than the budget allows: the helper draws it within the budget, and the program stretches that.
    QImage canvas(4000, 320, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        metafile.Draw(painter, canvas.rect());
    }
    setMetafileConverterProgram(helper);
    setMetafileConverterLimits(limits);
    ASSERT_EQ(metafile.lastDrawResult().code, Status::Ok) << metafile.lastDrawResult().message;

    const std::string answer = testsupport::readFileBytes(answerFile);
    const std::size_t lineEnd = answer.find('\n');
    ASSERT_NE(lineEnd, std::string::npos);
    const QList<QByteArray> fields = QByteArray::fromStdString(answer.substr(0, lineEnd)).split(' ');
    ASSERT_EQ(fields.size(), 4) << answer.substr(0, std::min<std::size_t>(lineEnd, 80));
    const std::int64_t pixels = std::int64_t(fields[2].toInt()) * fields[3].toInt();
    EXPECT_GT(pixels, 0);
    EXPECT_LE(pixels, small.maxBitmapPixels);
    EXPECT_EQ(answer.size() - lineEnd - 1, static_cast<std::size_t>(pixels) * 4) << "nothing but the bitmap";

    // And the bitmap is the plan: the outlines darken the white canvas everywhere.
    for (const QPoint at : {QPoint(20, 20), QPoint(2000, 160), QPoint(3980, 300)}) {
        const QRect around(at - QPoint(8, 8), QSize(16, 16));
        int darkest = 255;
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                darkest = std::min(darkest, QColor(canvas.pixel(x, y)).lightness());
        EXPECT_LT(darkest, 160) << at.x() << "," << at.y();
    }
}

// The helper's answer becomes a picture only when it is one: a line of four numbers, a bitmap within the allowed
// pixels, then exactly its pixels. Anything else costs one refused drawing with its line in the status log.
TEST(Metafile, OnlyAWellFormedAnswerOfTheHelperIsDrawn)
{
    testsupport::TempDir dir;
    const std::string helper = metafileConverterProgram();
    const TMetafileConverterLimits limits = metafileConverterLimits();
    std::stringstream in(metafile_samples::Emf().toStdString());
    TMetafile loaded;
    ASSERT_EQ(loaded.LoadFromStream(in).code, Status::Ok);
    TMetafileConverterLimits small = limits;
    small.maxBitmapPixels = 1000;
    const char* const garbled = "no bitmap within the allowed size";
    const char* const incomplete = "bitmap is incomplete";
    // What the stand-in writes when the program asks for a bitmap of 40 x 20 pixels (3200 bytes).
    const std::pair<const char*, const char*> cases[] = {
        {"echo '100 50 40 20'; head -c 3200 /dev/zero", nullptr},
        {"echo '100 50 40 30'; head -c 4800 /dev/zero", garbled}, // 1200 pixels, 1000 allowed
        {"echo '100 50 40'; head -c 3200 /dev/zero", garbled},
        {"echo '100 fifty 40 20'; head -c 3200 /dev/zero", garbled},
        {"echo '100 50 0 0'", garbled},
        {"head -c 100 /dev/zero | tr '\\0' 1", garbled},
        {"printf '100 50 40 20'", incomplete},
        {"echo '100 50 40 20'; head -c 3199 /dev/zero", incomplete},
        {"echo '100 50 40 20'; head -c 3201 /dev/zero", garbled},
    };
    for (const auto& [answer, logged] : cases) {
        setMetafileConverterProgram(writeScript(dir, "answering", std::string("cat >/dev/null\n") + answer + "\n"));
        setMetafileConverterLimits(small);
        TMetafile metafile;
        metafile.Assign(&loaded);
        QImage canvas(40, 20, QImage::Format_RGB32);
        const int before = gStatusLog->count();
        {
            QPainter painter(&canvas);
            metafile.Draw(painter, canvas.rect());
        }
        setMetafileConverterLimits(limits);
        if (!logged) {
            EXPECT_EQ(metafile.lastDrawResult().code, Status::Ok)
                << answer << ": " << metafile.lastDrawResult().message;
            continue;
        }
        EXPECT_NE(metafile.lastDrawResult().code, Status::Ok) << answer;
        ASSERT_EQ(gStatusLog->count(), before + 1) << answer;
        EXPECT_NE(gStatusLog->last()->detail.find(logged), std::string::npos)
            << answer << ": " << gStatusLog->last()->detail;
    }
    setMetafileConverterProgram(helper);
}

int gPumped = 0;
int gPumpedHoldingInput = 0;
void countingPump()
{
    ++gPumped;
    gPumpedHoldingInput += messagePumpHoldsInput() || messagePumpInputForWaitPanelsOnly() ? 1 : 0;
}

// A picture may keep the helper busy for seconds: meanwhile the user interface runs, so the wait panel repaints,
// and the user's input waits or reaches the wait's own panel alone, so that nothing the picture is meant for
// changes under it.
TEST(Metafile, MessagesRunWhileTheHelperWorks)
{
    testsupport::TempDir dir;
    const std::string helper = metafileConverterProgram();
    setMetafileConverterProgram(writeScript(dir, "slow", "sleep 0.5\nexec '" + helper + "' \"$@\"\n"));
    const TMessagePumpFn pump = messagePump();
    setMessagePump(&countingPump);
    gPumped = 0;
    gPumpedHoldingInput = 0;
    std::stringstream in(metafile_samples::Emf().toStdString());
    TMetafile metafile;
    const TStatusResult loaded = metafile.LoadFromStream(in);
    setMessagePump(pump);
    setMetafileConverterProgram(helper);
    ASSERT_EQ(loaded.code, Status::Ok) << loaded.message;
    EXPECT_GE(gPumped, 5);
    EXPECT_EQ(gPumpedHoldingInput, gPumped);
}

} // namespace
