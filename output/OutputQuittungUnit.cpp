/*
 * Expands HTML templates for receipts and lists, and finds the default template for a kind of
 * transfer. Text first passes through ConvertAliasPlaceholders, which rewrites names between #
 * signs as placeholder tags; ExpandTemplate then scans the tags and gets each value through
 * ExpandPlaceholderTag and ExpandPlaceholder. The sampler supplies the values and is changed on
 * the way: ExpandTemplate sets DoorsWithBreaks, and a document number drawn for the text is stored
 * in it. An error yields an empty result together with the line where the scan stopped.
 * TemplateName and LoadDefaultTemplateText work apart from the scan and fall back to a built-in
 * text for lists.
 */
#include "output/OutputQuittungUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/EncodingDetect.h"
#include "foundation/FileCtrl2.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MarkupEscape.h"
#include "foundation/PgmSet.h"
#include "foundation/StringList.h"
#include "foundation/TextBytes.h"
#include "foundation/TextChars.h"
#include "tables/FieldCatalogue.h"
#include "tables/FieldPaths.h"
#include "output/PrintSettingsUnit.h"
#include "tables/TableUnit.h"
#include "store/DataFileUnit.h"
#include "store/ItemKinds.h"
#include "store/KeyTypes.h"
#include "store/RecordLookups.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{

// One placeholder with its present name and up to two aliases; an empty secondAlias means there is
// only one.
struct PlaceholderRow {
    const char* newName;
    const char* firstAlias;
    const char* secondAlias;
};

// The new names must be in lower case, because ExpandPlaceholderTag lowers a tag's name before it
// is looked up. Aliases are compared with their case as written here. FindAliasPlaceholder takes
// the first row that matches, so an alias should stand in one row only.
constexpr PlaceholderRow kPlaceholders[] = {
    {"item.keysystem", "System", "Anlage"},
    {"item.area", "Area", ""},
    {"handover.actionverb", "ActionVerb", ""},
    {"item.remark", "Notes1", "Bemerkung1"},
    {"handover.remark", "Notes2", "Bemerkung2"},
    {"depot.name", "Cabinet", ""},
    {"item.lock", "Cylinder", ""},
    {"handover.date", "Date", "Datum"},
    {"now.date", "Today", ""},
    {"handover.returndeadline", "Deadline", ""},
    {"item.door", "Door", ""},
    {"doors", "Doors", ""},
    {"doc.licensee", "general:Licensee", "Subscriber"},
    {"handover.hook", "Hook", ""},
    {"item.house", "Building", ""},
    {"item.copyid", "Identification", "Label"},
    {"list", "KeyTable", "List"},
    {"item.name", "Key", "Schluessel"},
    {"handover.quantity", "KeyCount", ""},
    {"item.level", "KeyType", ""},
    {"item.lockid", "LockNumber", ""},
    {"person.name", "Person", "Person:Name"},
    {"person.dept", "PersonDept", "Person:Dept"},
    {"person.number", "PersonNumber", ""},
    {"person.address", "PersonAddress", ""},
    {"person.phone", "PersonPhone", ""},
    {"person.email", "PersonEmail", ""},
    {"person.remark", "PersonNotes", ""},
    {"person.house", "PersonBuilding", ""},
    {"person.company", "PersonCompany", ""},
    {"doc.documentnumber", "SeqNumber", ""},
    {"handover.user", "User", ""},
};

constexpr std::string_view kCrLf = "\r\n";

void replaceAll(std::string& text, std::string_view what, std::string_view with)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
}

// Every occurrence of what, without regard to ASCII case.
void replaceAllIgnoringCase(std::string& text, std::string_view what, std::string_view with)
{
    const std::string lowerWhat = asciiLowerCopy(what);
    std::size_t pos = 0;
    while (pos + lowerWhat.size() <= text.size()) {
        // The lowered copy is made anew each round because the replacement shifts positions in
        // text. The hit is used as a position in the original, which works because lowering ASCII
        // letters keeps the length.
        const std::size_t hit = asciiLowerCopy(text).find(lowerWhat, pos);
        if (hit == std::string::npos)
            return;
        text.replace(hit, lowerWhat.size(), with);
        pos = hit + with.size();
    }
}

