/*
 * Holds the decisions of a template editor apart from its widgets: the text of an edit goes in,
 * and a verdict, a state or a cleaned text comes out. WordFileStateOf resolves the path text and
 * sorts it into no path, missing, outside or inside the data folder; only the outside state
 * enables the move. The moving and copying functions show their own error boxes.
 * SaveEditedTemplate changes the order and the loaded definition only after storing has succeeded.
 */
#include "output/HtmlTemplateEdit.h"

#include "foundation/FileCtrl2.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/TextChars.h"
#include "output/OutputQuittungUnit.h"
#include "output/PrintSettingsUnit.h"
#include "output/TemplateStoreUnit.h"
#include "store/DataFileUnit.h"
#include "platform/SiteRights.h"

#include <QString>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace
{

bool isFile(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && asciiLowerCopy(text.substr(0, prefix.size())) == asciiLowerCopy(prefix);
}

// The whole text must be a number: " 12 " gives 12, while "12mm", an empty text and a number too
// large for int give nothing.
std::optional<int> wholeNumber(std::string_view text)
{
    bool ok = false;
    const int n = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

bool IsValidHtmlTemplate(std::string_view text, bool showMessage)
{
    bool visible = false;
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32) {
            // The cast matters for letters beyond ASCII: their UTF-8 bytes would be negative where
            // char is signed and would count as blanks.
            visible = true;
            break;
        }
    if (!visible)
        return false;
    const std::string lower = asciiLowerCopy(text);
    // The opening tags are looked for without their closing bracket, so that attributes may
    // follow. The order of the parts is not checked.
    for (const char* part : {"<html", "</html>", "<body", "</body>"})
        if (lower.find(part) == std::string::npos) {
            if (showMessage)
                (void)showError(lngNumberedText(kTextHtmlInvalid));
            return false;
        }
    return true;
}

std::string ResolveTemplateFileText(std::string_view text)
{
    std::string path(trimBlanks(text));
    if (IsDataPathMacro(path))
        path = ExpandDataPathMacro(path);
    return !path.empty() && path.front() == '/' ? path : std::string();
}

TWordFileState WordFileStateOf(std::string_view fileText, bool wordCannotStart)
{
    TWordFileState state;
    const std::string path = ResolveTemplateFileText(fileText);
    if (path.empty()) {
        state.Label1 = kTextNoPath1;
        state.Label2 = kTextNoPath2;
        state.ShowFolderEnabled = false;
    } else if (!isFile(path)) {
        state.Label1 = kTextFileMissing1;
        state.Label2 = kTextOutsideOrMissing;
    } else if (gPgmSet.dataPath.empty() || !startsWithNoCase(path, gPgmSet.dataPath)) {
        // An empty data path puts every existing file here; it is tested apart because an empty
        // prefix would match any path.
        state.Label1 = kTextOutsideOrMissing;
        state.Label2 = kTextOutside2;
        state.MoveEnabled = true;
    } else {
        state.Label1 = kTextInsideDataFolder;
        state.Label2 = wordCannotStart ? kTextWordMissing : 0;
    }
    return state;
}

bool MarginTextValid(std::string_view text)
{
    const auto n = wholeNumber(text);
    return n && *n >= 0 && *n <= 99;
}

std::string MarginOfText(std::string_view text)
{
    // The range is not checked here: "120" stays "120" and "007" becomes "7", so MarginTextValid
    // has to be asked as well.
    const auto n = wholeNumber(text);
    return n ? std::to_string(*n) : std::string("-1");
}

std::optional<std::string> PrintTemplatesFolder()
{
    return ClientFolder("PrintTemplates");
}

TMoveTemplateResult MoveTemplateFileToPrintTemplates(const std::string& file, std::string& target)
{
    // Cleared first, so that every refusal below leaves no name behind.
    target.clear();
    if (!isFile(file)) {
        (void)showError(lngTranslated("File not found", lngEnglish) + "\r" + file);
        return TMoveTemplateResult::FileNotFound;
    }
    const std::optional<std::string> templates = PrintTemplatesFolder();
    if (!templates) {
        (void)showError(ClientPlaceMissingText());
        return TMoveTemplateResult::FolderNotCreated;
    }
    const std::string& folder = *templates;
    const std::string candidate = folder + fs::path(file).filename().string();
    std::error_code error;
    // Has to come before the move, because a rename replaces an existing file without asking.
    if (fs::exists(candidate, error)) {
        (void)showError(lngNumberedText(kTextTargetExists) + "\r" + fs::path(candidate).filename().string());
        return TMoveTemplateResult::TargetExists;
    }
    if (!createFolders(folder)) {
        (void)showError(lngNumberedText(kTextFolderNotCreated));
        return TMoveTemplateResult::FolderNotCreated;
    }
    fs::rename(file, candidate, error);
    TMoveTemplateResult result = TMoveTemplateResult::Moved;
    if (error) {
        // Across file systems a move is a copy; never over a file that appeared meanwhile.
        error.clear();
        if (!fs::copy_file(file, candidate, fs::copy_options::none, error) || error) {
            (void)showError(lngNumberedText(kTextCopyFailed));
            return TMoveTemplateResult::CopyFailed;
        }
        // After a copy the file also stays at its old place; this result tells the caller so.
        result = TMoveTemplateResult::Copied;
    }
    // A file that came read-only becomes writable for its owner; a failure here is not reported,
    // and the move still counts.
    fs::permissions(candidate, fs::perms::owner_write, fs::perm_options::add, error);
    // One of the client's templates now: as open to its other users as its data file.
    giveMadeRightsByName(candidate);
    target = candidate;
    return result;
}

bool CopyStandardWordTemplate(std::uint8_t recordKind, std::int32_t transferKind, const std::string& target)
{
    std::string standard;
    TemplateName(standard, recordKind, transferKind, true, true);
    if (standard.empty() || !isFile(standard)) {
        (void)showError(lngTranslated("Druckvorlage nicht gefunden", lngGerman));
        return false;
    }
    std::error_code error;
    if (target.empty() || !fs::copy_file(standard, target, fs::copy_options::overwrite_existing, error) || error) {
        (void)showError(lngNumberedText(kTextSaveDefaultFailed));
        return false;
    }
    giveMadeRightsByName(target);
    return true;
}

bool SaveEditedTemplate(TPrintOrder* order, TTemplateDsRec& def, TTemplateDsRec& loaded)
{
    if (!order || trimBlanks(def.name).empty())
        return false;
    // A definition with id 0 has no record yet, so it is written even when it equals the loaded
    // one.
    if (def.id != 0 && TemplateDefsEqual(def, loaded))
        return false;
    if (!SaveTemplateDef(def))
        return false;
    // The cast assigns only the TTemplateDsRec part and leaves the other members of the order's
    // choice alone; ApplyTemplateDef then works on the new values.
    static_cast<TTemplateDsRec&>(order->Template) = def;
    ApplyTemplateDef(order->Template);
    loaded = def;
    return true;
}
