/*
 * Checks the tokenizer that turns HTML into a TXmlList and the decoder for character references.
 * In the table-driven tests a short text is parsed, the list is flattened into one string and
 * compared with the expected string, so a single case covers kinds, order and content together.
 * dump() gives the full form with positions, tag ids and partners, while the row tests build a
 * shorter one. Other tests walk the list directly to check navigation, appending, pairing and the
 * removal of text runs. Two optional arguments of parse() have tables of their own: one leaves
 * blank runs out and reports where, the other folds table rows into single elements.
 */
#include "render/XmlAsListUnit.h"

#include "render/HtmlEntities.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

// One line per list: kind letter, name (lower-case name when it differs), tag id, line, positions, attributes and
// the index of the partner; text runs show their raw text.
std::string dump(const TXmlList& list)
{
    std::string out;
    for (int i = 0; i < list.count(); ++i) {
        const TXmlElement& e = *list.item(i);
        if (!out.empty())
            out += " | ";
        const std::string where =
            "@" + std::to_string(e.line) + ":" + std::to_string(e.start) + "-" + std::to_string(e.end);
        // Text runs and invalid tags leave through continue, which goes on with the next element
        // of the outer loop. They therefore never reach the name, tag id, attribute and partner
        // output below the switch; the other kinds break out of the switch and do.
        switch (e.kind) {
        case tText:
            out += "T'" + e.text() + "'" + where;
            continue;
        case tInvalid:
            out += "I" + where;
            continue;
        case tStartTag:
            out += "S ";
            break;
        case tStandalone:
            out += "A ";
            break;
        case tEmptyTag:
            out += "M ";
            break;
        case tEndTag:
            out += "E ";
            break;
        // A kind without a letter here, such as tRowText, still leaves a visible mark and so fails
        // the comparison instead of vanishing from the output.
        default:
            out += "? ";
        }
        out += e.name();
        if (e.lowerName() != e.name())
            out += "(" + e.lowerName() + ")";
        out += "#" + std::to_string(e.tagId) + where;
        if (!e.attributes.empty()) {
            // Values are written without quotes or escaping, so {width=5;title=a b} holds two
            // attributes. A value that itself contains ";" or "=" could not be told apart from a
            // separator; keep that in mind when adding cases.
            out += " {";
            for (std::size_t k = 0; k < e.attributes.size(); ++k)
                out += (k ? ";" : "") + e.attributes[k].first + "=" + e.attributes[k].second;
            out += "}";
        }
        // Partners are pointers and are shown as list indices: ">2" on a start tag names its end
        // tag, "<0" on an end tag names its start tag. An unpaired tag shows neither, which is how
        // cases such as a lone "</td>" prove that nothing was paired.
        if (e.endPartner)
            out += " >" + std::to_string(e.endPartner->index());
        if (e.startPartner)
            out += " <" + std::to_string(e.startPartner->index());
    }
    return out;
}

// The expected string has to match the output of dump() character by character; the description is
// used for the failure message alone.
struct TokenCase {
    const char* what;
    std::string html;
    std::string expected;
};

class TokenizerTest : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(TokenizerTest, GivesTheElements)
{
    TXmlList list;
    list.parse(GetParam().html, true);
    EXPECT_EQ(dump(list), GetParam().expected) << GetParam().what;
}