// Asterisk, hyphen, full stop, digits, "@", letters and underscore stay, a blank becomes "+", other bytes "%XX".
std::string encodeAttributeValue(std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        // The unsigned value keeps bytes from 128 up from giving a negative index into kHex. The
        // two bytes C3 and BC of a UTF-8 "ü" become "%C3%BC".
        const auto b = static_cast<unsigned char>(c);
        if (c == '*' || c == '-' || c == '.' || c == '@' || c == '_' || (c >= '0' && c <= '9') ||
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            out += c;
        else if (c == ' ')
            out += '+';
        else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

// The pointer leads into the caller's list and lasts only as long as that list. With a repeated
// name the first entry wins; null means the attribute is absent.
const std::string* attributeValue(const TPlaceholderAttributes* attributes, std::string_view name)
{
    if (!attributes)
        return nullptr;
    for (const auto& [attrName, value] : *attributes)
        if (attrName == name)
            return &value;
    return nullptr;
}

// Strips blanks and control characters at both ends. The unsigned comparison keeps UTF-8 bytes,
// which would be negative in a signed char, from being cut off.
std::string_view trimBelow33(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) < 33)
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) < 33)
        s.remove_suffix(1);
    return s;
}

// name="value" pairs; an empty value is dropped, an unquoted one not recognised.
void parseAttributes(std::string_view text, TPlaceholderAttributes& attributes)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t eq = text.find('=', pos);
        if (eq == std::string_view::npos)
            return;
        const std::size_t open = text.find('"', eq + 1);
        if (open == std::string_view::npos)
            return;
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string_view::npos)
            return;
        // The name is trimmed and lowered, the value taken exactly as quoted: width="200"
        // Prefix="No. " gives width with 200 and prefix with "No. ", its trailing blank kept. A
        // quote that is never closed ends the parsing, and the pairs read before it stay.
        std::string name = asciiLowerCopy(trimBelow33(text.substr(pos, eq - pos)));
        std::string value(text.substr(open + 1, close - open - 1));
        if (!value.empty())
            attributes.emplace_back(std::move(name), std::move(value));
        pos = close + 1;
    }
}

std::string imageValue(const TPlaceholderAttributes* attributes)
{
    const std::string* fileAttr = attributeValue(attributes, "file");
    if (!fileAttr)
        return {};
    std::string file = *fileAttr;
    // The form with the backslash goes first; replacing the bare word first would leave that
    // backslash behind the data path.
    replaceAllIgnoringCase(file, "%datapath%\\", gPgmSet.dataPath);
    replaceAllIgnoringCase(file, "%datapath%", gPgmSet.dataPath);
    // A missing picture gives an empty value, so the placeholder vanishes from the document
    // instead of stopping the expansion.
    if (!isRegularFile(file))
        return {};
    // RunHtmlTemplate searches the finished HTML for exactly this beginning, up to the opening
    // quote, to choose the own engine. Change both together.
    std::string value = "<img src=\"" + markupEscaped(file) + "\"";
    if (const std::string* width = attributeValue(attributes, "width"); width && !width->empty()) {
        value += " style=\"width:" + markupEscaped(*width);
        // A width that ends in a digit gets a unit: "200" becomes "200px", while "50%" stays as it
        // is.
        if (width->back() >= '0' && width->back() <= '9')
            value += "px";
        value += "\"";
    }
    return value + " />";
}

// Gives 0 without a lookup when the sampler holds no record in this slot.
std::int32_t holderBuilding(const TValuesSampler& sampler)
{
    const auto holder = static_cast<std::int32_t>(sampler.RecordOfKind[5]);
    return holder ? BuildingOfItem(holder) : 0;
}

std::string doorsValue(const TValuesSampler& sampler)
{
    TStringList lines;
    AssignDoorsOfKeyText(sampler.ItemId, lines);
    std::string text = lines.text();
    // The line break after the last door is cut off, or the value would end in an empty line.
    if (text.size() >= 2 && text.ends_with(kCrLf))
        text.resize(text.size() - 2);
    // Escaping must come before the breaks are put in, otherwise the break tags themselves would
    // be escaped and printed as text.
    text = markupEscaped(text);
    if (sampler.DoorsWithBreaks && text.find('\r') != std::string::npos) {
        // The pair goes first, so that one line end gives one break; the single characters
        // afterwards catch only what is left over.
        replaceAll(text, "\r\n", "<br>");
        replaceAll(text, "\r", "<br>");
        replaceAll(text, "\n", "<br>");
    }
    return text;
}

