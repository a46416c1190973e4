#include "shell/LanguageFile.h"

#include "foundation/EncodingDetect.h"
#include "foundation/FileCtrl2.h"
#include "foundation/LngUnit.h"
#include "foundation/PackedSysFiles.h"
#include "foundation/PgmSet.h"
#include "foundation/StatusMsgList.h"
#include "shell/SingleInstance.h"
#include "store/CoreTexts.h"
#include "platform/Paths.h"

#include <cstdio>
#include <filesystem>

namespace
{

bool isFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

bool LoadLanguageFile(TPgmSet& record, TLngEnvironment& environment)
{
    const std::string besideProgram = includeTrailingPathDelimiter(record.programFileFolder) + kLanguageFileRelative;
    record.languageFileBesideProgram = isFile(besideProgram);

    if (std::string bytes = ReadSectionSysFile("MiscSysFiles", kLanguageFileRelative); !bytes.empty()) {
        (void)decodeTextByBOM(bytes);
        if (environment.addFromText(bytes))
            return true;
    }
    if (record.languageFileBesideProgram && environment.loadFile(besideProgram, false))
        return true;
    const std::string programFolder = includeTrailingPathDelimiter(record.programFolder);
    if (!programFolder.empty() && programFolder != includeTrailingPathDelimiter(record.programFileFolder)) {
        const std::string inProgramFolder = programFolder + kLanguageFileRelative;
        if (isFile(inProgramFolder) && environment.loadFile(inProgramFolder, false))
            return true;
    }
    return false;
}

bool EnsureLanguageFile(TPgmSet& record, TLngEnvironment& environment)
{
    if (environment.fileCount() > 0)
        return true;
    if (LoadLanguageFile(record, environment))
        return true;
    CloseLoaderWindow();
    const std::string reason = "no language file found (" + std::string(kLanguageFileRelative) + ")";
    logStatus(4, Status::FileNotFound, "Clavora.EnsureLanguageFile()", reason, record.programFolder);
    std::fprintf(stderr, "Clavora: %s\n", reason.c_str());
    ShowProgramFilesMissing(0);
    return false;
}