// Pairing runs in two passes, which explains the crossing partners of "<b><B></b></b>". The first
// pass compares names as written, so the end tag at index 2 skips "<B>" and takes the "<b>" at
// index 0. The second pass ignores case and joins what is left, index 3 with index 1. Tag ids
// follow the lower-case name, so "Div" and "div" both show 13. Skipped input still counts in the
// positions: after a comment of 12 characters, the "c" of the comment case stands at 14.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenizerTest,
    ::testing::ValuesIn(std::vector<TokenCase>{
        {"paragraph with a raw entity", "<p>a &amp; b</p>",
         "S p#14@1:1-3 >2 | T'a &amp; b'@1:4-12 | E p#14@1:13-16 <0"},
        {"self-closed capitals", "<BR/>", "M BR(br)#30@1:1-5"},
        {"blank before the name", "< p>x", "I@1:1-4 | T'x'@1:5-5"},
        {"digit as first character", "<1>", "I@1:1-3"},
        {"empty tag", "<>", "I@1:1-2"},
        {"classifier compares whole names", "<bx><body></body></bx>",
         "S bx#1@1:1-4 >3 | S body#12@1:5-10 >2 | E body#12@1:11-17 <1 | E bx#1@1:18-22 <0"},
        {"second pass pairs without case", "<Div></div>", "S Div(div)#13@1:1-5 >1 | E div#13@1:6-11 <0"},
        {"first pass pairs by the names as written", "<b><B></b>",
         "S b#33@1:1-3 >2 | S B(b)#33@1:4-6 | E b#33@1:7-10 <0"},
        {"the second pass leaves tags paired by the first", "<b><B></b></b>",
         "S b#33@1:1-3 >2 | S B(b)#33@1:4-6 >3 | E b#33@1:7-10 <0 | E b#33@1:11-14 <1"},
        {"nested tags of one name", "<b><i><b></b></i></b>",
         "S b#33@1:1-3 >5 | S i#34@1:4-6 >4 | S b#33@1:7-9 >3 | E b#33@1:10-13 <2 | E i#34@1:14-17 <1 | "
         "E b#33@1:18-21 <0"},
        {"script content is one text run", "<script>a<b>c</p></SCRIPT>",
         "S script#11@1:1-8 >2 | T'a<b>c</p>'@1:9-17 | E SCRIPT(script)#11@1:18-26 <0"},
        {"comment holding a tag", "a<!-- <b> -->c", "T'a'@1:1-1 | T'c'@1:14-14"},
        {"comment without its end swallows the rest", "a<!-- <b>\r\nc</b>", "T'a'@1:1-1"},
        {"line ends inside a comment count", "<!--\n\n--><b>", "S b#33@3:10-12"},
        {"lines by CR when the text has one", "a\nb\rc\n<p>", "T'a\nb\rc\n'@2:1-6 | S p#14@2:7-9"},
        {"lines by LF otherwise", "a\n\n<b>", "T'a\n\n'@3:1-3 | S b#33@3:4-6"},
        {"a line end starts no text run", "<b>\r\n</b>", "S b#33@1:1-3 >1 | E b#33@2:6-9 <0"},
        {"declarations are standalone", "<!DOCTYPE html><?xml version=\"1.0\"?>",
         "A !DOCTYPE(!doctype)#2@1:1-15 | A ?xml#3@1:16-36 {version=\"1.0\"?}"},
        {"quoted attribute values", "<td width=5 title=\"a b\" nowrap height='7'>",
         "S td#20@1:1-42 {width=5;title=a b;nowrap height=7}"},
        {"single quote inside a double-quoted value cuts it", "<p title=\"it's here\" x=1>",
         "S p#14@1:1-25 {title=\"it's}"},
        {"a repeated attribute keeps the later value", "<img src=a SRC=b>", "S img#37@1:1-17 {src=b}"},
        {"quoted > stays inside the tag", "<a title=\"x>y\">z</a>",
         "S a#1@1:1-15 {title=x>y} >2 | T'z'@1:16-16 | E a#1@1:17-20 <0"},
        {"a < inside an unfinished tag starts it anew", "<a <b>", "T'a '@1:2-3 | S b#33@1:4-6"},
        {"an unfinished tag at the end", "x<b", "T'x'@1:1-1 | T'b'@1:3-3"},
        {"a double quote starts text outside tags", "\"q\"<br>", "T'\"q\"'@1:1-3 | S br#30@1:4-7"},
        {"unpaired end tag", "</td>x", "E td#20@1:1-5 | T'x'@1:6-6"},
        {"end tag with attributes", "<span></span class=x>", "S span#32@1:1-6 >1 | E span#32@1:7-21 {class=x} <0"},
    }));

// The second argument of parse() decides between replacing and appending. "<p>" and an appended
// "x" make two elements; the following call with true drops both, so the two elements counted
// afterwards are the new start and end tag.
TEST(TokenizerTest, ParseClearsOrAppends)
{
    TXmlList list;
    list.parse("<p>", true);
    list.parse("x", false);
    EXPECT_EQ(list.count(), 2);
    list.parse("<b></b>", true);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->endPartner, list.item(1));
    // The elements share the error list of their list. The check for null behind it matters,
    // because two null pointers would also compare equal.
    EXPECT_EQ(list.item(0)->errors(), list.errors());
    EXPECT_NE(list.errors(), nullptr);
}

