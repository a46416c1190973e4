/*
 * Writes and reads typed records in one byte buffer. Writing appends, putting control records for
 * a changed group or a length above 65535 in front of the data record; reading moves a separate
 * position forward and folds those control records into the data record it returns. Returned
 * records point into the buffer, so once one with data is out, appending is refused until reset or
 * setText, and a TCommandList filled from the string depends on the buffer staying as it is.
 */
#include "foundation/CommandStrUnit.h"

#include "foundation/StatusMsgList.h"

#include <algorithm>
#include <cstring>

void TCommandStr::reset(std::uint8_t group)
{
    m_buffer.clear();
    m_readPos = 0;
    m_readGroup = 0;
    m_writeGroup = 0;
    m_dataHandedOut = false;
    m_damaged = false;
    if (group != 0)
        (void)setGroup(group);
}

void TCommandStr::setText(std::string_view bytes)
{
    reset(0);
    m_buffer.assign(bytes);
}

void TCommandStr::appendHead(std::uint8_t type, std::uint8_t carried, std::uint16_t low)
{
    const char head[4] = {static_cast<char>(type), static_cast<char>(carried), static_cast<char>(low & 0xFFu),
                          static_cast<char>(low >> 8)};
    m_buffer.append(head, 4);
}

bool TCommandStr::setGroup(std::uint8_t group)
{
    // Appending could reallocate m_buffer and leave the data pointers already handed out dangling.
    if (m_dataHandedOut)
        return false;
    appendHead(kCommandTypeGroup, group, 0);
    m_writeGroup = group;
    return true;
}

// Bytes that are zero get no control record. A length of 70000 (0x11170) writes one High16 record
// carrying 1, and addRecord then puts the low bits 0x1170 into the data head; 0x01000000 writes a
// High24 record only.
void TCommandStr::writeHighLength(std::int32_t length)
{
    const auto value = static_cast<std::uint32_t>(length);
    if (value >= (1u << 24))
        appendHead(kCommandTypeHigh24, static_cast<std::uint8_t>(value >> 24), 0);
    if (((value >> 16) & 0xFFu) != 0)
        appendHead(kCommandTypeHigh16, static_cast<std::uint8_t>(value >> 16), 0);
}

bool TCommandStr::addRecord(const TCommandRec& rec)
{
    if (m_dataHandedOut || rec.length < 0 || (rec.length > 0 && !rec.data))
        return false;
    // Group 0 writes no group record, so such a record reads back in whatever group was written
    // last. A repeated group costs no extra head either.
    if (rec.group != 0 && rec.group != m_writeGroup && !setGroup(rec.group))
        return false;
    if (rec.length > 65535)
        writeHighLength(rec.length);
    appendHead(rec.type, rec.subType, static_cast<std::uint16_t>(static_cast<std::uint32_t>(rec.length) & 0xFFFFu));
    if (rec.length > 0)
        m_buffer.append(reinterpret_cast<const char*>(rec.data), static_cast<std::size_t>(rec.length));
    return true;
}

bool TCommandStr::addRec(std::uint8_t group, std::uint8_t type, std::uint8_t subType, std::string_view data)
{
    // The length field is a signed 32-bit value, so the size must be checked before the cast
    // below.
    if (data.size() > 0x7FFFFFFFu)
        return false;
    TCommandRec rec;
    rec.group = group;
    rec.type = type;
    rec.subType = subType;
    rec.data = reinterpret_cast<const std::uint8_t*>(data.data());
    rec.length = static_cast<std::int32_t>(data.size());
    return addRecord(rec);
}

