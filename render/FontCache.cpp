/*
 * Finds font files on disk and answers which one serves a family with given bold and italic flags.
 * The first lookup walks the configured folders, reads the face names of each .ttf file and keeps
 * one entry per family and flag pair; later lookups search that list and then the aliases. An
 * index file remembers what each font file said, so that an unchanged file need not be opened
 * again in the next process. The shared cache is built from the settings on first use and lives
 * until it is reset. An index file name has to be set before the first lookup, because the scan
 * runs once per cache.
 */
#include "render/FontCache.h"

#include "foundation/PgmSet.h"
#include "foundation/SemicolonList.h"
#include "foundation/SettingsFiles.h"
#include "foundation/TextChars.h"
#include "platform/Folders.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <unistd.h>

namespace
{

// Keeps empty fields, unlike splitTrimmed, so that positions stay fixed: "a", tab, tab, "b" gives
// three fields, and an empty line gives one empty field. The views point into line and are valid
// only as long as its text is.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find('\t', start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

// Drops parts that are empty after trimming: "a; ;b" split at ';' gives "a" and "b". When no
// separator is left, end becomes text.size() and start moves one past it, which ends the loop;
// empty text gives an empty list.
std::vector<std::string> splitTrimmed(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        const std::string_view part = trimBlanks(text.substr(start, end - start));
        if (!part.empty())
            parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

// Words of a style name that only say weight or slant; any other word (Condensed, ExtraLight, ...) marks a
// variant that must not stand in for the family's plain face.
bool isPlainStyle(std::string_view styleName)
{
    for (const std::string& word : splitTrimmed(styleName, ' ')) {
        static constexpr std::string_view kPlain[] = {"regular", "book",   "normal", "roman",
                                                      "bold",    "italic", "oblique"};
        if (std::none_of(std::begin(kPlain), std::end(kPlain),
                         [&](std::string_view plain) { return equalsIgnoringAsciiCase(word, plain); }))
            return false;
    }
    return true;
}

// First line of the index, compared whole. Changing it when the line format changes makes older
// index files count as empty, and the next scan writes them anew.
constexpr std::string_view kFontIndexHeader = "clavora font index 1";

// What one font file said, with the size and modification time it had then.
struct TIndexedFile {
    std::uintmax_t size = 0;
    std::int64_t modified = 0;
    std::optional<TFontFaceInfo> info; // none: no TrueType font
};

using TFontIndex = std::map<std::string, TIndexedFile>;

bool fitsOneField(const std::string& text)
{
    return text.find_first_of("\t\n\r") == std::string::npos;
}

// Lines of tab-separated fields: file, size, time, then family, style name, bold and italic ("1"/"0") of a font,
// nothing more for a file that is none. A file in another form counts as empty.
TFontIndex readFontIndex(const std::string& fileName)
{
    TFontIndex index;
    std::ifstream in(fileName, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kFontIndexHeader)
        return index;
    while (std::getline(in, line)) {
        const std::vector<std::string_view> fields = splitFields(line);
        // Three fields are a file without a font, seven a font. One bad line discards the lines
        // already read too, so a damaged index is never used in part.
        if (fields.size() != 3 && fields.size() != 7)
            return {};
        TIndexedFile file;
        // The number must fill the whole field: "12x" and an empty field are both refused. The
        // time is signed and may be negative, the size may not.
        const auto number = [](std::string_view text, auto& value) {
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            return error == std::errc() && end == text.data() + text.size();
        };
        if (!number(fields[1], file.size) || !number(fields[2], file.modified))
            return {};
        if (fields.size() == 7)
            file.info =
                TFontFaceInfo{std::string(fields[3]), std::string(fields[4]), fields[5] == "1", fields[6] == "1"};
        index[std::string(fields[0])] = std::move(file);
    }
    return index;
}

// Written to a temporary file beside it and renamed, so that a process reading at the same time sees the old or
// the new index whole. A failure only costs the next process the time to open the files again.
void writeFontIndex(const std::string& fileName, const TFontIndex& index)
{
    std::string text = std::string(kFontIndexHeader) + "\n";
    for (const auto& [name, file] : index) {
        // A tab or line break inside a name would shift the fields and make the whole index
        // unreadable. Such a file is left out instead and is simply opened again by the next
        // process that scans.
        if (!fitsOneField(name) ||
            (file.info && (!fitsOneField(file.info->family) || !fitsOneField(file.info->styleName))))
            continue;
        text += name + "\t" + std::to_string(file.size) + "\t" + std::to_string(file.modified);
        if (file.info)
            text += "\t" + file.info->family + "\t" + file.info->styleName + "\t" + (file.info->bold ? "1" : "0") +
                    "\t" + (file.info->italic ? "1" : "0");
        text += "\n";
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(fileName).parent_path(), ec);
    // The process number keeps two processes that write at the same time from sharing one
    // temporary file.
    const std::string temporary = fileName + "." + std::to_string(::getpid()) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing brings write errors such as a full disk to light before the rename, so that a
        // truncated text does not replace a good index. The enclosing block closes the stream
        // before the rename.
        if (!out.flush()) {
            out.close();
            fs::remove(temporary, ec);
            return;
        }
    }
    fs::rename(temporary, fileName, ec);
    if (ec)
        fs::remove(temporary, ec);
}

std::unique_ptr<TFontCache>& systemCacheSlot()
{
    static std::unique_ptr<TFontCache> cache;
    return cache;
}

} // namespace