// A number the sampler already has comes first, then the "0000" of a preview, and only then is a
// new one drawn. Drawing has a lasting effect on the sampler, which keeps the number in
// DocumentNumber. If no number above 0 comes back, the value stays empty.
std::string documentNumberValue(TValuesSampler& sampler)
{
    std::string value = DocumentNumberText(&sampler);
    if (value.empty() && sampler.ZeroDocNumber)
        value = "0000";
    if (value.empty()) {
        const std::int32_t n = NextFormSeqNo(true);
        if (n > 0) {
            sampler.DocumentNumber = n;
            value = FormSeqNoText(n);
        }
    }
    return value;
}

// An entry with an empty value still counts as found, which keeps ExpandPlaceholder from looking
// further. When the name is missing, value is left untouched.
int valueFromList(const TQStringList& list, std::string_view name, std::string& value)
{
    const int index = list.indexOfName(name);
    if (index < 0)
        return -1;
    value = markupEscaped(list.valueFromIndex(index));
    return kPlaceholderExpanded;
}

} // namespace

void FillPlaceholders(TPlaceholderList& list)
{
    list.clear();
    // The constructor takes the names in the reverse order of the table: second alias, first
    // alias, new name.
    for (const PlaceholderRow& row : kPlaceholders)
        list.add(new TPlaceholder(row.secondAlias, row.firstAlias, row.newName));
}

const TPlaceholderList& PlaceholderList()
{
    // Built on first use and never deleted, so the list remains usable while other static objects
    // are destroyed at program end.
    static const TPlaceholderList* const list = [] {
        auto* filled = new TPlaceholderList;
        FillPlaceholders(*filled);
        return filled;
    }();
    return *list;
}

bool FindAliasPlaceholder(const TPlaceholderList& list, std::string_view candidate, std::string& newTag)
{
    newTag.clear();
    // The limits count the # signs if the candidate brings them; the lower limit is tested again
    // once they are removed, so "#ab#" passes here and fails there.
    if (candidate.size() < 3 || candidate.size() > 30)
        return false;
    if (candidate.ends_with('#'))
        candidate.remove_suffix(1);
    if (candidate.starts_with('#'))
        candidate.remove_prefix(1);
    if (candidate.size() < 3)
        return false;
    for (int i = 0; i < list.count(); ++i) {
        const TPlaceholder* p = list.placeholder(i);
        if (p->NewName.empty())
            continue;
        if ((!p->SecondAlias.empty() && p->SecondAlias == candidate) || p->FirstAlias == candidate) {
            // The tag has the form ExpandTemplate reads: KeyCount yields a tag for
            // handover.quantity.
            newTag = "<!" + p->NewName + "/>";
            return true;
        }
    }
    return false;
}

// Collects the text between two # signs outside tags and replaces the whole span when it is an
// alias. Tags are skipped, so a # in an attribute, such as a colour, is never taken for a
// placeholder. Tags inside the span do not enter the collected name, but they are replaced along
// with it.
bool ConvertAliasPlaceholders(std::string& text)
{
    const TPlaceholderList& list = PlaceholderList();
    bool converted = false;
    bool inTag = false;
    bool inQuotes = false;
    std::size_t pending = std::string::npos;
    std::string collected;
    std::string newTag;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r') {
            ++i;
            continue;
        }
        if (inTag) {
            // A > inside quotes does not end the tag, so attribute values may contain one.
            if (c == '"')
                inQuotes = !inQuotes;
            else if (c == '>' && !inQuotes)
                inTag = false;
            ++i;
            continue;
        }
        if (c == '<') {
            inTag = true;
            inQuotes = false;
        } else if (c == '#') {
            if (pending != std::string::npos && FindAliasPlaceholder(list, collected, newTag)) {
                text.replace(pending, i - pending + 1, newTag);
                // The scan resumes behind the new tag, which is therefore not read again.
                i = pending + newTag.size();
                pending = std::string::npos;
                collected.clear();
                converted = true;
                continue;
            }
            // A # that closes no alias may open the next one: in "#5 #Key#" the text "5 " matches
            // nothing, the second # becomes the new start, and "Key" is found at the third.
            pending = i;
            collected.clear();
        } else {
            collected += c;
        }
        ++i;
    }
    return converted;
}

