#pragma once
// Draws a metafile onto a bitmap in the helper program "clavora-metafile" (beside the program file): the converter
// libraries trust the records they read, and a crafted file can make them loop for ever or crash; and a legal file of
// many small shapes can cost far more to parse and draw than its size suggests. The helper converts the metafile to
// SVG and draws it with a time, processor and address-space limit, and hands back a bitmap of at most the number
// of pixels the program allows, so such a file costs one refused picture and the program never more than that
// bitmap.
//
// The helper reads the metafile on standard input and takes six arguments: the kind ("emf" or "wmf"), the most
// pixels the bitmap may hold, the bitmap's width and height (made smaller in proportion when it holds more pixels
// than allowed; 0 0 for no bitmap, only the check that the picture converts and parses), and the picture's width
// and height in pixels when the program knows them (0 0 for a WMF, whose size its converter tells). On success it
// writes a line "<width> <height> <bitmap width> <bitmap height>" (the picture's size in pixels at screen
// resolution and the bitmap's), then the bitmap's pixels, row by row, 32 bits each as Qt's premultiplied ARGB in the
// machine's byte order, and ends with exit code 0.
#include "foundation/ErrorUnit.h"
#include "foundation/HelperProcess.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kMetafileHelperName = "clavora-metafile";

// The helper's exit codes besides 0.
inline constexpr int kMetafileHelperNotConverted = 1;
inline constexpr int kMetafileHelperUsage = 2;
// Memory refused by the address-space limit.
inline constexpr int kMetafileHelperOutOfMemory = kHelperOutOfMemory;

struct TMetafileConverterLimits {
    int timeoutMs = 30000;
    std::uint64_t addressSpaceBytes = std::uint64_t(1) << 30;
    // The most pixels of a bitmap handed to the program (4 bytes a pixel, 128 MB): as many as the floor-plan import
    // draws a metafile at.
    std::int64_t maxBitmapPixels = std::int64_t(32) * 1024 * 1024;
};

struct TMetafileConversion {
    TStatusResult result;
    QImage bitmap;
    int width = 0;
    int height = 0;
};

// The helper in use: the one set below, else the program's own (helperProgramPath).
std::string metafileConverterProgram();
// Sets the helper's full path; empty restores the program's own.
void setMetafileConverterProgram(std::string path);
TMetafileConverterLimits metafileConverterLimits();
void setMetafileConverterLimits(const TMetafileConverterLimits& limits);

// Runs the helper on the bytes; kind is "emf" or "wmf", width and height the picture's size when known (else 0),
// bitmapSize the bitmap's, within maxBitmapPixels (empty: no bitmap, the picture is only checked). Lets messages run
// while the helper works as wait says. A refusal is also written to
// the status log, each cause (a missing helper, a timeout, a crash, a memory refusal, a file it cannot convert, the
// user's stop) with its own line.
TMetafileConversion convertMetafileToBitmap(const QByteArray& bytes, std::string_view kind, int width = 0,
                                            int height = 0, QSize bitmapSize = {}, const THelperWaitShown& wait = {});