// The indices used below follow from the text: 0 is the style tag, 1 its text, 2 its end tag, 3
// the blank, 4 the link tag, 5 its text and 6 its end tag.
TEST(TokenizerTest, ElementNavigationAndAttributes)
{
    TXmlList list;
    list.parse("<style>p{}</style> <a HREF=\"x&amp;y\">t</a>", true);
    const TXmlElement* style = list.item(0);
    ASSERT_NE(style->textChild(), nullptr);
    EXPECT_EQ(style->textChild()->text(), "p{}");
    EXPECT_EQ(style->nextElement(false)->name(), "style"); // the end tag; text is skipped
    const TXmlElement* a = list.item(4);
    ASSERT_EQ(a->name(), "a");
    // The lookup ignores the case of the attribute name, and the second argument chooses whether
    // character references in the value are decoded: the stored value stays "x&amp;y" and only the
    // call with true gives "x&y". An attribute that is not there reads as an empty string.
    EXPECT_EQ(a->getAttribute("href", false), "x&amp;y");
    EXPECT_EQ(a->getAttribute("Href", true), "x&y");
    EXPECT_EQ(a->getAttribute("title", true), "");
    EXPECT_EQ(list.item(3)->text(), " "); // the blank between the tags
    EXPECT_EQ(list.item(list.count() - 1)->nextElement(true), nullptr);
    EXPECT_EQ(list.item(1)->textChild(), nullptr);
    EXPECT_EQ(list.matchEndTags(), nullptr);

    list.parse("<b></i>", true);
    // The result is the end tag that finds no start tag, not the open "<b>" before it. A null
    // result does not mean that each start tag is closed: the next test gets null although its
    // "<br>" has no partner.
    EXPECT_EQ(list.matchEndTags(), list.item(1));
}

TEST(TokenizerTest, RemovingTextRunsKeepsTheTagsTheirPairsAndANewNumbering)
{
    // This makes eight elements, three of them text runs ("a ", "b" and " c"), so five tags have
    // to remain.
    TXmlList list;
    list.parse("<p>a <b>b</b></p> c<br>", true);
    ASSERT_EQ(list.matchEndTags(), nullptr);
    list.removeTextRuns();
    ASSERT_EQ(list.count(), 5);
    for (int i = 0; i < list.count(); ++i) {
        EXPECT_NE(list.item(i)->kind, tText);
        // The numbering has to be closed up after the removal, since index() must again name the
        // position in the list.
        EXPECT_EQ(list.item(i)->index(), i);
    }
    // Partners survive because they point to elements rather than hold indices: the end tag of the
    // paragraph moved from 5 to 3 and is still the same object.
    EXPECT_EQ(list.item(0)->endPartner, list.item(3));
    EXPECT_EQ(list.item(1)->endPartner, list.item(2));
    EXPECT_EQ(list.item(4)->name(), "br");
    EXPECT_EQ(list.item(0)->textChild(), nullptr);
    EXPECT_EQ(list.item(1)->nextElement(true), list.item(2));
    list.parse("x<i>", false); // appending goes on after the remaining elements
    EXPECT_EQ(list.item(5)->text(), "x");
    EXPECT_EQ(list.item(6)->index(), 6);
}

// A reference that cannot be decoded is expected back exactly as written, so both strings are
// equal in those cases.
struct EntityCase {
    std::string text;
    std::string expected;
};

class DecodeEntitiesTest : public ::testing::TestWithParam<EntityCase>
{
};

TEST_P(DecodeEntitiesTest, ReplacesReferences)
{
    EXPECT_EQ(decodeEntities(GetParam().text), GetParam().expected) << GetParam().text;
}