// The body comes without its opening and closing signs. Everything up to the first blank is the
// name, the rest is attributes; a name without attributes passes null.
int ExpandPlaceholderTag(std::string_view body, TValuesSampler* sampler, std::string& value)
{
    value.clear();
    const std::size_t blank = body.find(' ');
    const std::string name = asciiLowerCopy(body.substr(0, blank));
    TPlaceholderAttributes attributes;
    if (blank != std::string_view::npos) {
        // A document type declaration also begins with an exclamation mark; the template keeps it
        // unchanged.
        if (name == "doctype")
            return kPlaceholderLeftAlone;
        parseAttributes(body.substr(blank + 1), attributes);
    }
    return ExpandPlaceholder(sampler, name, attributes.empty() ? nullptr : &attributes, value);
}

// The order of the branches is the order of precedence. The list, now, doc and image names are
// settled first and cannot be overridden; next come the sampler's Values and MoreValues, then the
// computed handover, door and building names, and last the field catalogue. The name must already
// be in lower case. Plain values are escaped here, while the table, the style text, the picture
// and the door breaks bring their own markup.
int ExpandPlaceholder(TValuesSampler* sampler, std::string_view name, const TPlaceholderAttributes* attributes,
                      std::string& value)
{
    value.clear();
    if (!sampler)
        return kPlaceholderUnknown;
    const std::size_t dot = name.find('.');
    const std::string_view prefix = name.substr(0, dot);
    const std::string_view sub = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    const bool hasSub = dot != std::string_view::npos;
    int status = kPlaceholderExpanded;

    if (prefix == "list") {
        if (hasSub)
            return kPlaceholderUnknown;
        std::string attributeText;
        // The attributes are put back into one text for the table. Encoding the values keeps a
        // quote inside one from ending it early, since it becomes "%22".
        if (attributes)
            for (const auto& [attrName, attrValue] : *attributes)
                attributeText += attrName + "=\"" + encodeAttributeValue(attrValue) + "\" ";
        // Any other kind of list object, or none, gives an empty value rather than an error.
        if (const auto* table = dynamic_cast<const TTable*>(sampler->ListObject))
            value = TableToHtml(table, attributeText);
    } else if (prefix == "now") {
        if (sub != "date")
            return kPlaceholderUnknown;
        value = gPackedDateToText(todayPacked());
    } else if (prefix == "doc" && sub == "licensee") {
        value = markupEscaped(MandantName());
    } else if (prefix == "doc" && sub == "title") {
        std::string title = sampler->Title;
        if (title.empty())
            if (const auto* table = dynamic_cast<const TTable*>(sampler->ListObject))
                title = table->Title;
        value = markupEscaped(title);
    } else if (prefix == "doc" && sub == "documentnumber") {
        value = markupEscaped(documentNumberValue(*sampler));
    } else if (prefix == "doc" && sub == "css") {
        ListCss(value);
    } else if (prefix == "doc") {
        return kPlaceholderUnknown;
    } else if (prefix == "image" && !hasSub) {
        value = imageValue(attributes);
    } else if (valueFromList(sampler->Values, name, value) == kPlaceholderExpanded ||
               valueFromList(sampler->MoreValues, name, value) == kPlaceholderExpanded) {
    } else if (prefix == "handover") {
        // Other handover names that neither list supplied come out empty, so a template may use
        // them where the transfer has no such detail.
        if (sub == "user")
            value = markupEscaped(UserNice());
    } else if (prefix == "door") {
        value = markupEscaped(KeyDoorName(sampler->ItemId, holderBuilding(*sampler)));
    } else if (prefix == "doors") {
        value = doorsValue(*sampler);
    } else if (prefix == "building") {
        value = markupEscaped(KeyDoorBuildingName(sampler->ItemId, holderBuilding(*sampler)));
    } else if (!hasSub) {
        // Only class word "." field word reaches the catalogue ("DOCTYPEhtml" is no placeholder of any kind).
        return kPlaceholderUnknown;
    } else {
        value = markupEscaped(FieldValueOfPath(name, sampler->ItemId, &sampler->RecordOfKind));
    }

    // An empty value gets neither prefix nor suffix, so a label such as "Phone: " disappears along
    // with a missing number. Both are inserted unescaped, as text of the template itself.
    if (status == kPlaceholderExpanded && !value.empty()) {
        if (const std::string* p = attributeValue(attributes, "prefix"))
            value.insert(0, *p);
        if (const std::string* s = attributeValue(attributes, "suffix"))
            value += *s;
    }
    return status;
}

