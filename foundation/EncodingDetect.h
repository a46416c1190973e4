#pragma once
// Telling the encoding of a text file: by its byte-order mark or, on request, by its content.
#include <cstdint>
#include <string>
#include <string_view>

enum class BOMType : std::uint8_t {
    bomNotTested = 0,
    bomFileErr = 1,           // the file could not be read, or the text could not be converted
    bomNoBOM = 2,             // no mark (content not tested)
    bomNoBOM_useCodepage = 3, // no mark, not UTF-8: the ANSI code page
    bomNoBOM_useUtf8 = 4,     // no mark, well-formed UTF-8
    bomUTF8 = 5,
    bomUTF16LE = 6, // also without a mark when the zero bytes say so
    bomUTF16BE = 7,
    bomUTF32LE = 8,
    bomUTF32BE = 9,
};

// "not tested", "file error", "no BOM found", "Codepage", "UTF-8", ...; empty outside the range.
std::string bomTypeText(BOMType type);

// The mark at the start of bytes; markLength is its size in bytes (0 without one).
BOMType detectBOM(std::string_view bytes, int& markLength);
// Most byte pairs have a zero second byte and few a zero first byte.
bool looksLikeUtf16LE(std::string_view bytes);
BOMType detectEncodingWithoutBOM(std::string_view bytes);
BOMType detectTextEncoding(std::string_view bytes, bool testContent, int& markLength);
// The content test's notion of UTF-8: every lead byte is followed by its number of continuation bytes and no
// sequence is cut off by the end (ASCII included; unlike isWellFormedUtf8, overlong forms pass).
bool hasUtf8Structure(std::string_view bytes);

// Turns the bytes of a text file into UTF-8 by its mark: UTF-8 stays, UTF-16 and UTF-32 are converted, text
// without a mark is read in the ANSI code page (Windows-1252). The content is not tested. A text that cannot be
// converted becomes empty with the answer bomFileErr.
BOMType decodeTextByBOM(std::string& text);

// Reads the mark of an open file and leaves the file position just behind it (at 0 without one).
BOMType skipFileBOM(int fd, std::int64_t fileSize, int& markLength);