// A single numeric reference is decoded up to 65535, so 65536 stays as written. Code points above
// that are reached through two adjacent surrogate references: D83D and DE00 give 10000 + 3D * 400
// + 200 = 1F600, all hexadecimal. The decimal pair 55357 and 56832 is the same two values. Halves
// in the wrong order, alone or with something between them stay as written, while other references
// around them are still replaced.
INSTANTIATE_TEST_SUITE_P(Texts, DecodeEntitiesTest,
                         ::testing::ValuesIn(std::vector<EntityCase>{
                             {"a &amp; b", "a & b"},
                             {"&thetasym;", "\u03D1"}, // eight letters
                             {"&thetasymx;", "&thetasymx;"},
                             {"&Amp;", "&Amp;"}, // names are case-sensitive
                             {"&apos;&euro;&nbsp;", "'\u20AC\u00A0"},
                             {"&#65;&#x41;&#x4a;", "AAJ"},
                             {"&#X41;", "&#X41;"}, // only a lower-case x is hexadecimal
                             {"&#0;", "&#0;"},
                             {"&#65536;", "&#65536;"},
                             {"&#xFFFF;", "\uFFFF"},
                             {"&#1234567;", "&#1234567;"},
                             {"&#12345678;", "&#12345678;"},
                             {"&#x;&#;&#1a;", "&#x;&#;&#1a;"},
                             {"&amp x", "&amp x"},           // no ";" anywhere after the "&"
                             {"&lt;&amp x", "<&amp x"},      // after a replacement the rest is kept as written
                             {"&lt;&amp x&gt;", "<&amp x>"}, // nine characters up to the next ";": the "&" stays
                             {"&amp x;&lt;", "&amp x;<"},
                             {"&;& amp;&1;", "&;& amp;&1;"},
                             {"&a&b&c&lt;&d", "&a&b&c<&d"},
                             {"&lt=60|gt;", "&lt=60|gt;"}, // no lookup reaches across table entries
                             {"plain", "plain"},
                             {"\xFF&x", "\xFF&x"},               // nothing replaced: the bytes come back as they were
                             {"&#xD83D;&#xDE00;", "\U0001F600"}, // a surrogate pair written as two references
                             {"&#xD800;", "&#xD800;"},           // a lone surrogate stays written
                             {"&#xDFFF;x", "&#xDFFF;x"},
                             {"&#xDC00;&#xD800;", "&#xDC00;&#xD800;"},
                             {"&#55357;&#56832;", "\U0001F600"},
                             {"a&#xD800;&amp;", "a&#xD800;&"},
                             {"&#xD83D;&amp;&#xDE00;", "&#xD83D;&&#xDE00;"},
                             {"&#xD83D;\U0001F600", "&#xD83D;\U0001F600"},
                         }));

TEST(EntityTableTest, HoldsHtml401EntitiesPlusApos)
{
    const auto entries = entityTableEntries();
    EXPECT_EQ(entries.size(), 253u);
    std::map<std::string, std::int32_t> byName(entries.begin(), entries.end());
    // Building the map drops repeated names, so equal sizes prove that no name occurs twice.
    EXPECT_EQ(byName.size(), 253u) << "names must be unique";

    // The Latin-1 block: every code point from 160 to 255 exactly once.
    std::set<std::int32_t> latin1;
    for (const auto& [name, code] : entries)
        if (code >= 160 && code <= 255) {
            EXPECT_TRUE(latin1.insert(code).second) << name;
        }
    // The range 160 to 255 has 96 values. As the set holds distinct codes from this range alone,
    // reaching 96 means that none is missing.
    EXPECT_EQ(latin1.size(), 96u);

    // One or more of every other group of the DTDs, with their standard code points.
    const std::map<std::string, std::int32_t> samples{
        {"quot", 34},      {"amp", 38},      {"apos", 39},     {"lt", 60},        {"gt", 62},       {"nbsp", 160},
        {"shy", 173},      {"yuml", 255},    {"OElig", 338},   {"Yuml", 376},     {"fnof", 402},    {"circ", 710},
        {"tilde", 732},    {"Alpha", 913},   {"Sigma", 931},   {"Omega", 937},    {"sigmaf", 962},  {"omega", 969},
        {"thetasym", 977}, {"upsih", 978},   {"piv", 982},     {"ensp", 8194},    {"zwj", 8205},    {"rlm", 8207},
        {"ndash", 8211},   {"bdquo", 8222},  {"Dagger", 8225}, {"bull", 8226},    {"hellip", 8230}, {"permil", 8240},
        {"Prime", 8243},   {"rsaquo", 8250}, {"oline", 8254},  {"frasl", 8260},   {"euro", 8364},   {"image", 8465},
        {"weierp", 8472},  {"real", 8476},   {"trade", 8482},  {"alefsym", 8501}, {"larr", 8592},   {"crarr", 8629},
        {"lArr", 8656},    {"hArr", 8660},   {"forall", 8704}, {"part", 8706},    {"empty", 8709},  {"ni", 8715},
        {"minus", 8722},   {"lowast", 8727}, {"and", 8743},    {"int", 8747},     {"there4", 8756}, {"sim", 8764},
        {"cong", 8773},    {"ne", 8800},     {"le", 8804},     {"nsub", 8836},    {"sube", 8838},   {"oplus", 8853},
        {"perp", 8869},    {"sdot", 8901},   {"lceil", 8968},  {"rfloor", 8971},  {"lang", 9001},   {"rang", 9002},
        {"loz", 9674},     {"spades", 9824}, {"clubs", 9827},  {"hearts", 9829},  {"diams", 9830},
    };
    for (const auto& [name, code] : samples)
        EXPECT_EQ(entityCodePoint(name), code) << name;

    // Zero is what entityCodePoint() returns for an unknown name, so no entry may carry it. The
    // upper bound keeps the codes below the surrogates, which a single reference could not express
    // as a character.
    for (const auto& [name, code] : entries) {
        ASSERT_GT(code, 0) << name;
        ASSERT_LT(code, 0xD800) << name;
        // Each name must also get through the decoder, including the longest one; an unchanged
        // text would mean that the table knows the name but the decoder does not find it.
        EXPECT_NE(decodeEntities("&" + name + ";"), "&" + name + ";") << name;
    }
    // Names are case-sensitive here too: the table has "euro", and "Euro" counts as unknown.
    EXPECT_EQ(entityCodePoint("Euro"), 0);
    EXPECT_EQ(entityCodePoint(""), 0);
}