void ExpandTemplate(std::string& result, std::string_view templateText, TValuesSampler* sampler,
                    int& structuralErrorLine, int& unknownLine, std::string& unknownPlaceholder)
{
    result.clear();
    structuralErrorLine = 0;
    unknownLine = 0;
    unknownPlaceholder.clear();
    // Leaves both line numbers at 0, which tells this case from a fault at a place in the
    // template.
    if (templateText.empty() || !sampler || !LoadFieldCatalogue(FieldCatalogue, true))
        return;
    sampler->DoorsWithBreaks = true;
    std::string out;
    out.reserve(templateText.size() + 10000);
    int line = 1;
    // Start of the text not yet copied to out. Ordinary tags remain part of this stretch and are
    // copied with it when the next placeholder is replaced or the text ends.
    std::size_t literalStart = 0;
    std::size_t tagStart = 0;
    bool inTag = false;
    bool inQuotes = false;
    std::string value;
    for (std::size_t i = 0; i < templateText.size(); ++i) {
        const char c = templateText[i];
        if (c == '\r') {
            ++line;
        } else if (c == '"' && inTag) {
            inQuotes = !inQuotes;
        } else if (c == '<') {
            // This holds within quotes too: an attribute value in a template cannot contain an
            // opening angle bracket.
            if (inTag) {
                structuralErrorLine = line;
                return;
            }
            inTag = true;
            inQuotes = false;
            tagStart = i;
        } else if (c == '>') {
            if (!inTag || inQuotes) {
                structuralErrorLine = line;
                return;
            }
            inTag = false;
            if (tagStart + 1 < i && templateText[tagStart + 1] == '!') {
                // The 2 skips the opening bracket and the exclamation mark. With the tag at 1 and
                // its end at 12, the body is the 9 characters from 3, "now.date/", and the slash
                // is removed next.
                std::string_view body = trimBelow33(templateText.substr(tagStart + 2, i - tagStart - 2));
                if (!body.empty() && (body.back() == '/' || body.back() == '\\')) {
                    body.remove_suffix(1);
                    body = trimBelow33(body);
                }
                const int status = ExpandPlaceholderTag(body, sampler, value);
                if (status == kPlaceholderExpanded) {
                    out.append(templateText.substr(literalStart, tagStart - literalStart));
                    // Values go straight to out and are not scanned, so data that looks like a
                    // placeholder is printed as it is.
                    out += value;
                    literalStart = i + 1;
                } else if (status != kPlaceholderLeftAlone) {
                    // Returning here leaves result empty; the part already built in out is
                    // dropped.
                    unknownLine = line;
                    unknownPlaceholder = std::string(body);
                    return;
                }
            }
        }
    }
    out.append(templateText.substr(literalStart));
    result = std::move(out);
}

// Serves both the doc.css placeholder and the built-in list template. The latter places it in text
// that ExpandTemplate scans, so an angle bracket in these rules would be taken as a tag and end
// the expansion with a structural error.
void ListCss(std::string& text)
{
    text = "body { font-family:Arial,Helvetica; font-size:12pt; }\r\n"
           ".ListStyle { width:100%; border-collapse:collapse; }\r\n"
           ".ListStyle td,th { padding:0.5em; vertical-align:top; border:1px solid #808080; }\r\n";
}

