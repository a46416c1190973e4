/*
 * Keeps lines of text, with an optional object pointer for each, and puts off two costly kinds of
 * move. Erasing inside a long line leaves a gap, a stretch of dead bytes in the stored string that
 * later edits move, fill or widen, so the raw string of such a line is not its text. A sorted list
 * holds lines that come out of order at its end, from m_heldBackFrom on, until mergeHeldBack sorts
 * them in. Edits report through changed(), which calls onChange or leaves that to endUpdate().
 */
#include "foundation/StringList.h"

#include "foundation/TextChars.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

namespace
{

// strings() returns a reference, so an invalid index needs an empty string that outlives the call.
const std::string kEmpty;

// A line keeps a gap only where an erase would otherwise move this much of it or more.
constexpr std::size_t kGapBehindAtLeast = 4096;
// gapOf searches the gaps one by one, so they have to stay few.
constexpr std::size_t kGapsAtMost = 4;
// Lines held back by a sorted list that are sorted in at once even when the lines before them are fewer.
constexpr std::size_t kHeldBackAtMost = 64;

std::atomic<std::int64_t> bytesMoved{0};
std::atomic<std::int64_t> linesMoved{0};
// One clock for all lists, so no two changes, even of different lists, get the same stamp.
std::atomic<std::uint64_t> changeClock{0};

void noteLinesMoved(std::size_t count)
{
    linesMoved.fetch_add(static_cast<std::int64_t>(count), std::memory_order_relaxed);
}

void noteMoved(std::size_t count)
{
    bytesMoved.fetch_add(static_cast<std::int64_t>(count), std::memory_order_relaxed);
}

std::size_t distance(std::size_t a, std::size_t b)
{
    // The sizes are unsigned; subtracting the larger from the smaller would wrap.
    return a < b ? b - a : a - b;
}

bool needsQuotes(std::string_view item)
{
    // These are the characters that would end an unquoted item or begin a quoted one in
    // setCommaText. An empty item needs no quotes: "a,,b" reads back as three lines.
    for (char c : item)
        if (static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == ',')
            return true;
    return false;
}

} // namespace

std::int64_t TStringList::bytesMovedInLines()
{
    return bytesMoved.load(std::memory_order_relaxed);
}

std::int64_t TStringList::linesMovedForInserts()
{
    return linesMoved.load(std::memory_order_relaxed);
}

const std::string& TStringList::strings(int index) const
{
    return validIndex(index) ? textOf(static_cast<std::size_t>(index)) : kEmpty;
}

void TStringList::setString(int index, std::string text)
{
    if (!validIndex(index))
        return;
    // The gap describes bytes of the old string; kept, it would hide part of the new text.
    dropGapOf(index);
    m_texts[static_cast<std::size_t>(index)] = std::move(text);
    changed();
}

// ---- gaps ----

TStringList::Gap* TStringList::gapOf(int index) const
{
    for (Gap& gap : m_gaps)
        if (gap.line == index) {
            // Marks the gap as the latest used; openGap closes the one with the lowest mark when
            // it needs room.
            gap.used = ++m_gapClock;
            return &gap;
        }
    return nullptr;
}

// Returns a gap of size 0 that the caller has to widen. Closing and adding gaps can move the
// others in memory, so a Gap pointer taken earlier must not be used after this call.
TStringList::Gap& TStringList::openGap(int index, std::size_t at)
{
    if (m_gaps.size() >= kGapsAtMost)
        closeGapOf(std::min_element(m_gaps.begin(), m_gaps.end(), [](const Gap& a, const Gap& b) {
                       return a.used < b.used;
                   })->line);
    m_gaps.push_back({index, at, 0, ++m_gapClock});
    return m_gaps.back();
}

