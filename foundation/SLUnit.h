#pragma once
// Name=value string lists with fast case-insensitive lookups by short names, and reading and writing text files
// line by line: readers detect UTF-8 and UTF-16LE by their byte-order marks (everything else is in a code page,
// by default the ANSI one) and read files of any size in fixed blocks; writers put out the ANSI code page with
// CR LF and can replace a file only after a complete write.
#include "foundation/ErrorUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/StringList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TQStringList : public TStringList
{
public:
    static constexpr std::size_t kMaxNameLength = 30;

    int getCount_safe() const { return count(); }
    // The value of the first line whose name (1 to 30 characters, "a".."z" folded to upper case) matches; empty
    // when none matches or the name is empty or too long (a too long name is also reported as a fault).
    std::string getValue(std::string_view name) const;
    // The value of the first line made of the letter (either case), "=" and the value.
    std::string getValue(char letter) const;
    // Sets name=value; true when the list changed. A missing name with an empty value adds nothing; an empty
    // value on an existing name leaves "name=".
    bool setValueX(std::string_view name, std::string_view value);
    // Deletes the line of the name; false when there is none.
    bool deleteValue(std::string_view name);
    // Adds the other list's lines with their objects, growing the storage once.
    void addStrings(const TStringList& other) override;
};

// Read block of 8-bit text (64,512 bytes) and of UTF-16 text (31,744 units).
constexpr std::size_t kTextReadBlockBytes = 0xFC00;
constexpr std::size_t kTextReadBlockUnits = 31744;
// The write buffer grows in steps of 62,000 bytes, starts at 63,000 and is written out from 61,440 bytes on.
constexpr std::size_t kTextWriteGrowStep = 62000;
constexpr std::size_t kTextWriteInitialSize = 63000;
constexpr std::size_t kTextWriteFlushAt = 61440;

// Where a line ends: the data file's rule (CR; an LF right after it is skipped, any other LF belongs to the line,
// which stored values rely on), or that of settings and other text files, which may be written with LF alone
// (CR LF, CR and LF each end a line).
enum class LineEnds { Cr, CrOrLf };

// How far a read got: bytes done of the bytes to read, told after each block.
using TReadProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Reads a text file into list (UTF-8 lines), its lines ending as lineEnds says. With detectBOM, UTF-8 and UTF-16LE
// marks choose the decoding; code page 1200 reads UTF-16LE without a mark; otherwise the bytes are in codePage (0 =
// gAnsiCodePage). The file's lines are inserted at the top of the list, in order. Ok, ParameterError, FileNotFound,
// CannotOpenFile, FileReadError, or DataContainsZeros (a NUL byte was read; the lines are loaded all the same).
Status loadFileToStringlist(const std::string& fileName, TStringList* list, bool clearFirst = true,
                            bool detectBOM = true, std::uint16_t codePage = 0, LineEnds lineEnds = LineEnds::Cr,
                            const TReadProgress& progress = {});
// Reads size bytes of 8-bit text in codePage (0 = gAnsiCodePage) from an open file, from its current position.
Status loadAnsiFileToStringlist(int fd, std::int64_t size, TStringList* list, std::uint16_t codePage,
                                LineEnds lineEnds = LineEnds::Cr, const TReadProgress& progress = {});
// Fills the buffer with the next count bytes of a text; answers how many it put (fewer, or -1, when they cannot be
// read).
using TTextBlockRead = std::function<std::int64_t(char* buffer, std::size_t count)>;
// The same for size bytes handed over by read, block by block (a reader that checks its own reads).
Status loadAnsiTextToStringlist(const TTextBlockRead& read, std::int64_t size, TStringList* list,
                                std::uint16_t codePage, LineEnds lineEnds = LineEnds::Cr);
// Reads size bytes of UTF-16LE text (an odd last byte is ignored) from an open file.
Status loadUtf16FileToStringlist(int fd, std::int64_t size, TStringList* list, LineEnds lineEnds = LineEnds::Cr,
                                 const TReadProgress& progress = {});

// Writes the lines in the ANSI code page, each followed by CR LF. When a line holds a character the page lacks,
// the whole file is written as UTF-8 behind a byte-order mark instead (at the start of a file; further on, such
// characters become '?'). The number of bytes written, or -1 on failure.
std::int64_t writeLinesAnsi(int fd, const TStringList* list);
// Creates or overwrites the file with the lines, synced. The file is written in place (it keeps its owner and
// links); a failed save puts the old content back, or leaves no file when there was none.
[[nodiscard]] bool saveToFile_asAnsi(const TStringList* list, const std::string& fileName);
// Writes the lines to a temporary file beside the target and renames it over the target: the target is either
// the complete old or the complete new file. With keepBackup the former target stays as target + ".bak". When
// sizeAndTime is given it receives the new file's size, time and identity.
[[nodiscard]] bool saveToFile_asAnsi_detourTMP(const TStringList* list, const std::string& fileName,
                                               bool keepBackup = false, TFileSizeAndTime* sizeAndTime = nullptr);
