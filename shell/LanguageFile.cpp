#include "shell/LanguageFile.h"

#include "foundation/EncodingDetect.h"
#include "foundation/FileCtrl2.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngFile.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PackedSysFiles.h"
#include "foundation/PgmSet.h"
#include "foundation/StatusMsgList.h"
#include "shell/SingleInstance.h"
#include "store/CoreTexts.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <vector>
#include <filesystem>

namespace
{

bool isFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The numbered texts of the first page's hint: only the program's own file has them, and without them the first
// page shows gaps. A file that lacks them (empty, only remarks, not a language file at all) is not the program's.
constexpr std::int32_t kFirstPageTexts[] = {120, 121, 122, 123, 124, 125, 126, 127};

// Why a decoded language file's text cannot be the program's file; empty when it can. The program's file ends with a
// line end, and each of its texts has its English line: a file cut off short of that lacks texts further on.
std::string damageOf(std::string_view text)
{
    TLngEnvironment probe;
    const TLngFile* file = probe.addFromText(text);
    if (!std::all_of(std::begin(kFirstPageTexts), std::end(kFirstPageTexts),
                     [file](std::int32_t n) { return file->findGroupById(n) != nullptr; }))
        return "without the program's texts";
    for (int i = file->groupCount() - 1; i >= 0; --i) {
        const TTranslationsGroup* last = file->group(i);
        if (!last->phraseOf(lngGerman))
            continue;
        if (!last->phraseOf(lngEnglish) || !text.ends_with('\n'))
            return "cut off";
        break;
    }
    return {};
}

// A language file found but not taken, and why.
struct TRejected {
    std::string file;
    std::string damage;
};

// A file on disk that is there and holds the program's texts; one that does not is named in rejected.
bool takeFile(const std::string& path, TLngEnvironment& environment, std::vector<TRejected>& rejected)
{
    std::string text;
    if (!isFile(path) || !readLngFileText(path, text))
        return false;
    if (const std::string damage = damageOf(text); !damage.empty()) {
        rejected.push_back({path, damage});
        return false;
    }
    return environment.loadFile(path, false) != nullptr;
}

bool loadLanguageFile(TPgmSet& record, TLngEnvironment& environment, std::vector<TRejected>& rejected)
{
    const std::string besideProgram = includeTrailingPathDelimiter(record.programFileFolder) + kLanguageFileRelative;
    record.languageFileBesideProgram = isFile(besideProgram);

    if (std::string bytes = ReadSectionSysFile("MiscSysFiles", kLanguageFileRelative); !bytes.empty()) {
        (void)decodeTextByBOM(bytes);
        const std::string damage = damageOf(bytes);
        if (damage.empty()) {
            environment.addFromText(bytes);
            return true;
        }
        rejected.push_back({std::string("MiscSysFiles/") + kLanguageFileRelative, damage});
    }
    if (record.languageFileBesideProgram && takeFile(besideProgram, environment, rejected))
        return true;
    const std::string programFolder = includeTrailingPathDelimiter(record.programFolder);
    if (!programFolder.empty() && programFolder != includeTrailingPathDelimiter(record.programFileFolder))
        return takeFile(programFolder + kLanguageFileRelative, environment, rejected);
    return false;
}

} // namespace

bool LoadLanguageFile(TPgmSet& record, TLngEnvironment& environment)
{
    std::vector<TRejected> rejected;
    return loadLanguageFile(record, environment, rejected);
}

bool EnsureLanguageFile(TPgmSet& record, TLngEnvironment& environment)
{
    if (environment.fileCount() > 0)
        return true;
    std::vector<TRejected> rejected;
    if (loadLanguageFile(record, environment, rejected))
        return true;
    CloseLoaderWindow();
    // A damaged file is named, so that whoever installs the program again knows which one to replace.
    std::string reason = "no language file found (" + std::string(kLanguageFileRelative) + ")";
    std::string named;
    for (const TRejected& r : rejected) {
        reason = (named.empty() ? "damaged language file " : reason + ", ") + r.file + " (" + r.damage + ")";
        named += "\r" + r.file;
    }
    logStatus(4, Status::FileNotFound, "Clavora.EnsureLanguageFile()", reason, record.programFolder);
    std::fprintf(stderr, "Clavora: %s\n", reason.c_str());
    if (named.empty())
        ShowProgramFilesMissing(0);
    else
        showError(ProgramFilesMissingText(0) + "\r" + named);
    return false;
}