// "A = B, C; D=" gives one alias, A with the targets B and C in that order; D has no target and is
// dropped, as is an entry without '=' or without a name before it.
TFontAliases parseFontAliases(std::string_view text)
{
    TFontAliases aliases;
    for (const std::string& entry : splitTrimmed(text, ';')) {
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string family(trimBlanks(std::string_view(entry).substr(0, eq)));
        std::vector<std::string> targets = splitTrimmed(std::string_view(entry).substr(eq + 1), ',');
        if (family.empty() || targets.empty())
            continue;
        aliases.emplace_back(family, std::move(targets));
    }
    return aliases;
}

// The order matters: of two equally plain faces with the same family and flags, the scan keeps the
// one from the earlier folder, so the user's own fonts come before those of the system.
std::vector<std::string> defaultFontFolders()
{
    std::vector<std::string> folders;
    folders.push_back(userDataFolder() + "/fonts");
    folders.push_back(homeFolder() + "/.fonts");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::vector<std::string> dirs = splitTrimmed(dataDirs ? dataDirs : "", ':');
    if (dirs.empty())
        dirs = {"/usr/local/share", "/usr/share"};
    for (const std::string& dir : dirs)
        folders.push_back(dir + "/fonts");
    // Joined without a slash, unlike the folders above, so programFolder has to end with one.
    if (!gPgmSet.programFolder.empty())
        folders.push_back(gPgmSet.programFolder + "System/Fonts");
    return folders;
}

// Each setting falls back to its default on its own. The test is made after parsing, so a value
// such as ";" that yields nothing counts as not set.
TFontCacheConfig fontCacheConfigFromSettings()
{
    TFontCacheConfig config;
    config.folders = splitTrimmed(getSettingValue(0, kFontFoldersSetting), ';');
    if (config.folders.empty())
        config.folders = defaultFontFolders();
    config.aliases = parseFontAliases(getSettingValue(0, kFontAliasesSetting));
    if (config.aliases.empty())
        config.aliases = parseFontAliases(kDefaultFontAliases);
    return config;
}

std::string defaultFontIndexFile()
{
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    const std::string cacheFolder = cacheHome && *cacheHome ? std::string(cacheHome) : homeFolder() + "/.cache";
    return cacheFolder + "/clavora/font-index.txt";
}

TFontCache::TFontCache(TFontCacheConfig config, std::shared_ptr<TFontMetricsSource> metrics)
    : m_config(std::move(config)), m_metricsSource(std::move(metrics))
{
}

// Fills m_entries on the first call and does nothing afterwards; fonts installed later are seen
// only by a new cache.
void TFontCache::scanOnce()
{
    if (m_scanned)
        return;
    m_scanned = true;
    namespace fs = std::filesystem;
    const bool useIndex = !m_indexFile.empty();
    const TFontIndex known = useIndex ? readFontIndex(m_indexFile) : TFontIndex{};
    TFontIndex seen;
    bool changed = false;
    for (const std::string& folder : m_config.folders) {
        std::vector<std::pair<std::string, TIndexedFile>> files;
        std::error_code ec;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        // A folder that is missing or can't be opened sets ec and is passed over. An error while
        // stepping on ends the walk of this folder, but the files collected so far are still used.
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const fs::path& p = it->path();
            if (!endsWithIgnoringAsciiCase(p.filename().string(), ".ttf") || !it->is_regular_file(ec))
                continue;
            TIndexedFile file;
            std::error_code statError;
            file.size = it->file_size(statError);
            // The raw tick count of the file clock; it is only compared for equality with the
            // stored one, so its unit and starting point don't matter.
            file.modified = static_cast<std::int64_t>(it->last_write_time(statError).time_since_epoch().count());
            files.emplace_back(p.string(), std::move(file));
        }
        // Folders in their order, files by name within a folder: the same machine always gives the same choice.
        std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [name, file] : files) {
            const auto before = known.find(name);
            // Size and time must both match. A file known to hold no font then keeps its empty
            // info and is not opened again either.
            if (before != known.end() && before->second.size == file.size && before->second.modified == file.modified) {
                file.info = before->second.info;
            } else {
                file.info = readFontFaceInfo(name);
                changed = true;
            }
            if (file.info)
                addScanned({file.info->family, file.info->styleName, file.info->bold, file.info->italic, name});
            if (useIndex)
                seen[name] = std::move(file);
        }
    }
    // If nothing changed, each file seen was also known, so equal sizes mean equal sets. With five
    // known files and one deleted since, changed stays false but 4 differs from 5, and the index
    // is written without the lost file.
    if (useIndex && (changed || seen.size() != known.size()))
        writeFontIndex(m_indexFile, seen);
}

