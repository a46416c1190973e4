#pragma once
// Turns a metafile into SVG in the helper program "clavora-metafile" (beside the program file): the converter
// libraries trust the records they read, and a crafted file can make them loop for ever or crash. The helper runs
// with a time, processor and address-space limit, so such a file costs one refused picture, never the program.
//
// The helper reads the metafile on standard input, takes its kind ("emf" or "wmf") as its one argument, and on
// success writes a line "<width> <height>" (the picture's size in pixels at screen resolution, 0 0 when it cannot
// tell) followed by the SVG text, and ends with exit code 0.
#include "foundation/ErrorUnit.h"

#include <QByteArray>

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kMetafileHelperName = "clavora-metafile";

struct TMetafileConverterLimits {
    int timeoutMs = 30000;
    std::uint64_t addressSpaceBytes = std::uint64_t(1) << 30;
    // More SVG than this is refused rather than held.
    qsizetype maxSvgBytes = qsizetype(256) * 1024 * 1024;
};

struct TMetafileConversion {
    TStatusResult result;
    QByteArray svg;
    int width = 0;
    int height = 0;
};

// The helper in use: the one set below, else the one beside the program file.
std::string metafileConverterProgram();
// Sets the helper's full path; empty restores the one beside the program file.
void setMetafileConverterProgram(std::string path);
TMetafileConverterLimits metafileConverterLimits();
void setMetafileConverterLimits(const TMetafileConverterLimits& limits);

// Runs the helper on the bytes; kind is "emf" or "wmf".
TMetafileConversion convertMetafileToSvg(const QByteArray& bytes, std::string_view kind);