// The target counts in the text without the gap. Only the bytes between the old and the new place
// move: with "ab", a gap of 2 and "cd", moving the gap to 1 carries the "b" from index 1 to index
// 3. The ranges can overlap, hence memmove.
void TStringList::moveGap(Gap& gap, std::size_t to) const
{
    char* text = m_texts[static_cast<std::size_t>(gap.line)].data();
    if (to < gap.at)
        std::memmove(text + to + gap.size, text + to, gap.at - to);
    else if (to > gap.at)
        std::memmove(text + gap.at, text + gap.at + gap.size, to - gap.at);
    noteMoved(distance(to, gap.at));
    gap.at = to;
}

// Takes the dead bytes out of the string. The line's text stays the same for callers, so const
// readers may do it.
void TStringList::closeGapOf(int index) const
{
    for (auto it = m_gaps.begin(); it != m_gaps.end(); ++it) {
        if (it->line != index)
            continue;
        std::string& text = m_texts[static_cast<std::size_t>(index)];
        noteMoved(text.size() - it->at - it->size);
        text.erase(it->at, it->size);
        m_gaps.erase(it);
        return;
    }
}

void TStringList::closeGaps() const
{
    while (!m_gaps.empty())
        closeGapOf(m_gaps.back().line);
}

void TStringList::dropGapOf(int index)
{
    // Forgets the record alone and leaves the string's bytes untouched, so it suits a gap of size
    // 0 or a string about to be replaced or removed.
    std::erase_if(m_gaps, [index](const Gap& gap) { return gap.line == index; });
}

std::size_t TStringList::lengthOf(int index) const
{
    if (!validIndex(index))
        return 0;
    const Gap* gap = m_gaps.empty() ? nullptr : gapOf(index);
    return m_texts[static_cast<std::size_t>(index)].size() - (gap ? gap->size : 0);
}

// Gives one unbroken view of a part of the line; pos and count are clamped and do not count the
// gap. The view points into the stored string, so it ends with the next edit of the line, and
// another call here may move the bytes under it.
std::string_view TStringList::pieceOf(int index, std::size_t pos, std::size_t count) const
{
    if (!validIndex(index))
        return {};
    const std::string& text = m_texts[static_cast<std::size_t>(index)];
    Gap* gap = m_gaps.empty() ? nullptr : gapOf(index);
    if (!gap)
        return std::string_view(text).substr(std::min(pos, text.size()), count);
    const std::size_t length = text.size() - gap->size;
    pos = std::min(pos, length);
    count = std::min(count, length - pos);
    // A gap inside the piece is moved to the nearer edge. For pos 10, count 100 and a gap at 30,
    // going to 10 moves 20 bytes and going to 110 moves 80, so it goes to 10 and the piece then
    // starts behind it.
    if (pos < gap->at && gap->at < pos + count)
        moveGap(*gap, gap->at - pos <= pos + count - gap->at ? pos : pos + count);
    return std::string_view(text).substr(pos >= gap->at ? pos + gap->size : pos, count);
}

// Like pieceOf, but a gap inside the piece splits the result in two instead of being moved, so
// reading costs no move of bytes. The second view is empty when one is enough.
std::pair<std::string_view, std::string_view> TStringList::piecesOf(int index, std::size_t pos, std::size_t count) const
{
    const Gap* gap = !validIndex(index) || m_gaps.empty() ? nullptr : gapOf(index);
    if (!gap)
        return {pieceOf(index, pos, count), {}};
    const std::string_view text = m_texts[static_cast<std::size_t>(index)];
    const std::size_t length = text.size() - gap->size;
    pos = std::min(pos, length);
    count = std::min(count, length - pos);
    if (!(pos < gap->at && gap->at < pos + count))
        return {pieceOf(index, pos, count), {}};
    return {text.substr(pos, gap->at - pos), text.substr(gap->at + gap->size, pos + count - gap->at)};
}

