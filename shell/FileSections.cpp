/*
 * Reads named sections out of a bundle file and appends new ones to a memory buffer in the same
 * layout. ProgramFileSections makes one TFileSections for the running program; its first
 * HasSections call loads the file, finds the marker by a plain byte search and keeps the bytes
 * from there as the area. ReadSection and SectionInArea then walk that area from length field to
 * length field. AddSection writes what this walk expects, so a change to the layout has to be made
 * on both sides.
 */
#include "shell/FileSections.h"

#include "foundation/CacheUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/PgmSet.h"
#include "shell/CompressedBlocks.h"

#include <cstring>

std::int64_t SectionSearchStart = 0;

namespace
{

constexpr char kNameFrame = static_cast<char>(0xF7);
constexpr unsigned char kNameMask = 0x6D;
constexpr std::int64_t kLengthFieldSize = 4;

std::int32_t lengthAt(std::string_view area, std::size_t index)
{
    std::uint32_t value = 0;
    // Starts with the highest byte: 05 01 00 00 gives 0x105 = 261. The callers make sure that four
    // bytes are there.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(area[index + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(value);
}

// Where the wanted section's length field lies: the walk from the area's start, section by section. npos when the
// name is not found before the area ends or its structure breaks.
std::size_t findSectionLengthField(std::string_view name, std::string_view area)
{
    const std::string encoded = EncodeSectionName(name);
    std::size_t pos = 0;
    while (pos < area.size() && area[pos] == kNameFrame) {
        // The compared text holds both frame bytes, so a wanted name does not match a longer one
        // that merely begins with it.
        if (area.substr(pos, encoded.size()) == encoded)
            return pos + encoded.size();
        const std::size_t close = area.find(kNameFrame, pos + 1);
        if (close == std::string_view::npos || close + 1 + kLengthFieldSize > area.size())
            return std::string_view::npos;
        const std::int32_t length = lengthAt(area, close + 1);
        // With a one-letter name at 0 the closing frame is at 2; length 10 makes the next section
        // start at 2 + 1 + 4 + 10 = 17. A negative length counts as 0 here because the cast would
        // turn it into a huge number; the test below refuses it.
        const std::size_t next = close + 1 + kLengthFieldSize + static_cast<std::size_t>(length < 0 ? 0 : length);
        if (length < 0 || next > area.size())
            return std::string_view::npos;
        pos = next;
    }
    return std::string_view::npos;
}

std::string& programSectionsFile()
{
    static std::string file;
    return file;
}

std::unique_ptr<TFileSections>& programSections()
{
    static std::unique_ptr<TFileSections> sections;
    return sections;
}

} // namespace

std::string bundleFileFor(std::string_view programFile)
{
    return programFile.empty() ? std::string() : std::string(programFile) + std::string(kBundleExtension);
}

std::string EncodeSectionName(std::string_view name)
{
    std::string encoded;
    encoded.reserve(name.size() + 2);
    encoded += kNameFrame;
    // ASCII bytes stay below 0x80 after the xor and so cannot turn into the frame byte; a name
    // byte 0x9A would.
    for (const char c : name)
        encoded += static_cast<char>(static_cast<unsigned char>(c) ^ kNameMask);
    encoded += kNameFrame;
    return encoded;
}

std::int64_t FindSection(std::string_view name, std::string_view data, std::int64_t start, std::int64_t* encodedLength)
{
    const std::string encoded = EncodeSectionName(name);
    if (encodedLength)
        *encodedLength = static_cast<std::int64_t>(encoded.size());
    if (start < 0)
        start = 0;
    if (static_cast<std::size_t>(start) > data.size())
        return 0;
    const std::size_t found = data.find(encoded, static_cast<std::size_t>(start));
    // Index 0 is a valid hit, so positions are shifted by one and 0 is free to mean absent.
    return found == std::string_view::npos ? 0 : static_cast<std::int64_t>(found) + 1;
}

bool ReadSection(std::string_view name, std::string_view area, bool unpack, std::string& data)
{
    data.clear();
    const std::size_t field = findSectionLengthField(name, area);
    if (field == std::string_view::npos || field + kLengthFieldSize > area.size())
        return false;
    const std::int32_t length = lengthAt(area, field);
    // An empty section ends here, before unpacking: AddSection stores empty data plain even when
    // asked to pack.
    if (length == 0)
        return true;
    if (length < 0)
        return false;
    const std::size_t begin = field + kLengthFieldSize;
    if (area.size() - begin < static_cast<std::size_t>(length))
        return false;
    const std::string_view stored = area.substr(begin, static_cast<std::size_t>(length));
    if (!unpack) {
        data.assign(stored);
        return true;
    }
    if (!UncompressString(data, stored) || data.empty()) {
        data.clear();
        return false;
    }
    return true;
}