// A long document holds millions of elements: a tag keeps its name and a text run its text in one string, and an
// element without attributes keeps no list for them.
TEST(TokenizerTest, AnElementKeepsItsNameOrItsText)
{
    // A new member in TXmlElement can break this limit. That is intended to be noticed, because
    // the size is paid once per element.
    EXPECT_LE(sizeof(TXmlElement), 112u);
    TXmlList list;
    list.parse("<td class=x>Text</td>", true);
    EXPECT_EQ(list.item(0)->name(), "td");
    // Name and text share one string, so each accessor has to look at the kind and return an empty
    // string for the other use.
    EXPECT_EQ(list.item(0)->text(), "");
    EXPECT_EQ(list.item(1)->name(), "");
    EXPECT_EQ(list.item(1)->text(), "Text");
    EXPECT_EQ(list.item(2)->name(), "td");
    EXPECT_EQ(list.item(0)->getAttribute("CLASS", false), "x");
    EXPECT_TRUE(list.item(1)->attributes.empty());
    EXPECT_EQ(list.item(1)->getAttribute("class", false), "");
    // Parsing a tag's content again replaces the attributes found earlier: "td" without any
    // removes the class.
    list.item(0)->parseTagContent("td");
    EXPECT_TRUE(list.item(0)->attributes.empty());
}

// The numbers in heldBack are list indices, each naming the element that follows the omitted run.
// In "<table>x<tr> </tr></table>" the blank would have stood before the end tag of the row, which
// has index 3.
struct HeldBackCase {
    const char* what;
    std::string html;
    std::string expected;
    std::vector<std::int32_t> heldBack;
};

class HeldBackTest : public ::testing::TestWithParam<HeldBackCase>
{
};

// Asked to, the tokenizer leaves out the blank runs that stand directly in a table or a row by the tags before them,
// and only those.
TEST_P(HeldBackTest, BlankRunsInATableOrRowAreNotMade)
{
    TXmlList list;
    std::vector<std::int32_t> heldBack;
    // Passing the vector is what switches the omission on; the tests above leave it out and get
    // the blank runs as text elements.
    list.parse(GetParam().html, true, &heldBack);
    EXPECT_EQ(dump(list), GetParam().expected) << GetParam().what;
    EXPECT_EQ(heldBack, GetParam().heldBack) << GetParam().what;
}