void TStringList::insertInString(int index, std::size_t pos, std::string_view text)
{
    if (!validIndex(index))
        return;
    std::string& line = m_texts[static_cast<std::size_t>(index)];
    Gap* gap = m_gaps.empty() ? nullptr : gapOf(index);
    const std::size_t length = line.size() - (gap ? gap->size : 0);
    pos = std::min(pos, length);
    // Three ways follow: a plain insert when the line has no gap, filling the gap when the text
    // fits and bringing the gap here moves no more bytes than shifting the tail, and else a plain
    // insert beside the gap. In the last two, behind counts the stored bytes after the place, the
    // gap's among them when it lies further on.
    if (!gap) {
        noteMoved(length - pos);
        line.insert(pos, text);
    } else if (const std::size_t behind = line.size() - (pos < gap->at ? pos : pos + gap->size);
               gap->size >= text.size() && distance(pos, gap->at) <= behind) {
        // Into the gap, brought to the place.
        moveGap(*gap, pos);
        text.copy(line.data() + pos, text.size());
        // The gap shrinks from its front: 10 bytes put into a gap of 50 at 100 leave a gap of 40
        // at 110, so typing on at that place moves nothing.
        gap->at += text.size();
        gap->size -= text.size();
        if (gap->size == 0)
            dropGapOf(index);
    } else {
        // Behind a gap at the place, the gap staying where it is.
        noteMoved(behind);
        // The size less behind is the place in the stored string, with the gap already counted in.
        // A gap further on is pushed along by the text's length.
        line.insert(line.size() - behind, text);
        if (pos < gap->at)
            gap->at += text.size();
    }
    changed();
}

void TStringList::eraseInString(int index, std::size_t pos, std::size_t count)
{
    if (!validIndex(index))
        return;
    std::string& line = m_texts[static_cast<std::size_t>(index)];
    Gap* gap = m_gaps.empty() ? nullptr : gapOf(index);
    const std::size_t length = line.size() - (gap ? gap->size : 0);
    if (pos < length && count > 0) {
        // Clamped by subtraction, since pos + count could overflow for a huge count.
        count = std::min(count, length - pos);
        const std::size_t after = length - pos - count;
        // Taking the first byte off a line of 10,000 leaves 9,999 behind it, so a gap opens at 0
        // and no byte moves. The next such erase finds that gap and just widens it to 2.
        if (!gap && after >= kGapBehindAtLeast)
            gap = &openGap(index, pos);
        if (!gap) {
            noteMoved(after);
            line.erase(pos, count);
        } else if (const std::size_t behind = pos >= gap->at ? after : after + gap->size;
                   behind < distance(pos, gap->at) && !(pos < gap->at && gap->at < pos + count)) {
            // The piece lies nearer the line's end than the gap: the end moves up, the gap stays.
            noteMoved(behind);
            // pos counts without the gap, so a piece behind the gap lies gap->size further on in
            // the stored string. A piece before it draws the gap back by count.
            line.erase(pos >= gap->at ? pos + gap->size : pos, count);
            if (pos < gap->at)
                gap->at -= count;
        } else {
            // With the gap at pos, the piece to erase begins right behind it, also when the gap
            // lay in the middle of the piece; widening the gap swallows it.
            moveGap(*gap, pos);
            gap->size += count;
        }
    }
    changed();
}

void* TStringList::objects(int index) const
{
    // m_objects is either empty, when no line has an object, or has one slot per line. The other
    // methods have to keep it that way.
    return validIndex(index) && !m_objects.empty() ? m_objects[static_cast<std::size_t>(index)] : nullptr;
}

void TStringList::setObject(int index, void* object)
{
    if (!validIndex(index))
        return;
    // A null object on a list without objects needs no slots.
    if (m_objects.empty() && object != nullptr)
        m_objects.assign(m_texts.size(), nullptr);
    if (!m_objects.empty())
        m_objects[static_cast<std::size_t>(index)] = object;
    changed();
}