void BuiltInListTemplate(std::string& text)
{
    std::string css;
    ListCss(css);
    // The class given to the list must match the ListStyle rules of ListCss. The title and the
    // table are the only placeholders, so this text suits any list.
    text = "<!DOCTYPE html>\r\n"
           "<html>\r\n"
           "<head>\r\n"
           "<meta charset=\"utf-8\" />\r\n"
           "<title><!doc.title /></title>\r\n"
           "<style type=\"text/css\">\r\n" +
           css +
           "\r\n"
           "</style>\r\n"
           "</head>\r\n"
           "<body>\r\n"
           "<!list class=\"ListStyle\" />\r\n"
           "</body>\r\n"
           "</html>";
}

// Builds the path from program folder, language folder and base name, for example
// "System/Languages/de/Templates/IssueKey.html" for transfer kind 2 in German. A transfer kind
// without a template gives an empty name.
void TemplateName(std::string& fileName, std::uint8_t recordKind, int transferKind, bool word, bool mustExist)
{
    fileName.clear();
    const char* base = nullptr;
    switch (transferKind) {
    case 2:
        base = "IssueKey";
        break;
    case 3:
        base = "ReturnKey";
        break;
    case 4:
    case 5:
        base = "Lost";
        break;
    case 8:
        base = "ReturnOverview";
        break;
    case 9:
        base = "HandoverOverview";
        break;
    case kTemplateKindList:
        base = "List";
        break;
    default:
        return;
    }
    const std::string extension = word ? ".docx" : ".html";
    const TLngId language = lngCurrentLanguage();
    std::string folder;
    if (language == lngGerman)
        folder = "de";
    else if (language == 9 || language == 161)
        folder = "en";
    else
        folder = gLngEnv && gLngEnv->secondLanguage() == lngGerman ? "de" : "en";
    std::string programFolder = gPgmSet.programFolder;
    if (!programFolder.empty() && programFolder.back() != '/')
        programFolder += '/';
    // The receipts of a cylinder name a cylinder: its own template where the folder has one.
    const char* cylinderBase = recordKind != kKindCylinder              ? nullptr
                               : transferKind == 2                      ? "IssueCylinder"
                               : transferKind == 4 || transferKind == 5 ? "LostCylinder"
                                                                        : nullptr;
    const auto fileIn = [&](const std::string& languageFolder) {
        const std::string templates = programFolder + "System/Languages/" + languageFolder + "/Templates/";
        // The cylinder's own file is used only when it exists, even with mustExist false;
        // otherwise the general name applies.
        if (cylinderBase && isRegularFile(templates + cylinderBase + extension))
            return templates + cylinderBase + extension;
        return templates + base + extension;
    };
    fileName = fileIn(folder);
    // Without mustExist the path is returned even if nothing is there, so the caller must check
    // it.
    if (!mustExist || isRegularFile(fileName))
        return;
    fileName.clear();
    // English is tried only after the chosen folder has neither file, so a general German template
    // goes before an English one for cylinders.
    if (folder != "en" && isRegularFile(fileIn("en")))
        fileName = fileIn("en");
}

// Loads the HTML template as UTF-8. When no file is found, or it cannot be read or decoded, a list
// gets the built-in text and other kinds get an empty one.
void LoadDefaultTemplateText(std::string& text, std::uint8_t recordKind, int transferKind)
{
    text.clear();
    std::string fileName;
    TemplateName(fileName, recordKind, transferKind, false, true);
    if (!fileName.empty()) {
        // Binary mode keeps the carriage returns, by which ExpandTemplate counts its lines.
        std::ifstream in(fileName, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int markLength = 0;
        if (detectBOM(bytes, markLength) == BOMType::bomNoBOM && isValidUtf8(bytes))
            text = std::move(bytes); // UTF-8 without a mark, as the shipped templates are written
        else {
            // Reached with a byte order mark or with bytes that are not valid UTF-8; the decoder
            // converts bytes in place, and on its error text stays empty.
            if (decodeTextByBOM(bytes) != BOMType::bomFileErr)
                text = std::move(bytes);
        }
    }
    if (text.empty() && transferKind == kTemplateKindList)
        BuiltInListTemplate(text);
}
