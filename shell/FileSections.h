#pragma once
// Named data sections that travel with the setup program: the program files, system and language files, the user
// guides and the HTML-to-PDF library. On this system they live in a bundle file beside the program file (its name
// plus ".bundle"); an installed program has none, and every reader handles that.
//
// A section is 0xF7, the name with every byte xor 0x6D, 0xF7, the data length (signed 32-bit, little-endian) and
// the data (plain, or a zlib stream when written packed; writer and reader agree on that per section). The area
// starts with the empty section "Section:BeginningMark" and runs to the end of the file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TGrowingMem;

constexpr std::string_view kSectionMarkerName = "Section:BeginningMark";
constexpr std::string_view kBundleExtension = ".bundle";

// Bytes before this offset of a file are never searched for the marker. A bundle holds nothing but sections, so
// the program reads it from 0; tests move it.
extern std::int64_t SectionSearchStart;

// The bundle file that belongs to a program file.
std::string bundleFileFor(std::string_view programFile);

// 0xF7, every byte of the name xor 0x6D, 0xF7.
std::string EncodeSectionName(std::string_view name);
// The 1-based position of the first occurrence of the encoded name in data at or after byte index start, 0 when
// absent; encodedLength receives n + 2.
std::int64_t FindSection(std::string_view name, std::string_view data, std::int64_t start,
                         std::int64_t* encodedLength = nullptr);

// Reads the first section of the name. The sections are walked from the start of the area by their length fields,
// so a name's bytes inside an earlier section's data are never taken for a section. False when the section is
// missing, its length field or data run past the area, its length is negative, or (with unpack) its data do not
// expand; an empty section exists (true, empty data).
bool ReadSection(std::string_view name, std::string_view area, bool unpack, std::string& data);
// Whether a section of the name is found by the same walk.
bool SectionInArea(std::string_view name, std::string_view area);

class TFileSections
{
public:
    enum State : std::int32_t { NotRead = 0, Read = 1, ReadFailed = 2 };

    explicit TFileSections(std::string fileName) : m_fileName(std::move(fileName)) {}

    // Reads the file once; the area is its bytes from the marker on (empty without a marker after the search start).
    bool LoadArea();
    bool HasSections();
    bool SectionExists(std::string_view name);
    bool ExtractSection(std::string_view name, bool unpack, std::string& data);
    // The whole file cut before its marker (all of it without one); the area is taken from the marker on.
    void SplitProgramFile(std::string& bareProgram);

    const std::string& fileName() const { return m_fileName; }
    State state() const { return m_state; }
    const std::string& area() const { return m_area; }

private:
    std::string m_fileName;
    State m_state = NotRead;
    std::string m_area;
};

// The sections of the running program (its bundle), made on first use and kept to the end of the run.
TFileSections* ProgramFileSections();
// Tests point the program's sections to another bundle (empty: the running program's again).
void resetProgramFileSections(std::string bundleFile = {});

// Appends one section to the buffer; with pack and data the data are stored as a zlib stream. False without buffer
// or name, or when compressing fails ("Err #83" with the section name in the plain message box).
bool AddSection(std::string_view name, std::string_view data, bool pack, TGrowingMem* buffer);
// AddSection with a file's bytes; an unreadable file shows "Warning: Empty file or read error" with its name.
bool AddSectionFromFile(std::string_view name, const std::string& fileName, bool pack, TGrowingMem* buffer);