// Appends to an unsorted list. In a sorted one a line that belongs at the end goes there at once
// and any other is held back, so its index is known later, through the AddedAt returned. -1 stands
// for a duplicate that was ignored.
TStringList::AddedAt TStringList::addObject(std::string text, void* object)
{
    if (!m_sorted) {
        const int index = count();
        insertItem(index, std::move(text), object);
        return index;
    }
    const int last = static_cast<int>(m_texts.size()) - 1;
    // While lines are held back, the last one says nothing about the order, so the new line is
    // treated as out of order and joins them.
    const int order = last < 0 || holdsBack() ? 1 : compareStrings(textOf(static_cast<std::size_t>(last)), text);
    if (order <= 0 || last < 0) {
        if (order == 0 && m_duplicates == Duplicates::Ignore)
            return -1;
        // Behind the last line (after equal ones, so that equal texts keep the order in which they came).
        insertItem(last + 1, std::move(text), object);
        return last + 1;
    }
    // Out of order: held back at the end until the list is read. A duplicate of a line sorted in already goes at once.
    if (!m_gaps.empty())
        closeGaps();
    // The held-back part begins where it began before, or at the new line when this is the first.
    const std::size_t sortedIn = holdsBack() ? m_heldBackFrom : m_texts.size();
    if (m_duplicates == Duplicates::Ignore) {
        // Only the part sorted in can be searched by halves. Equal lines among those held back are
        // dropped in mergeHeldBack.
        bool found = false;
        (void)firstNotBefore(text, sortedIn, found);
        if (found)
            return -1;
    }
    m_heldBackFrom = sortedIn;
    const auto slot = static_cast<int>(m_texts.size() - sortedIn);
    m_texts.push_back(std::move(text));
    if (!m_objects.empty() || object != nullptr) {
        // Fills the earlier lines with null when this is the list's first object; otherwise the
        // size is right already.
        m_objects.resize(m_texts.size() - 1);
        m_objects.push_back(object);
    }
    // Taken before a merge below can raise m_round, since placeOfHeldBack needs the round in which
    // the line was added.
    const std::uint64_t round = m_round;
    // Sorted in once they outnumber the lines before them: each line is moved a few times in all, and duplicates
    // among lines held back do not pile up.
    if (m_texts.size() - sortedIn > std::max<std::size_t>(sortedIn, kHeldBackAtMost))
        mergeHeldBack();
    changed();
    return AddedAt(this, round, slot);
}

// Sorts the held-back lines into the part before them and notes in m_placedAt where each went, by
// its slot. It is const because reading the list can set it off. Gaps are closed first, as the
// comparisons read the raw strings.
void TStringList::mergeHeldBack() const
{
    if (!m_gaps.empty())
        closeGaps();
    const std::size_t head = m_heldBackFrom;
    const std::size_t total = m_texts.size();
    const bool withObjects = !m_objects.empty();
    // -1 stays for a line dropped as a duplicate.
    m_placedAt.assign(total - head, -1);
    ++m_round;
    m_heldBackFrom = total;
    if (total - head == 1) {
        // One line (a list read after every line added to it): moved to its place.
        bool found = false;
        std::size_t at = firstNotBefore(m_texts.back(), head, found);
        // Steps past equal lines, so the new one comes after those added earlier.
        while (at < head && compareStrings(m_texts[at], m_texts.back()) == 0)
            ++at;
        if (found && m_duplicates == Duplicates::Ignore) {
            m_texts.pop_back();
            if (withObjects)
                m_objects.pop_back();
            m_heldBackFrom = m_texts.size();
            return;
        }
        m_placedAt[0] = static_cast<int>(at);
        noteLinesMoved(total - at);
        // Brings the last line to its place and shifts the rest by one: "a", "c", "e" with "b"
        // held back gives at 1 and the order a, b, c, e.
        std::rotate(m_texts.begin() + static_cast<std::ptrdiff_t>(at), m_texts.end() - 1, m_texts.end());
        if (withObjects)
            std::rotate(m_objects.begin() + static_cast<std::ptrdiff_t>(at), m_objects.end() - 1, m_objects.end());
        return;
    }
    // The lines held back in the order of the sort, equal ones in the order in which they came.
    std::vector<std::size_t> order(total - head);
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = head + i;
    // Indexes are sorted, not texts, so that each line's slot is still known when its final place
    // is noted.
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return compareStrings(m_texts[a], m_texts[b]) < 0; });
    std::vector<std::string> texts;
    std::vector<void*> objects;
    texts.reserve(total);
    if (withObjects)
        objects.reserve(total);
    // Moves the text out, so a line must not be compared by its old index after it was taken.
    const auto take = [&](std::size_t from) {
        texts.push_back(std::move(m_texts[from]));
        if (withObjects)
            objects.push_back(m_objects[from]);
    };
    std::size_t kept = 0;
    // Merges the two sorted runs. With "b", "d" in place and "c", "a", "c" held back, ignoring
    // duplicates, the result is a, b, c, d: slot 0 is placed at 2, slot 1 at 0, and slot 2 is
    // dropped.
    for (const std::size_t from : order) {
        // The lines already there that sort before or equal to this one stay before it.
        while (kept < head && compareStrings(m_texts[kept], m_texts[from]) <= 0)
            take(kept++);
        // The line before it is the last one not after it: equal, when the list holds the text already.
        if (m_duplicates == Duplicates::Ignore && !texts.empty() && compareStrings(texts.back(), m_texts[from]) == 0)
            continue;
        m_placedAt[from - head] = static_cast<int>(texts.size());
        take(from);
    }
    noteLinesMoved(total);
    // What is left sorts after every line held back.
    while (kept < head)
        take(kept++);
    m_texts = std::move(texts);
    if (withObjects)
        m_objects = std::move(objects);
    m_heldBackFrom = m_texts.size();
}

