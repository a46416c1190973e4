#include "render/FontCache.h"

#include "foundation/PgmSet.h"
#include "foundation/SemicolonList.h"
#include "foundation/SettingsFiles.h"
#include "foundation/TextChars.h"
#include "platform/Folders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{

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

std::unique_ptr<TFontCache>& systemCacheSlot()
{
    static std::unique_ptr<TFontCache> cache;
    return cache;
}

} // namespace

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
    if (!gPgmSet.programFolder.empty())
        folders.push_back(gPgmSet.programFolder + "System/Fonts");
    return folders;
}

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

TFontCache::TFontCache(TFontCacheConfig config, std::shared_ptr<TFontMetricsSource> metrics)
    : m_config(std::move(config)), m_metricsSource(std::move(metrics))
{
}

void TFontCache::scanOnce()
{
    if (m_scanned)
        return;
    m_scanned = true;
    namespace fs = std::filesystem;
    for (const std::string& folder : m_config.folders) {
        std::vector<std::string> files;
        std::error_code ec;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const fs::path& p = it->path();
            if (endsWithIgnoringAsciiCase(p.filename().string(), ".ttf") && it->is_regular_file(ec))
                files.push_back(p.string());
        }
        // Folders in their order, files by name within a folder: the same machine always gives the same choice.
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) {
            const std::optional<TFontFaceInfo> info = readFontFaceInfo(file);
            if (info)
                addScanned({info->family, info->styleName, info->bold, info->italic, file});
        }
    }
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

void TFontCache::addEntry(TFontCacheEntry entry)
{
    m_entries.insert(m_entries.begin(), std::make_unique<TFontCacheEntry>(std::move(entry)));
}

const std::vector<std::unique_ptr<TFontCacheEntry>>& TFontCache::entries()
{
    scanOnce();
    return m_entries;
}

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
        return nullptr;
    }
    return nullptr;
}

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
    if (!slot)
        slot = std::make_unique<TFontCache>(fontCacheConfigFromSettings());
    return *slot;
}

void resetSystemFontCache()
{
    systemCacheSlot().reset();
}
