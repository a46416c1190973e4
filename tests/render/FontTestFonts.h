#pragma once
// The two font packages the tests rely on (fonts-liberation2, fonts-dejavu-core), indexed alone: a machine with
// more fonts (Arial itself, say) gives the same answers.
#include "render/FontCache.h"

#include <memory>
#include <string>

inline const std::string kLiberationFolder = "/usr/share/fonts/truetype/liberation2";
inline const std::string kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

inline std::unique_ptr<TFontCache> makeTestFontCache(std::vector<std::string> folders = {kLiberationFolder,
                                                                                         kDejaVuFolder})
{
    return std::make_unique<TFontCache>(TFontCacheConfig{std::move(folders), parseFontAliases(kDefaultFontAliases)});
}
