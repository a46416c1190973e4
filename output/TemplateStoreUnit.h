#pragma once
// The client's own print templates: records of kind 69 in the client database with a name, the document kinds they
// serve, their HTML text or a Word file, and page margins; and how a print job's template is resolved.
#include "output/TemplateDefUnit.h"

#include <cstdint>

class TItemList;
class TStringList;

// Language text of the one combo line when a document kind has no own template.
constexpr std::int32_t kNoOwnTemplateText = 214;

// The active template records serving the document kinds (a field that is no whole number counts as 0).
void ListTemplateDefs(std::uint8_t dskind, std::int32_t transtype, TItemList& ids);
// One line per matching record (its name, the record id as object), or the one line of text 214 without object.
void FillTemplateNames(std::uint8_t dskind, std::int32_t transtype, TStringList& strings);
// Reads the record def.id into def; false when there is no such record.
bool LoadTemplateDef(TTemplateDsRec& def);
// The own template as the solution: code 1, Word flag, Word file with the data path expanded, HTML text.
void ApplyTemplateDef(TTemplateSolutionRec& solution);
bool LoadAndApplyTemplateDef(TTemplateSolutionRec& solution, std::int32_t id);
// Resolves the print job's template; the code tells how (kSolution...).
void SelectTemplateSolution(TTemplateSolutionRec& solution, bool wordAvailable, bool checkExistence,
                            bool missingIsError, bool fallbackAllowed);
// Writes the definition under write access and the record's lock (a definition without id gets a new record,
// whose id it then holds). False, with nothing written, when access or the lock is refused.
bool SaveTemplateDef(TTemplateDsRec& def);