int TStringList::placeOfHeldBack(std::uint64_t round, int slot) const
{
    // Still held back: asking for the place forces the merge now.
    if (round == m_round && holdsBack())
        mergeHeldBack();
    // Sorted in by the round after the one it was added in; later changes of the list have made that place stale.
    return round + 1 == m_round && slot < static_cast<int>(m_placedAt.size())
               ? m_placedAt[static_cast<std::size_t>(slot)]
               : -1;
}

void TStringList::addStrings(const TStringList& other)
{
    if (&other == this) {
        // Adding to the list while walking it would change the lines and the count the loop reads,
        // so it walks a copy.
        const TStringList copy(other);
        addStrings(copy);
        return;
    }
    beginUpdate();
    for (int i = 0; i < other.count(); ++i)
        addObject(other.textOf(static_cast<std::size_t>(i)), other.objects(i));
    endUpdate();
}

bool TStringList::insert(int index, std::string text, void* object)
{
    // A sorted list chooses the places itself. An index equal to count() appends.
    if (m_sorted || index < 0 || index > count())
        return false;
    insertItem(index, std::move(text), object);
    return true;
}

void TStringList::insertItem(int index, std::string text, void* object)
{
    index = std::clamp(index, 0, count());
    const auto at = static_cast<std::size_t>(index);
    // Gaps are kept by line number and follow their lines down.
    for (Gap& gap : m_gaps)
        if (gap.line >= index)
            ++gap.line;
    noteLinesMoved(m_texts.size() - at);
    if (at == m_texts.size())
        m_texts.push_back(std::move(text));
    else
        m_texts.insert(m_texts.begin() + index, std::move(text));
    // Declares all lines sorted in, so callers may come here only while none is held back:
    // addObject has checked that for a sorted list, and insert serves unsorted ones.
    m_heldBackFrom = m_texts.size();
    if (!m_objects.empty()) {
        m_objects.insert(m_objects.begin() + index, object);
    } else if (object != nullptr) {
        // The first object of the list: from now on every line has a slot.
        m_objects.assign(m_texts.size(), nullptr);
        m_objects[at] = object;
    }
    changed();
}

void TStringList::erase(int index)
{
    if (!validIndex(index))
        return;
    // This line's gap goes first; the loop then renumbers those of the lines behind it.
    dropGapOf(index);
    for (Gap& gap : m_gaps)
        if (gap.line > index)
            --gap.line;
    m_texts.erase(m_texts.begin() + index);
    if (!m_objects.empty())
        m_objects.erase(m_objects.begin() + index);
    changed();
}

void TStringList::clear()
{
    if (m_texts.empty())
        return;
    m_gaps.clear();
    m_texts.clear();
    m_objects.clear();
    changed();
}

