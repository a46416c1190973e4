#pragma once
// What the print-template editor decides without widgets: checking an HTML template, reading the Word-file edit,
// the state of a Word template file, margin edits, moving a Word file into the client's "PrintTemplates" folder,
// copying the standard Word template, and saving an edited definition into the database and the print order.
#include "output/TemplateDefUnit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TPrintOrder;

// Language texts of the editor.
constexpr std::int32_t kTextFolderNotCreated = 56;
constexpr std::int32_t kTextHtmlHelp1 = 87;
constexpr std::int32_t kTextHtmlHelp2 = 88;
constexpr std::int32_t kTextNameMissing = 89;
constexpr std::int32_t kTextTargetExists = 112;
constexpr std::int32_t kTextHtmlHelp = 150;
constexpr std::int32_t kTextLogoHelp1 = 151;
constexpr std::int32_t kTextLogoHelp2 = 152;
constexpr std::int32_t kTextWordMissing = 208;
constexpr std::int32_t kTextNoWordFile = 209;
constexpr std::int32_t kTextNoPath1 = 210;
constexpr std::int32_t kTextNoPath2 = 211;
constexpr std::int32_t kTextOutsideOrMissing = 212;
constexpr std::int32_t kTextOutside2 = 213;
constexpr std::int32_t kTextFileMissing1 = 215;
constexpr std::int32_t kTextInsideDataFolder = 216;
constexpr std::int32_t kTextCopyFailed = 217;
constexpr std::int32_t kTextSaveDefaultFailed = 218;
constexpr std::int32_t kTextHtmlInvalid = 219;
constexpr std::int32_t kTextPlaceholderHelp = 220;

// A text without any character above 32 is refused quietly; otherwise the lower-cased text must hold "<html",
// "</html>", "<body" and "</body>", else it is refused (with showMessage after the error box of text 219).
bool IsValidHtmlTemplate(std::string_view text, bool showMessage);

// The file edit's text trimmed, a leading "*DataPath*" expanded; empty when that is no absolute path.
std::string ResolveTemplateFileText(std::string_view text);

// The labels and buttons of the Word-file panel (label texts as language text numbers, 0 = empty).
struct TWordFileState {
    std::int32_t Label1 = 0;
    std::int32_t Label2 = 0;
    bool ShowFolderEnabled = true;
    bool MoveEnabled = false;
};
TWordFileState WordFileStateOf(std::string_view fileText, bool wordCannotStart);

// A margin edit is valid holding a whole number from 0 to 99.
bool MarginTextValid(std::string_view text);
// The edit's whole number, or "-1" for a text that is none.
std::string MarginOfText(std::string_view text);

// The client's "PrintTemplates" folder with a trailing "/"; none while the client has none (ClientFolder).
std::optional<std::string> PrintTemplatesFolder();

enum class TMoveTemplateResult { Moved, Copied, FileNotFound, TargetExists, FolderNotCreated, CopyFailed };
// Moves the file into "PrintTemplates" (copies it when moving fails, never over an existing file); target receives
// the new name. The errors are shown: "File not found", text 112 with the target's name, text 56, text 217.
TMoveTemplateResult MoveTemplateFileToPrintTemplates(const std::string& file, std::string& target);

// Copies the standard Word template of the kinds to the target (overwriting); false after the error box:
// "Druckvorlage nicht gefunden" without a standard template, text 218 when copying failed.
bool CopyStandardWordTemplate(std::uint8_t recordKind, std::int32_t transferKind, const std::string& target);

// Saving an edited template: nothing without an order or with an empty name; a definition with an id that equals
// the loaded one is not written again. Otherwise stored as a record of kind 69 (id 0: a new record), then copied
// into the order's template choice, applied, and made the loaded definition. False when nothing was stored.
bool SaveEditedTemplate(TPrintOrder* order, TTemplateDsRec& def, TTemplateDsRec& loaded);
