#pragma once
// Picture work on 24-bit pixels: gradients for window and page backgrounds, fading the backdrop snapshot, halving,
// loading pictures and JPEG data with size and format checks, and JPEG files that must stay below a size limit.
// Colours are Windows colour values (blue-green-red); values with the high byte 0x80 are system colours.
#include "foundation/ErrorUnit.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <string>
#include <string_view>

// The format every routine here leaves a bitmap in.
inline constexpr QImage::Format kBitmapFormat = QImage::Format_RGB888;

// Row 0 is exactly the top colour; each row steps by (bottom - top) * 65536 div rows per channel.
void VerticalGradient(QImage& bitmap, std::uint32_t topColour, std::uint32_t bottomColour);
// Pale and washed out with a trace of the colours: channels end between 32 and 223.
void FadeBitmap(QImage& bitmap);
// Each pixel the rounded average of a 2 x 2 block; nothing when half a side is below 2.
void HalveBitmap(QImage& bitmap);
// The picture drawn at (0, 0); the bitmap is made 24-bit and of the picture's size when it differs. A file that
// gives no picture writes its reason to the error log and, when asked, into reason.
[[nodiscard]] bool LoadPictureIntoBitmap(const std::string& fileName, QImage& bitmap, std::string* reason = nullptr);
// Why the file gives no picture, in the user's language: missing, a folder, unreadable, no known format, larger
// than the reader's limit, damaged.
std::string PictureRefusalReason(const std::string& fileName);
// That reason as one error-log line with the file's name (the status log lives only in memory, the administrator
// reads this one); returns the reason for the box.
std::string LogPictureRefused(const std::string& fileName);
// Why a metafile gives no picture, in the user's language, from the status its check or its drawing refused it
// with (the helper's own words, English, stay in the status log).
std::string MetafileRefusalReason(const TStatusResult& refusal);
// The picture tools' other refusals, in the user's language.
enum class TPictureRefusal { MetafileTooSmall, MetafileNoMemory, JpegNotWritten };
std::string PictureRefusalText(TPictureRefusal refusal);
// "Das Bild konnte nicht geöffnet werden." and, each on a line of its own, the file and the reason when there is one.
std::string PictureNotOpenedText(const std::string& fileName, const std::string& reason);

// Quality 95, then 5 lower each time (down to 20) while the result is larger than maxBytes (0: no limit).
[[nodiscard]] QByteArray EncodeJpegWithinSize(const QImage& graphic, std::int64_t maxBytes);
[[nodiscard]] bool SaveJpegWithinSize(const QImage& graphic, std::int64_t maxBytes, const std::string& fileName);
// JPEG data with the JFIF header ("JFIF" at bytes 7 to 10).
[[nodiscard]] bool LoadJfifFromString(std::string_view data, QImage& target);
// A JFIF file of 600 bytes to 32 MiB.
[[nodiscard]] bool LoadJpegFileChecked(const std::string& fileName, QImage& target);

inline constexpr std::int64_t kJpegFileMinBytes = 600;
inline constexpr std::int64_t kJpegFileMaxBytes = 33554432;

// Red, green and blue of a Windows colour value, system colours resolved through the application palette.
void colourToRgb(std::uint32_t colour, int& red, int& green, int& blue);
