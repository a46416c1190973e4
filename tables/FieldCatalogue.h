#pragma once
// The field catalogue: every field that lists, templates, imports, the relations view and the change log can show,
// read once from the shipped file "System/Fields.csv". Import profiles and print columns store a field's ID, so an
// ID keeps its meaning for good once the file has shipped it.
#include "foundation/ItemListUnit.h"
#include "foundation/ListUnit.h"

#include <cstdint>
#include <string>
#include <string_view>

class TStringList;
struct TTemplateSolutionRec;

// One catalogue row.
class TField : public TObject
{
public:
    std::uint16_t ID = 0;
    std::uint8_t Class = 0;    // item kind of the records the field belongs to (15: handovers)
    std::uint8_t RefClass = 0; // the kind the pseudo field "LonelyRef" points to; imports read it as the value's kind
    bool Obsolete = false;
    bool ReadOnly = false;
    bool WriteOnly = false;
    bool Virtual = false;
    std::string FieldName; // German caption source
    std::string Caption;
    std::string DBField; // a field code ("n", "k603") or a pseudo field in parentheses ("(n12)")
    std::string Check;
    std::string DocVar;
    std::string ClassWord; // lower case, such as "person"
    std::string FieldWord; // lower case, such as "name"
    std::string FullName;  // ClassWord + "." + FieldWord when both are present

    // The caption in the user's language; a name field ("n" or "(n12)") shows the word for its kind. "" for nil.
    static std::string GetCaption(const TField* field, bool plural);
    // The field's value on the record (FieldValueOfRecord with DBField and RefClass); "" for nil.
    static std::string ValueOfRecord(const TField* field, std::int32_t record);
    // ValueOfRecord on the record of the field's Class in the record set (may be nil).
    static std::string ValueFromRecordSet(const TField* field, const TIdsByKind* recordsByKind);
};

// The catalogue; entry 0 is a placeholder for the header line and is never found nor listed.
class TFields : public TObjectOwnerList
{
public:
    TField* field(int index) const { return static_cast<TField*>(item(index)); }
    // Two or more entries: the header placeholder and at least one row.
    bool loaded() const { return count() >= 2; }

    TField* FindById(std::uint16_t id) const;
    TField* FindByName(std::string_view fullName) const;
    TField* FindByClassAndWord(std::uint8_t kind, std::string_view fieldWord) const;
    // Compared without case with the code and with the code in parentheses; nil for an empty code.
    TField* FindByDbField(std::uint8_t kind, std::string_view code) const;
    // Adds the translated captions (the TField as each line's object) of kind (0: all kinds), leaving out every
    // flagged field whose flag is not allowed; the number added.
    int FillFieldList(std::uint8_t kind, bool allowObsolete, bool allowWriteOnly, bool allowVirtual, bool allowReadOnly,
                      TStringList& list) const;
    TField* AddField();
};

// The program's one catalogue: empty from the start, filled on first use.
extern TFields& FieldCatalogue;

// The catalogue's file name below the program folder and in the packed system files.
constexpr const char* kFieldCatalogueRelative = "System/Fields.csv";
// What line 1 must begin with once every field is trimmed and followed by one TAB.
constexpr std::string_view kFieldCatalogueHeader =
    "Class\tClassName\tRefClass\tField\tDB Field\tCheck\tDocVar\tStatus\tID\t";

// Loads the catalogue once: the packed system file, else "System/Fields.csv" in the program folder. True when it
// is (or already was) loaded. Failures are shown, or logged when unattended, and leave the catalogue empty.
bool LoadFieldCatalogue(TFields& catalogue, bool unattended);
// The same from one file.
bool LoadFieldCatalogueFile(TFields& catalogue, const std::string& path, bool unattended);
// The same from a text already decoded (fromFile: read from a file whose byte-order mark says hasBom).
bool LoadFieldCatalogueText(TFields& catalogue, const std::string& text, const std::string& path, bool unattended,
                            bool fromFile, bool hasBom);

// The item kind a class word names ("keys", " Key " give 4); the text before the first "." counts. 0 for none.
std::uint8_t ClassWordToKind(std::string_view word);

// A record's value for a field code or a pseudo field in parentheses; "" for record 0 or an empty code.
std::string FieldValueOfRecord(std::int32_t record, std::string_view code, std::uint8_t refKind);

// Called by every list and receipt print after the print dialog closed with OK; there is nothing to prepare.
void PrintFieldsHook(const TTemplateSolutionRec& choice);
