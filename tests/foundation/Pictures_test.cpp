#include "foundation/GdiPlusUnit.h"
#include "foundation/MyMetafile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QString>

#include <sstream>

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

TEST(Metafile, SizeWithoutPictureAndNoFileAccess)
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

    std::stringstream stream;
    for (const TStatusResult& r : {metafile.LoadFromFile("any.emf"), metafile.LoadFromStream(stream),
                                   metafile.SaveToFile("out.emf"), metafile.SaveToStream(stream)}) {
        EXPECT_EQ(r.code, Status::Error);
        EXPECT_EQ(statusResultText(r), "Not Implemented");
    }
}

} // namespace
