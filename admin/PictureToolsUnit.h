#pragma once
// Small stateless routines on pictures for the floor plans: a filled bitmap, loading a picture file within the
// reader's allocation limit, scaling by percent, flattening onto white, and turning any readable picture file into
// a JPEG file. Metafiles (".wmf", ".emf") are drawn onto a bitmap first.
#include <QImage>
#include <QSize>

#include <cstdint>
#include <string>

// A 24-bit picture of the size, filled with the Windows colour value ($00BBGGRR).
QImage NewFilledBitmap(int width, int height, std::uint32_t colour);
// The picture as 32 bits; null for an empty name, an unreadable file or one beyond the reader's allocation limit,
// and then the reason is in the error log and, when asked, in reason.
QImage LoadPictureFile(const std::string& fileName, std::string* reason = nullptr);
// A new picture of percent (1..1000) of the size, each side at least 4 pixels, smoothly resampled; null for none.
QImage ResizePercent(const QImage& picture, int percent);
// Whether a picture of that size scaled to percent keeps within kZoomedPictureMaxPixels.
bool ZoomWithinBudget(QSize picture, int percent);
// A copy with transparency flattened onto white (24-bit); null for none.
QImage PictureToBitmap(const QImage& picture);
// The size a metafile of width x height pixels is drawn at before halving: doubled while both sides are below
// 4000, halved while either is above 8000, then doubled once more; halved again while it holds more pixels than
// kMetafileDrawPixels. Empty for a side below 10.
QSize MetafileRenderSize(int width, int height);
// A ".wmf" or ".emf" file drawn on white at MetafileRenderSize and halved (24-bit); null when it cannot be read, and
// then the reason, in the user's language, is written to the error log and, when asked, into reason.
QImage LoadMetafilePicture(const std::string& fileName, std::string* reason = nullptr);
// The file itself when it is a JPEG that passes the JFIF check; otherwise the picture converted into a new JPEG of
// quality 95 in the instance's temporary folder (deleted with that folder at program end). Empty when the file
// cannot be read or the JPEG cannot be written; reason then says why a picture file gave no picture.
std::string MakeJpegFile(const std::string& fileName, std::string* reason = nullptr);

// Copies source over target through a temporary file beside the target and a rename, making the target's folder
// when missing. On failure the target is as it was and no temporary file is left.
bool CopyFileReplacing(const std::string& source, const std::string& target);

inline constexpr int kFloorplanJpegQuality = 95;
// Memory a picture read from a file may take (Qt's reader refuses more): a scanned plan of 8000 x 6000 pixels at
// 4 bytes each fits.
inline constexpr int kPictureReaderLimitMb = 256;
// Pixels of a plan scaled for the view (4 bytes each, about 512 MB): a render holds it twice, so a scanned plan of
// 8000 x 6000 is shown at 150 % but not at 200 %.
inline constexpr std::int64_t kZoomedPictureMaxPixels = std::int64_t(128) * 1024 * 1024;
// Pixels of the bitmap a metafile is drawn onto (3 bytes each) before it is halved: about 100 MB.
inline constexpr std::int64_t kMetafileDrawPixels = std::int64_t(32) * 1024 * 1024;