// The innermost open tag decides: a blank in a div is kept even though the div stands in a row,
// and after the end of the table blanks are kept again. Omitted runs still use up their positions,
// so in the first case the cell after the tab at 17 starts at 18.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeldBackTest,
    ::testing::ValuesIn(std::vector<HeldBackCase>{
        {"between cells, not in them",
         "<TR><td> a </td>\t<td>b</td></tr>",
         "S TR(tr)#19@1:1-4 >7 | S td#20@1:5-8 >3 | T' a '@1:9-11 | E td#20@1:12-16 <1 | S td#20@1:18-21 >6 | "
         "T'b'@1:22-22 | E td#20@1:23-27 <4 | E tr#19@1:28-32 <0",
         {4}},
        {"text that is no blank stays",
         "<table>x<tr> </tr></table>",
         "S table#18@1:1-7 >4 | T'x'@1:8-8 | S tr#19@1:9-12 >3 | E tr#19@1:14-18 <2 | E table#18@1:19-26 <0",
         {3}},
        {"in a div inside a row, and after the table",
         "<tr><div> </div></tr> <b></b> <p>",
         "S tr#19@1:1-4 >4 | S div#13@1:5-9 >3 | T' '@1:10-10 | E div#13@1:11-16 <1 | E tr#19@1:17-21 <0 | "
         "T' '@1:22-22 | S b#33@1:23-25 >7 | E b#33@1:26-29 <6 | T' '@1:30-30 | S p#14@1:31-33",
         {}},
        {"a style sheet's text is read wherever it stands",
         "<table><style> </style> </table>",
         "S table#18@1:1-7 >4 | S style#10@1:8-14 >3 | T' '@1:15-15 | E style#10@1:16-23 <1 | "
         "E table#18@1:25-32 <0",
         {4}},
        {"a self-closed row opens nothing",
         "<table><tr/> </table>",
         "S table#18@1:1-7 >2 | M tr#19@1:8-12 | E table#18@1:14-21 <0",
         {2}},
    }));

} // namespace

struct RowTextCase {
    const char* what;
    std::string html;
    std::string expected; // tags by name, "R start-end" for a row kept as text
    std::vector<std::int32_t> heldBack;
};

class RowTextTest : public ::testing::TestWithParam<RowTextCase>
{
};

// Asked to, the tokenizer makes a row of text cells directly in a table one element spanning the row's text, and
// keeps every other row as its elements.
TEST_P(RowTextTest, ARowOfTextCellsIsOneElement)
{
    TXmlList list;
    std::vector<std::int32_t> heldBack;
    // The last argument turns on the folding of rows; blank runs between the folded rows are still
    // reported through heldBack.
    list.parse(GetParam().html, true, &heldBack, true);
    std::string shown;
    for (int i = 0; i < list.count(); ++i) {
        const TXmlElement& e = *list.item(i);
        shown += shown.empty() ? "" : " ";
        // The span covers the row from the "<" of its start tag to the ">" of its end tag, so the
        // text of the row can be cut out of the document later.
        if (e.kind == tRowText)
            shown += "R " + std::to_string(e.start) + "-" + std::to_string(e.end);
        else if (e.kind == tText)
            shown += "'" + e.text() + "'";
        else
            shown += (e.kind == tEndTag ? "/" : "") + e.name();
    }
    EXPECT_EQ(shown, GetParam().expected) << GetParam().what;
    EXPECT_EQ(heldBack, GetParam().heldBack) << GetParam().what;
}

// In the first case "<table>" takes 1-7, the first row has 36 characters and spans 8-43, the blank
// at 44 is omitted, and the second row starts at 45. The 2 is the index of that second row. Blanks
// inside a folded row are not reported. A line break tag in a cell does not hinder folding, but a
// "<b>" or a missing end tag does. In nested tables the inner row is folded although the outer one
// is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowTextTest,
    ::testing::ValuesIn(std::vector<RowTextCase>{
        {"text cells, line breaks and styles; the runs between them go with the row",
         "<table><tr> <td>a</td> <td>b<br>c</td></tr> <tr><th style=\"text-align:left;\">x</th></tr></table>",
         "table R 8-43 R 45-88 /table",
         {2}},
        {"in the table's inline tags",
         "<table><tbody><tr><td>a</td></tr></tbody></table>",
         "table tbody R 15-33 /tbody /table",
         {}},
        {"a tag in a cell", "<table><tr><td><b>a</b></td></tr></table>", "table tr td b 'a' /b /td /tr /table", {}},
        {"a cell left open", "<table><tr><td>a</tr></table>", "table tr td 'a' /tr /table", {}},
        {"a row outside a table", "<div><tr><td>a</td></tr></div>", "div tr td 'a' /td /tr /div", {}},
        {"the inner table's row in a cell",
         "<table><tr><td><table><tr><td>x</td></tr></table></td></tr></table>",
         "table tr td table R 23-41 /table /td /tr /table",
         {}},
    }));