bool SectionInArea(std::string_view name, std::string_view area)
{
    // Checks that the length field fits, not the data, so a section found here can still be
    // refused by ReadSection.
    const std::size_t field = findSectionLengthField(name, area);
    return field != std::string_view::npos && field + kLengthFieldSize <= area.size();
}

bool TFileSections::LoadArea()
{
    if (m_state == Read)
        return true;
    if (m_fileName.empty())
        return false;
    // Set before the attempt, so that a failed read stays on record; HasSections then does not try
    // again.
    m_state = ReadFailed;
    std::string bytes;
    if (loadFileToString(bytes, m_fileName) != Status::Ok || bytes.empty())
        return false;
    m_state = Read;
    const std::int64_t marker = FindSection(kSectionMarkerName, bytes, SectionSearchStart);
    m_area = marker > 0 ? bytes.substr(static_cast<std::size_t>(marker - 1)) : std::string();
    return true;
}

bool TFileSections::HasSections()
{
    switch (m_state) {
    case Read:
        return !m_area.empty();
    case ReadFailed:
        return false;
    default:
        LoadArea();
        return !m_area.empty();
    }
}

bool TFileSections::SectionExists(std::string_view name)
{
    return HasSections() && SectionInArea(name, m_area);
}

bool TFileSections::ExtractSection(std::string_view name, bool unpack, std::string& data)
{
    data.clear();
    if (!HasSections())
        return false;
    return ReadSection(name, m_area, unpack, data);
}

void TFileSections::SplitProgramFile(std::string& bareProgram)
{
    bareProgram.clear();
    if (m_fileName.empty())
        return;
    // The file is read again whatever the state, because the area alone does not hold the bytes
    // before the marker.
    m_state = ReadFailed;
    if (loadFileToString(bareProgram, m_fileName) != Status::Ok || bareProgram.empty())
        return;
    m_state = Read;
    const std::int64_t marker = FindSection(kSectionMarkerName, bareProgram, SectionSearchStart);
    if (marker <= 0) {
        m_area.clear();
        return;
    }
    // The area must be copied before the resize cuts these bytes off; one loaded earlier is kept.
    if (m_area.empty())
        m_area = bareProgram.substr(static_cast<std::size_t>(marker - 1));
    bareProgram.resize(static_cast<std::size_t>(marker - 1));
}

TFileSections* ProgramFileSections()
{
    auto& sections = programSections();
    if (!sections) {
        std::string file = programSectionsFile();
        if (file.empty())
            file = bundleFileFor(gPgmSet.programFile.empty() ? PgmExeFileName() : gPgmSet.programFile);
        sections = std::make_unique<TFileSections>(file);
    }
    return sections.get();
}

void resetProgramFileSections(std::string bundleFile)
{
    programSectionsFile() = std::move(bundleFile);
    // Dropping the object makes the next ProgramFileSections call build one for the new name;
    // pointers handed out before become invalid.
    programSections().reset();
}

bool AddSection(std::string_view name, std::string_view data, bool pack, TGrowingMem* buffer)
{
    if (!buffer || name.empty())
        return false;
    std::string stored;
    if (pack && !data.empty()) {
        std::int64_t packedLength = 0;
        if (!CompressAppend(data.data(), static_cast<std::int64_t>(data.size()), stored, packedLength)) {
            DebugShowMessage("Err #83\rSection: " + std::string(name));
            return false;
        }
    } else {
        stored.assign(data);
    }
    const auto length = static_cast<std::uint32_t>(stored.size());
    char field[kLengthFieldSize];
    // Lowest byte first, the reverse of lengthAt: 261 becomes 05 01 00 00.
    for (int i = 0; i < 4; ++i)
        field[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return buffer->appendStr(EncodeSectionName(name)) && buffer->appendBytes(field, kLengthFieldSize) &&
           buffer->appendStr(stored);
}

bool AddSectionFromFile(std::string_view name, const std::string& fileName, bool pack, TGrowingMem* buffer)
{
    if (!buffer)
        return false;
    std::string bytes;
    if (loadFileToStringMax(fileName, bytes, 0) != Status::Ok) {
        DebugShowMessage("Warning: Empty file or read error\r" + fileName);
        return false;
    }
    return AddSection(name, bytes, pack, buffer);
}
