#pragma once
// The index of installed TrueType fonts: files found in the font folders, looked up by family, bold and italic.
// A family the machine lacks can be sent to installed ones by the alias table (Arial to Liberation Sans, ...), so
// that templates written for Windows fonts find metric-compatible faces.
//
// Settings (program settings file, or a command-line switch of the same name):
//   "FontFolders": folders separated by ";"; default the system's font folders and the program's own
//                  "System/Fonts" folder.
//   "FontAliases": entries separated by ";", each a family, "=" and the families to try instead, separated by ",";
//                  an entry names the whole list for its family. Default: kDefaultFontAliases.
#include "render/FontMetrics.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr std::string_view kFontFoldersSetting = "FontFolders";
inline constexpr std::string_view kFontAliasesSetting = "FontAliases";
inline constexpr std::string_view kDefaultFontAliases =
    "Arial=Liberation Sans,DejaVu Sans;Helvetica=Liberation Sans,DejaVu Sans;"
    "Times New Roman=Liberation Serif;Times=Liberation Serif;"
    "Courier New=Liberation Mono;Courier=Liberation Mono";

// One font file of the index.
struct TFontCacheEntry {
    std::string family; // as the font spells it
    std::string styleName;
    bool bold = false;
    bool italic = false;
    std::string fileName;
};

using TFontAliases = std::vector<std::pair<std::string, std::vector<std::string>>>;

struct TFontCacheConfig {
    std::vector<std::string> folders;
    TFontAliases aliases;
};

// The alias table written as the setting holds it; malformed entries are skipped.
TFontAliases parseFontAliases(std::string_view text);
// $XDG_DATA_HOME/fonts, ~/.fonts, each folder of $XDG_DATA_DIRS (default /usr/local/share and /usr/share) with
// "/fonts", and the program's "System/Fonts".
std::vector<std::string> defaultFontFolders();
// The two settings, each with its default when empty.
TFontCacheConfig fontCacheConfigFromSettings();
// The index file of the process's font index in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache).
std::string defaultFontIndexFile();

class TFontCache
{
public:
    explicit TFontCache(TFontCacheConfig config, std::shared_ptr<TFontMetricsSource> metrics = freeTypeMetricsSource());
    TFontCache(const TFontCache&) = delete;
    TFontCache& operator=(const TFontCache&) = delete;

    // The file of exactly this family (compared without ASCII case) and these flags; nullptr when none.
    const TFontCacheEntry* findExact(std::string_view family, bool bold, bool italic);
    // The family itself, else the first of its aliases that is installed with these flags.
    const TFontCacheEntry* find(std::string_view family, bool bold, bool italic);
    // Measures of an entry's file, opened once; nullptr when it cannot be read.
    const TFontMetrics* metricsOf(const TFontCacheEntry& entry);

    // Adds a file without reading it (tests with the fixed metrics need no installed fonts); the folders are
    // still scanned on first use.
    void addEntry(TFontCacheEntry entry);
    const std::vector<std::unique_ptr<TFontCacheEntry>>& entries();
    const TFontCacheConfig& config() const { return m_config; }
    // A file that keeps what the font files said, by name, size and modification time, so that a later process
    // opens only the files that are new or changed; set before the first lookup. Without one every file is opened.
    void setIndexFile(std::string fileName) { m_indexFile = std::move(fileName); }

private:
    void scanOnce();
    void addScanned(TFontCacheEntry entry);

    TFontCacheConfig m_config;
    std::string m_indexFile;
    std::shared_ptr<TFontMetricsSource> m_metricsSource;
    bool m_scanned = false;
    std::vector<std::unique_ptr<TFontCacheEntry>> m_entries;
    std::vector<std::pair<const TFontCacheEntry*, std::shared_ptr<const TFontMetrics>>> m_metrics;
};

// The process's index, made from the settings on first use.
TFontCache& systemFontCache();
// Forgets it: the next use reads the settings and the folders again.
void resetSystemFontCache();