void TStringList::exchange(int a, int b)
{
    if (!validIndex(a) || !validIndex(b) || a == b)
        return;
    std::swap(m_texts[static_cast<std::size_t>(a)], m_texts[static_cast<std::size_t>(b)]);
    // The strings swap with their dead bytes inside, so the gap records change lines too.
    for (Gap& gap : m_gaps)
        gap.line = gap.line == a ? b : gap.line == b ? a : gap.line;
    if (!m_objects.empty())
        std::swap(m_objects[static_cast<std::size_t>(a)], m_objects[static_cast<std::size_t>(b)]);
    changed();
}

void TStringList::move(int from, int to)
{
    if (!validIndex(from) || !validIndex(to) || from == to)
        return;
    // The line leaves its place and the lines between shift by one towards it.
    auto shift = [from, to](auto& v) {
        // From 1 to 3, the lines a, b, c, d become a, c, d, b.
        if (from < to)
            std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
        else
            std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
    };
    shift(lines());
    // Shifted in the same way, so that each object stays with its line.
    if (!m_objects.empty())
        shift(m_objects);
    changed();
}

void TStringList::setCapacity(int capacity)
{
    if (capacity <= count())
        return;
    m_texts.reserve(static_cast<std::size_t>(capacity));
    if (!m_objects.empty())
        m_objects.reserve(static_cast<std::size_t>(capacity));
}

void TStringList::trimCapacity(int spare)
{
    const std::size_t keep = m_texts.size() + static_cast<std::size_t>(std::max(spare, 0));
    if (m_texts.capacity() <= keep)
        return;
    // A vector cannot give back part of its block: the lines move into one of the wanted size.
    std::vector<std::string> texts;
    texts.reserve(keep);
    // Line numbers and bytes stay the same, so open gaps remain right.
    std::move(m_texts.begin(), m_texts.end(), std::back_inserter(texts));
    m_texts = std::move(texts);
    if (!m_objects.empty()) {
        std::vector<void*> objects;
        objects.reserve(keep);
        objects.assign(m_objects.begin(), m_objects.end());
        m_objects = std::move(objects);
    } else {
        // A cleared list has no objects left, but still the room they took.
        m_objects.shrink_to_fit();
    }
}

// The one order used for sorting, searching and finding duplicates. A sorted list has to be sorted
// anew when it changes, or the search by halves misses lines.
int TStringList::compareStrings(std::string_view a, std::string_view b) const
{
    if (m_caseSensitive)
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    return compareIgnoringAsciiCase(a, b);
}

int TStringList::indexOf(std::string_view text) const
{
    if (m_sorted) {
        int index = 0;
        return find(text, index) ? index : -1;
    }
    const std::vector<std::string>& texts = lines();
    for (int i = 0; i < count(); ++i)
        if (compareStrings(texts[static_cast<std::size_t>(i)], text) == 0)
            return i;
    return -1;
}

int TStringList::indexOfObject(const void* object) const
{
    if (m_objects.empty())
        return object == nullptr && !m_texts.empty() ? 0 : -1;
    for (int i = 0; i < count(); ++i)
        if (m_objects[static_cast<std::size_t>(i)] == object)
            return i;
    return -1;
}

int TStringList::indexOfName(std::string_view name) const
{
    const std::vector<std::string>& texts = lines();
    for (int i = 0; i < count(); ++i) {
        const std::string& line = texts[static_cast<std::size_t>(i)];
        const std::size_t pos = line.find(m_separator);
        // A line without a separator has no name and is passed over. Only the first separator
        // counts: were it '=', "a=b=c" would have the name "a" and the value "b=c".
        if (pos != std::string::npos && compareStrings(std::string_view(line).substr(0, pos), name) == 0)
            return i;
    }
    return -1;
}

std::string TStringList::name(int index) const
{
    const std::string& line = strings(index);
    const std::size_t pos = line.find(m_separator);
    return pos == std::string::npos ? std::string() : line.substr(0, pos);
}

std::string TStringList::valueFromIndex(int index) const
{
    const std::string& line = strings(index);
    const std::size_t pos = line.find(m_separator);
    return pos == std::string::npos ? std::string() : line.substr(pos + 1);
}

