// Pictures of img elements: PNG and JPEG sizes from the file itself, other formats through the image source.
#include "render/ImageFile.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const std::string kData = std::string(TEST_DATA_DIR) + "/output/";

// Decodes any file into a 2 x 1 picture and remembers what it was asked for.
class FakeImageSource : public TImageSource
{
public:
    bool decode(const std::string& fileName, TRawImage& image) override
    {
        asked = fileName;
        image.width = 2;
        image.height = 1;
        image.rgb = {255, 0, 0, 0, 0, 255};
        return answer;
    }
    std::string asked;
    bool answer = true;
};

class ImageFileTest : public testing::Test
{
protected:
    void TearDown() override { setImageSource(nullptr); }
};

TEST_F(ImageFileTest, PngAndJpegKeepTheirFileAndSize)
{
    auto png = TImageFile::load(kData + "picture-40x30.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->format(), TImageFormat::Png);
    EXPECT_EQ(png->width(), 40);
    EXPECT_EQ(png->height(), 30);
    EXPECT_EQ(png->pdfIndex, -1);

    auto jpeg = TImageFile::load(kData + "photo-32x24.jpg");
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->format(), TImageFormat::Jpeg);
    EXPECT_EQ(jpeg->width(), 32);
    EXPECT_EQ(jpeg->height(), 24);
}

TEST_F(ImageFileTest, OtherFormatsNeedTheImageSource)
{
    EXPECT_FALSE(TImageFile::load(kData + "picture-32x24.bmp"));

    FakeImageSource source;
    setImageSource(&source);
    auto bmp = TImageFile::load(kData + "picture-32x24.bmp");
    ASSERT_TRUE(bmp);
    EXPECT_EQ(source.asked, kData + "picture-32x24.bmp");
    EXPECT_EQ(bmp->format(), TImageFormat::Raw);
    EXPECT_EQ(bmp->width(), 2);
    EXPECT_EQ(bmp->raw().rgb.size(), 6u);

    source.answer = false;
    EXPECT_FALSE(TImageFile::load(kData + "picture-32x24.bmp"));
    EXPECT_FALSE(TImageFile::load(kData + "no-such-picture.png"));
    EXPECT_FALSE(TImageFile::load(""));
}

TEST(ImageHeaders, BrokenHeadersAreNoPictures)
{
    std::int32_t w = 0, h = 0;
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x28\0\0\0\x1e", 24);
    EXPECT_TRUE(readPngSize(png, w, h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    EXPECT_FALSE(readPngSize(png.substr(0, 23), w, h));
    EXPECT_FALSE(readPngSize(std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\0\0\0\0\x1e", 24), w, h));

    // SOI, an APP0 segment, then a baseline frame header of 3 x 2.
    const std::string jpeg("\xFF\xD8\xFF\xE0\0\x04xx\xFF\xC0\0\x11\x08\0\x02\0\x03", 17);
    EXPECT_TRUE(readJpegSize(jpeg, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_FALSE(readJpegSize(jpeg.substr(0, 14), w, h));
    // A lossless frame the PDF cannot show, and a segment length running past the end.
    EXPECT_FALSE(readJpegSize(std::string("\xFF\xD8\xFF\xC3\0\x11\x08\0\x02\0\x03", 11), w, h));
    EXPECT_FALSE(readJpegSize(std::string("\xFF\xD8\xFF\xE0\xFF\xFF", 6), w, h));
}

} // namespace