void TFontCache::addScanned(TFontCacheEntry entry)
{
    // Two files of one family and flags: a plain face wins over a variant, otherwise the first one stays.
    for (auto& existing : m_entries) {
        if (existing->bold == entry.bold && existing->italic == entry.italic &&
            equalsIgnoringAsciiCase(existing->family, entry.family)) {
            if (!isPlainStyle(existing->styleName) && isPlainStyle(entry.styleName))
                *existing = std::move(entry);
            return;
        }
    }
    m_entries.push_back(std::make_unique<TFontCacheEntry>(std::move(entry)));
}

// Goes in front of the others, so findExact meets it before a scanned face of the same family and
// flags, and the entry added last wins. Entries are held by pointer, so inserting one doesn't move
// those already handed out.
void TFontCache::addEntry(TFontCacheEntry entry)
{
    m_entries.insert(m_entries.begin(), std::make_unique<TFontCacheEntry>(std::move(entry)));
}

const std::vector<std::unique_ptr<TFontCacheEntry>>& TFontCache::entries()
{
    scanOnce();
    return m_entries;
}

// Both flags must match; a regular face is not offered for a bold request. A blank family returns
// before entries() can start the scan.
const TFontCacheEntry* TFontCache::findExact(std::string_view family, bool bold, bool italic)
{
    family = trimBlanks(family);
    if (family.empty())
        return nullptr;
    for (const auto& entry : entries()) {
        if (entry->bold == bold && entry->italic == italic && equalsIgnoringAsciiCase(entry->family, family))
            return entry.get();
    }
    return nullptr;
}

// A font really present wins over an alias of the same name. Targets are looked up with findExact,
// so aliases don't chain: with A=B and B=C, a search for A tries B but not C.
const TFontCacheEntry* TFontCache::find(std::string_view family, bool bold, bool italic)
{
    if (const TFontCacheEntry* entry = findExact(family, bold, italic))
        return entry;
    for (const auto& [name, targets] : m_config.aliases) {
        if (!equalsIgnoringAsciiCase(name, trimBlanks(family)))
            continue;
        for (const std::string& target : targets) {
            if (const TFontCacheEntry* entry = findExact(target, bold, italic))
                return entry;
        }
        // The first alias with this name decides; a later one with the same name is not consulted.
        return nullptr;
    }
    return nullptr;
}

// Entries are told apart by address, not by content, so pass one that this cache owns. The result
// is remembered even when it is null, so open is called once per entry; m_metrics shares
// ownership, which keeps the returned pointer valid.
const TFontMetrics* TFontCache::metricsOf(const TFontCacheEntry& entry)
{
    for (const auto& [known, metrics] : m_metrics) {
        if (known == &entry)
            return metrics.get();
    }
    std::shared_ptr<const TFontMetrics> metrics = m_metricsSource ? m_metricsSource->open(entry.fileName) : nullptr;
    m_metrics.emplace_back(&entry, metrics);
    return metrics.get();
}

TFontCache& systemFontCache()
{
    auto& slot = systemCacheSlot();
    if (!slot) {
        slot = std::make_unique<TFontCache>(fontCacheConfigFromSettings());
        slot->setIndexFile(defaultFontIndexFile());
    }
    return *slot;
}

// Destroys the shared cache, so references and entry pointers taken from it must no longer be
// used. The next systemFontCache() call reads the settings again and starts with a new scan.
void resetSystemFontCache()
{
    systemCacheSlot().reset();
}