std::string TStringList::value(std::string_view name) const
{
    // An unknown name gives index -1, which valueFromIndex turns into an empty text.
    return valueFromIndex(indexOfName(name));
}

void TStringList::setValue(std::string_view name, std::string_view value)
{
    const int index = indexOfName(name);
    if (value.empty()) {
        // An empty value removes the line; with no such name the index is -1 and erase does
        // nothing.
        erase(index);
        return;
    }
    std::string line = std::string(name) + m_separator + std::string(value);
    if (index >= 0)
        setString(index, std::move(line));
    else
        add(std::move(line));
}

void TStringList::setSorted(bool sorted)
{
    sortInHeldBack();
    if (sorted && !m_sorted) {
        m_heldBackFrom = m_texts.size();
        // Set before sort(), whose change report may run a handler that looks at the list. Sorting
        // drops no duplicates already there.
        m_sorted = true;
        sort();
    }
    m_sorted = sorted;
}

void TStringList::setCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == m_caseSensitive)
        return;
    // Lines held back are merged under the old order first, as the part before them is still
    // arranged by it; the whole list is then sorted by the new one.
    sortInHeldBack();
    m_caseSensitive = caseSensitive;
    if (m_sorted)
        sort();
}

void TStringList::sort()
{
    std::vector<std::string>& texts = lines();
    if (m_objects.empty()) {
        std::stable_sort(texts.begin(), texts.end(),
                         [this](const std::string& a, const std::string& b) { return compareStrings(a, b) < 0; });
    } else {
        // With objects, a permutation is sorted and applied to both vectors, so the pairs stay
        // together.
        std::vector<int> order(texts.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        std::stable_sort(order.begin(), order.end(), [this, &texts](int a, int b) {
            return compareStrings(texts[static_cast<std::size_t>(a)], texts[static_cast<std::size_t>(b)]) < 0;
        });
        permute(order);
    }
    changed();
}

void TStringList::customSort(const std::function<int(const TStringList&, int, int)>& compare)
{
    // The comparison works on indexes of this list, so sort a permutation and apply it afterwards.
    (void)lines();
    std::vector<int> order(m_texts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // The list stays unchanged until permute, so the indexes given to compare hold throughout;
    // compare must not alter the list.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    permute(order);
    changed();
}

// order[k] is the old index of the line that goes to place k: c, a, b with 1, 2, 0 becomes a, b,
// c. Each index has to occur once, since its text is moved out. Gaps are closed first because
// their line numbers would no longer fit.
void TStringList::permute(const std::vector<int>& order)
{
    closeGaps();
    std::vector<std::string> texts;
    texts.reserve(m_texts.size());
    for (int i : order)
        texts.push_back(std::move(m_texts[static_cast<std::size_t>(i)]));
    m_texts = std::move(texts);
    if (m_objects.empty())
        return;
    std::vector<void*> objects;
    objects.reserve(m_objects.size());
    for (int i : order)
        objects.push_back(m_objects[static_cast<std::size_t>(i)]);
    m_objects = std::move(objects);
}

bool TStringList::find(std::string_view text, int& index) const
{
    const std::vector<std::string>& texts = lines();
    bool found = false;
    // When the text is not there, index is where it would have to be inserted.
    index = static_cast<int>(firstNotBefore(text, texts.size(), found));
    return found;
}

// Search by halves over the first end lines, which have to be sorted and free of gaps. In a, b, b,
// c the search for b looks at 2, 1 and 0 and returns 1, the first of the equal lines.
std::size_t TStringList::firstNotBefore(std::string_view text, std::size_t end, bool& found) const
{
    std::size_t lo = 0;
    std::size_t hi = end;
    found = false;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const int c = compareStrings(m_texts[mid], text);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
            if (c == 0)
                found = true; // keep going left: the first of equal entries
        }
    }
    return lo;
}