int TCommandStr::readRecord(TCommandRec& rec)
{
    // The carried high bits belong to the next data record only; a control record's own length is the 16 bits
    // of its head.
    std::uint32_t high = 0;
    for (;;) {
        // Fewer than 4 leftover bytes count as a plain end and do not set damaged(). The first
        // comparison keeps the subtraction from wrapping.
        if (m_readPos > m_buffer.size() || m_buffer.size() - m_readPos < 4)
            return kCommandEnd;
        const auto* head = reinterpret_cast<const std::uint8_t*>(m_buffer.data() + m_readPos);
        const std::uint8_t type = head[0];
        const std::uint8_t carried = head[1];
        const std::uint32_t low = static_cast<std::uint32_t>(head[2]) | (static_cast<std::uint32_t>(head[3]) << 8);
        const bool control = type == kCommandTypeHigh24 || type == kCommandTypeHigh16 || type == kCommandTypeGroup;
        const std::uint32_t length = control ? low : (high | low);
        const std::size_t remaining = m_buffer.size() - m_readPos - 4;
        // Comparing with the remaining bytes avoids adding a huge length to the position. Moving
        // to the end makes each later call return kCommandEnd too.
        if (length > 0x7FFFFFFFu || length > remaining) {
            m_damaged = true;
            m_readPos = m_buffer.size();
            logStatus(4, Status::InvalidLength, "CommandStrUnit.readRecord()", "record length beyond the end");
            return kCommandEnd;
        }
        const std::uint8_t* data = head + 4;
        // The position advances before the switch, so any data bytes of a control record are
        // skipped with it.
        m_readPos += 4 + length;
        switch (type) {
        case kCommandTypeHigh24:
            high |= static_cast<std::uint32_t>(carried) << 24;
            continue;
        case kCommandTypeHigh16:
            high |= static_cast<std::uint32_t>(carried) << 16;
            continue;
        case kCommandTypeGroup:
            // The group is a member because it holds across calls until the next group record,
            // unlike the high length bits.
            m_readGroup = carried;
            continue;
        default:
            break;
        }
        rec.type = type;
        rec.group = m_readGroup;
        rec.subType = carried;
        rec.length = static_cast<std::int32_t>(length);
        rec.data = length > 0 ? data : nullptr;
        // An empty record gives out no pointer, so it leaves the string open for appending.
        if (length > 0)
            m_dataHandedOut = true;
        return kCommandRecord;
    }
}

int readCommandRecord(TCommandStr* commandStr, TCommandRec& rec)
{
    if (!commandStr)
        return kCommandNoString;
    return commandStr->readRecord(rec);
}

// Reading starts at the string's current position, not at its beginning, and adds to the items
// already held. Records read before damage was found stay in the list even though the answer is
// false.
bool TCommandList::readAll(TCommandStr* commandStr)
{
    if (!commandStr)
        return false;
    TCommandRec rec;
    while (commandStr->readRecord(rec) == kCommandRecord) {
        auto object = std::make_unique<TCommandRecAsObject>();
        object->rec = rec;
        m_items.push_back(std::move(object));
    }
    return !commandStr->damaged();
}

TCommandRecAsObject* TCommandList::item(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
}

TCommandRecAsObject* TCommandList::findFirst(std::uint8_t type) const
{
    int position = 0;
    return findNext(type, position);
}

// Passing position back in walks through all matches: with types 5, 7, 5 a search for 5 from 0
// finds index 0 (position 1), then index 2 (position 3), then nothing. A miss leaves position
// unchanged.
TCommandRecAsObject* TCommandList::findNext(std::uint8_t type, int& position) const
{
    for (int i = std::max(position, 0); i < count(); ++i) {
        if (m_items[static_cast<std::size_t>(i)]->rec.type == type) {
            position = i + 1;
            return m_items[static_cast<std::size_t>(i)].get();
        }
    }
    return nullptr;
}

std::string commandRecDataToStr(const TCommandRec* rec)
{
    if (!rec || !rec->data || rec->length <= 0)
        return {};
    return std::string(reinterpret_cast<const char*>(rec->data), static_cast<std::size_t>(rec->length));
}

bool readSizedStruct(const TCommandRec& rec, void* buffer, int bufferSize, std::string& rest)
{
    if (!buffer || bufferSize < 2 || !rec.data || rec.length < 2)
        return false;
    const int n = rec.data[0] | (rec.data[1] << 8);
    // The size includes its own two bytes, so 0 and 1 cannot be valid.
    if (n <= 1 || n > rec.length)
        return false;
    // A block longer than the buffer is cut but still skipped whole: n = 12, bufferSize = 8 and 15
    // data bytes copy 8 and leave 3 as rest. A shorter block leaves the buffer's tail untouched,
    // so the caller must preset it.
    std::memcpy(buffer, rec.data, static_cast<std::size_t>(std::min(n, bufferSize)));
    rest.assign(reinterpret_cast<const char*>(rec.data) + n, static_cast<std::size_t>(rec.length - n));
    return true;
}

void nextTabField(std::string& field, std::string& text)
{
    const auto pos = text.find('\t');
    // "a" and "a\t" both give the field "a" and an empty text, so a loop that stops on empty text
    // does not see an empty last field.
    if (pos == std::string::npos) {
        field = std::move(text);
        text.clear();
        return;
    }
    field.assign(text, 0, pos);
    text.erase(0, pos + 1);
}