std::string TStringList::commaText() const
{
    const std::vector<std::string>& texts = lines();
    // One empty line is written as a pair of quotes, since an empty text reads back as no lines at
    // all.
    if (count() == 1 && texts[0].empty())
        return "\"\"";
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += ',';
        const std::string& item = texts[i];
        if (!needsQuotes(item)) {
            out += item;
            continue;
        }
        appendDoubleQuoted(out, item);
    }
    return out;
}

// Splits at commas and at blanks outside quotes, so "a b" gives two items just as "a,b" does.
// Reading a, "b ""c""", gives three: a, then b "c", then an empty one for the comma at the end.
void TStringList::setCommaText(std::string_view text)
{
    // Each item's end is found by scanning and the item is made in one piece; the strings of the items held before
    // are reused, so that parsing line after line into one list allocates almost nothing.
    const bool wasEmpty = m_texts.empty();
    m_objects.clear(); // parsed items carry no objects
    m_gaps.clear();    // nor gaps: every item is made anew
    std::size_t used = 0;
    auto nextItem = [&]() -> std::string& {
        if (used == m_texts.size())
            m_texts.emplace_back();
        std::string& item = m_texts[used++];
        item.clear();
        return item;
    };
    const char* data = text.data();
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isBlankChar(data[i]))
        ++i;
    while (i < n) {
        std::string& item = nextItem();
        if (data[i] == '"') {
            ++i;
            // Copies up to each quote in one piece. A doubled quote stands for one and goes on; a
            // single one ends the item; when none follows, the item takes the rest of the text.
            while (i < n) {
                const void* quote = std::memchr(data + i, '"', n - i);
                const std::size_t end = quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - data) : n;
                item.append(data + i, end - i);
                i = end;
                if (i >= n)
                    break;
                if (i + 1 < n && data[i + 1] == '"') {
                    item += '"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
        } else {
            std::size_t end = i;
            while (end < n && data[end] != ',' && !isBlankChar(data[end]))
                ++end;
            item.assign(data + i, end - i);
            i = end;
        }
        while (i < n && isBlankChar(data[i]))
            ++i;
        if (i < n && data[i] == ',') {
            // A comma at the very end still separates an empty last item.
            ++i;
            if (i >= n)
                (void)nextItem();
            while (i < n && isBlankChar(data[i]))
                ++i;
        }
    }
    // Removes the lines of the old content that no item has reused.
    m_texts.resize(used);
    if (m_sorted) {
        // A sorted list takes the items at their sorted places, dropping duplicates when it ignores them.
        std::vector<std::string> parsed = std::move(m_texts);
        m_texts.clear();
        beginUpdate();
        for (std::string& item : parsed)
            (void)addObject(std::move(item), nullptr);
        endUpdate();
    }
    // An empty list that stays empty reports no change.
    if (!wasEmpty || used > 0)
        changed();
}

std::string TStringList::text() const
{
    std::string out;
    for (const std::string& line : lines()) {
        out += line;
        // The last line gets its line end too.
        out += "\r\n";
    }
    return out;
}

void TStringList::setText(std::string_view text)
{
    // Clearing and adding count as one change, so onChange is called once at the end.
    beginUpdate();
    clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        add(std::string(text.substr(start, i - start)));
        // CR LF is one line end; without this step it would add an empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A last line without a line end still counts, while a text ending in one adds no empty line.
    if (start < text.size())
        add(std::string(text.substr(start)));
    endUpdate();
}

void TStringList::endUpdate()
{
    // An endUpdate() without a beginUpdate() is ignored.
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0 && m_changedInUpdate) {
        // Reset before the call, so that a handler may change the list or begin an update of its
        // own.
        m_changedInUpdate = false;
        if (onChange)
            onChange(*this);
    }
}

void TStringList::changed()
{
    // fetch_add returns the value before the addition, hence the + 1. The stamp is set at once,
    // even while onChange waits for endUpdate().
    m_lastChange = changeClock.fetch_add(1, std::memory_order_relaxed) + 1;
    if (m_updateCount > 0) {
        m_changedInUpdate = true;
        return;
    }
    if (onChange)
        onChange(*this);
}
