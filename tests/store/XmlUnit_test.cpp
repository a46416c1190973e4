// The XML reader and writer: tolerant parsing, references, unsafe and malformed input, and write -> read.
#include "support/TestSupport.h"

#include "foundation/Utf16.h"
#include "foundation/WideSLUnit.h"
#include "store/XmlUnit.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using testsupport::readFileBytes;
using testsupport::TempDir;
using testsupport::writeFileBytes;

// The tree as one line: name, attributes as @name=value, the text in quotes, children in brackets.
std::string dump(TOlvarXmlNode& node)
{
    // The document root is a node named _Root above the real top element, so dumps of a whole
    // document start with that name.
    std::string out = node.nodeName();
    TWStringList& attrs = node.attributeList();
    for (int i = 0; i < attrs.GetCount(); ++i)
        out += " @" + attrs.Get(i);
    // Text is printed before the children wherever it stood in the source, so a dump does not show
    // how text and elements were interleaved.
    if (!node.text.empty())
        out += " \"" + node.textUtf8() + "\"";
    if (!node.children.empty()) {
        out += " [";
        // Recurses once per level, which is fine for parsed documents because the reader limits
        // their depth.
        for (std::size_t i = 0; i < node.children.size(); ++i)
            out += (i ? ", " : "") + dump(*node.children[i]);
        out += "]";
    }
    return out;
}

// parseText replaces the previous content, so one document object can be used for several inputs
// in a row.
std::string parsed(TOlvarXmlFile& doc, const std::string& xml)
{
    doc.parseText(utf8ToUtf16(xml));
    return dump(*doc.root());
}

// Counts the given node as level 1. For a document root the result is therefore one more than the
// number of nested elements.
int depthOf(const TOlvarXmlNode& node)
{
    int deepest = 0;
    for (const auto& child : node.children)
        deepest = std::max(deepest, depthOf(*child));
    return deepest + 1;
}

TEST(XmlRead, TolerantParsing)
{
    // The expected trees fix the tolerant rules. CDATA is taken literally and joined to the text
    // around it. References that are unknown, malformed or too large, such as &#65536;, stay as
    // written. &amp;lt; gives &lt;, while &#38;lt; goes on to become a plain <. Line breaks and
    // tabs at the ends of a text are removed but blanks stay. Empty attributes and attributes
    // without a value are dropped. A wrong closing name sets parseError but still closes the
    // element, while </> closes it without an error.
    const struct {
        const char* xml;
        const char* tree;
        bool parseError;
    } cases[] = {
        {"<a>x<![CDATA[<b>&amp;</b>]]>y</a>", "_Root [a \"x<b>&amp;</b>y\"]", false},
        {"<a>t<!-- <c>comment</c> --><b/></a>", "_Root [a \"t\"]", false},
        {"<a><b x=\"1\"/></a>", "_Root [a [b @x=1]]", false},
        {"<a>&lt;&#65;&xyz;</a>", "_Root [a \"<A&xyz;\"]", false},
        {"<a>&amp;lt; &#x42;&quot;&apos;&gt;</a>", "_Root [a \"&lt; B\"'>\"]", false},
        {"<a>&#38;lt;&#x263a;&#X41;&#65536;&#1x;&#65</a>",
         "_Root [a \"<\xE2\x98\xBA"
         "A&#65536;&#1x;&#65\"]",
         false},
        {"<a>\r\n\t text \r\n</a>", "_Root [a \" text \"]", false},
        {"<a><b>1</c></a>", "_Root [a [b \"1\"]]", true},
        {"<a a=\"\" b=\"1\">x</a>", "_Root [a @b=1 \"x\"]", false},
        {"<a attr=1 c='2' d = \"3\">x</a>", "_Root [a @attr=1 @c=2 @d=3 \"x\"]", false},
        {"<a t=\"&lt;&amp;&#65;\">x</a>", "_Root [a @t=<&A \"x\"]", false},
        {"<a checked b=\"1\">x</a>", "_Root [a @b=1 \"x\"]", false},
        {"junk before <?xml version=\"1.0\"?><r><x>1</x><y>2</y>text</r> junk after",
         "_Root [r \"text\" [x \"1\", y \"2\"]]", false},
        {"<r>1</r><r>2</r>", "_Root [r \"1\", r \"2\"]", false},
        {"<r>x</ r>", "_Root [r \"x\"]", true},
        {"<a>1</>", "_Root [a \"1\"]", false},
        // An empty element is dropped, but an empty top element is the document.
        {"<a/>", "_Root [a]", false},
        {"<?xml version=\"1.0\"?><a></a>", "_Root [a]", false},
        {"<a><b/><c></c></a>", "_Root [a]", false},
        // A document type is dropped whole: its entities are never defined, so never expanded.
        {"<!DOCTYPE r [<!ENTITY e \"boom\">]><r>&e;</r>", "_Root \"]>\" [r \"&e;\"]", false},
        {"<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r>&xxe;</r>", "_Root [r \"&xxe;\"]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        // A new document for each case, so no error flag or tree is carried over from the case
        // before.
        TOlvarXmlFile doc;
        EXPECT_EQ(parsed(doc, c.xml), c.tree);
        EXPECT_EQ(doc.parseError, c.parseError);
        EXPECT_FALSE(doc.modified);
    }
}

TEST(XmlRead, MalformedInputNeverCrashes)
{
    // No trees are expected here, as the point is that parsing returns and leaves a root that can
    // be walked, even for empty input.
    const char* cases[] = {"",
                           "<",
                           ">",
                           "<>",
                           "</a>",
                           "<a",
                           "<a>",
                           "a>b<",
                           "<a><![CDATA[",
                           "<a><![CDATA[x]]",
                           "<a><!--",
                           "<a><!-- x -",
                           "<a b=\"1>",
                           "<a b='>x</a>",
                           "<a/><b//>",
                           "<<<>>>",
                           "<a>&#;&#x;&#99999999;&",
                           "<a>&#",
                           "<a =\"1\" =>x</a>",
                           "<?",
                           "<!",
                           "<a></a></a></a>"};
    for (const char* xml : cases) {
        SCOPED_TRACE(xml);
        TOlvarXmlFile doc;
        doc.parseText(utf8ToUtf16(xml));
        ASSERT_NE(doc.root(), nullptr);
        // Walking the whole tree would reveal a broken node that parsing alone does not touch.
        dump(*doc.root());
    }
    // Every cut of a document that uses each construct: the end can fall anywhere.
    const std::u16string full = u"<?xml version=\"1.0\"?><!DOCTYPE r><r id='1' b=x><!-- c --><a>t&amp;&#65;&#x42;"
                                u"<![CDATA[<z>]]></a><e/><f g=\"&lt;\"/></r>";
    // The limit is inclusive: cut 0 is the empty text and the last cut is the whole document.
    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
        TOlvarXmlFile doc;
        doc.parseText(full.substr(0, cut));
        dump(*doc.root());
    }
    TOlvarXmlFile doc;
    // The header, document type and comment leave nothing behind, and the empty e is dropped while
    // f stays because it has an attribute.
    EXPECT_EQ(parsed(doc, utf16ToUtf8(full)), "_Root [r @id=1 @b=x [a \"t&AB<z>\", f @g=<]]");
    EXPECT_EQ(parsed(doc, "<a>&#;&#x;&#99999999;&</a>"), "_Root [a \"&#;&#x;&#99999999;&\"]");
    EXPECT_EQ(parsed(doc, "<a><![CDATA[open"), "_Root [a]") << "the text ends at its last \">\"";
    // Now the last ">" is the final character, so the unclosed section runs up to it and keeps it
    // as text.
    EXPECT_EQ(parsed(doc, "<a><![CDATA[open>"), "_Root [a \"open>\"]");
}

TEST(XmlRead, DeepNestingIsAParseErrorNotAStackOverflow)
{
    // 200000 levels would exhaust the stack if parsing, walking or freeing the tree recursed that
    // far.
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    deep += "core";
    for (int i = 0; i < 200000; ++i)
        deep += "</a>";
    TOlvarXmlFile doc;
    doc.parseText(utf8ToUtf16(deep));
    EXPECT_TRUE(doc.parseError);
    // Only the upper bound matters, since the exact level where building stops is not fixed here.
    EXPECT_LE(depthOf(*doc.root()), kXmlMaxDepth);

    // Just inside the limit everything is built.
    std::string fits;
    // Starting at 1 gives kXmlMaxDepth - 1 elements. The root adds one level, so the tree is
    // exactly kXmlMaxDepth deep.
    for (int i = 1; i < kXmlMaxDepth; ++i)
        fits += "<a>";
    fits += "core";
    for (int i = 1; i < kXmlMaxDepth; ++i)
        fits += "</a>";
    doc.parseText(utf8ToUtf16(fits));
    // The same document failed just before, so this also shows that a new parse resets the error
    // flag.
    EXPECT_FALSE(doc.parseError);
    EXPECT_EQ(depthOf(*doc.root()), kXmlMaxDepth);
}

// A document using every kind of content the writer has to protect.
void buildSample(TOlvarXmlFile& doc)
{
    // With an empty second part, ensurePath returns the top element itself.
    TOlvarXmlNode* top = doc.ensurePath("DatabaseFile", "");
    // Quotes, markup characters, a line break and a tab in one attribute value: each must be
    // written in a form that reads back unchanged.
    top->setAttr("title", "Schl\xC3\xBCssel \"A&B\" <1> 'x'\r\nzwei Zeilen\t");
    TOlvarXmlNode* markup = top->addChild("markup");
    markup->setText("a < b & \"c\" \xE2\x82\xAC");
    // "]]>" would end a CDATA section early, so this text cannot go into one as it stands.
    top->addChild("closing")->setText("holds ]]> and <");
    top->addChild("blanks")->setText("  spaced  ");
    // addChild accepts attributes behind the name, here k="v".
    TOlvarXmlNode* mixed = top->addChild("mixed k=\"v\"");
    mixed->addChild("inner")->setText("1");
    mixed->addChild("inner")->setText("2");
    mixed->setText("after children");
    // The closing slash asks for an empty tag. The attribute is needed for the comparison, since
    // the reader drops empty elements that have none.
    top->addChild("empty x=\"1\" /");
    // This character lies above U+FFFF: two units in UTF-16 and four bytes in UTF-8, so both
    // output encodings have to keep it whole.
    top->addChild("utf16")->setText(utf16ToUtf8(u"\U0001F511 key"));
}

TEST(XmlWrite, WriteThenReadGivesTheSameTree)
{
    TempDir dir;
    // Four combinations of encoding and CDATA use, which must all give the same tree when read
    // back.
    for (const bool utf16 : {false, true})
        for (const bool cdata : {true, false}) {
            SCOPED_TRACE(std::string(utf16 ? "UTF-16" : "UTF-8") + (cdata ? " with CDATA" : " escaped"));
            TOlvarXmlFile doc;
            doc.utf16Output = utf16;
            doc.allowCdata = cdata;
            buildSample(doc);
            ASSERT_TRUE(doc.modified);
            // Taken before saving, so a writer that altered the tree in memory would be noticed
            // too.
            const std::string expected = dump(*doc.root());
            const std::string file = dir.file("sample.xml");
            ASSERT_TRUE(doc.saveAs(file));
            EXPECT_FALSE(doc.modified);
            EXPECT_EQ(doc.fileName(), file);
            // The remembered file information must describe the file just written, not the state
            // before the save.
            EXPECT_EQ(doc.fileInfo().size, static_cast<std::int64_t>(readFileBytes(file).size()));

            // Read into a new object, so nothing from the written document can hide a loss.
            TOlvarXmlFile back;
            ASSERT_EQ(back.load(file), Status::Ok);
            EXPECT_FALSE(back.parseError);
            EXPECT_EQ(dump(*back.root()), expected);
        }
}

TEST(XmlWrite, ExactBytes)
{
    TOlvarXmlFile doc;
    // ensurePath returns the innermost element, so top is the child element and "x<y" becomes its
    // text, not Root's.
    TOlvarXmlNode* top = doc.ensurePath("Root", "child");
    doc.topElement()->setAttr("id", "r1");
    top->setText("x<y");
    doc.topElement()->addChild("plain")->setText("a]]>b<");
    doc.topElement()->addChild("gone /");
    TempDir dir;
    ASSERT_TRUE(doc.saveAs(dir.file("x.xml")));
    // The default output is UTF-8 with a byte order mark, CR LF line ends and one tab per level.
    // "x<y" fits into CDATA, while the text containing "]]>" is escaped instead.
    EXPECT_EQ(readFileBytes(dir.file("x.xml")), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                                "<Root id=\"r1\">\r\n"
                                                "\t<child><![CDATA[x<y]]></child>\r\n"
                                                "\t<plain>a]]&gt;b&lt;</plain>\r\n"
                                                "\t<gone />\r\n"
                                                "</Root>\r\n");
}

TEST(XmlLoad, StatusesAndEncodings)
{
    TempDir dir;
    TOlvarXmlFile doc;
    EXPECT_EQ(doc.load(""), Status::FilenameMissing);
    EXPECT_EQ(doc.load(dir.file("missing.xml")), Status::CannotOpenFile);
    // For a folder the exact status is left open, as long as it is not Ok.
    EXPECT_NE(doc.load(dir.path().string()), Status::Ok) << "a folder";

    // The five files hold the same word in different encodings. The bytes FC DF are not valid
    // UTF-8, so the file without mark or declaration must be recognised as ANSI. The final e is
    // written \x65 because a plain e after \x9F or \xDF would be read as another hex digit.
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"UTF-8 without mark", "<r>Gr\xC3\xBC\xC3\x9F\x65</r>"},
        {"UTF-8 mark", "\xEF\xBB\xBF<r>Gr\xC3\xBC\xC3\x9F\x65</r>"},
        {"ANSI", "<r>Gr\xFC\xDF\x65</r>"},
        {"declared Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Gr\xFC\xDF\x65</r>"},
        {"UTF-16LE mark", "\xFF\xFE" + unitsToUtf16LEBytes(u"<r>Gr\u00FC\u00DFe</r>")},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        writeFileBytes(dir.file("enc.xml"), f.bytes);
        // The document that failed to load above is used again, so a failed load must leave it
        // usable.
        ASSERT_EQ(doc.load(dir.file("enc.xml")), Status::Ok);
        ASSERT_NE(doc.topElement("r"), nullptr);
        EXPECT_EQ(doc.topElement("r")->textUtf8(), "Gr\xC3\xBC\xC3\x9F\x65");
    }
}

TEST(XmlNode, Operations)
{
    TOlvarXmlFile doc;
    // The ids give 12, 7 and 5. ds30x and the long hexadecimal one do not count, so the maximum is
    // 12.
    parsed(doc, "<db><Table id=\"ta12\"><Ds id=\"ds7\" Name=\"x\"/><Ds id=\"ds30x\" f=\"1\"/>"
                "<Ds id=\"ta3F2A000000000099\" f=\"2\"/></Table><other id=\"id5\">t</other></db>");
    TOlvarXmlNode* top = doc.topElement();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(doc.root()->maxIdNumber(), 12) << "ids that are not a number after their prefix do not count";
    TOlvarXmlNode* ds7 = doc.root()->findById("ds7");
    ASSERT_NE(ds7, nullptr);
    EXPECT_EQ(ds7->getAttr("name"), "x") << "attribute names ignore case";
    // Only direct children are searched: the Ds records belong to Table, not to the top element.
    EXPECT_EQ(top->childrenNamed("Ds").size(), 0u);
    EXPECT_EQ(top->childrenNamed("nowhere").size(), 0u);
    // An empty name stands for any element, here Table and other.
    EXPECT_EQ(top->childrenNamed("").size(), 2u);
    EXPECT_EQ(top->firstChildNamed("Table")->childrenNamed("Ds").size(), 3u);
    EXPECT_EQ(top->getAttrOrChild("other"), "t");
    EXPECT_EQ(top->findChildByAttr("", "id", "id5")->nodeName(), "other");
    // Name and attribute must both match: id5 exists, but on other.
    EXPECT_EQ(top->findChildByAttr("Table", "id", "id5"), nullptr);
    // None of the searches so far may mark the document as changed.
    EXPECT_FALSE(doc.modified);

    TOlvarXmlNode* added = top->findOrAddChildByAttr("Table", "id", "taNew");
    // The second call finds what the first one added, so no duplicate appears.
    EXPECT_EQ(top->findOrAddChildByAttr("Table", "id", "taNew"), added);
    EXPECT_TRUE(doc.modified);
    // The new table was appended at index 2, behind Table and other, and moves to index 1.
    added->moveUp();
    EXPECT_EQ(top->children[1].get(), added);

    TOlvarXmlNode* record = added->addChild("Ds");
    std::string id;
    record->ensureId(id);
    // "ds" plus 16 hexadecimal digits gives 18 characters.
    ASSERT_EQ(id.size(), 18u);
    EXPECT_EQ(id.substr(0, 2), "ds");
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF", 2), std::string::npos);
    EXPECT_EQ(record->getAttr("id"), id);
    std::string second;
    added->addChild("Ds")->ensureId(second);
    // Two ids made directly one after the other must still differ.
    EXPECT_NE(second, id);

    // ds7 has no child called Name but an attribute of that name, so the text goes there. For
    // other, below, the child exists and receives it.
    ds7->setChildText("Name", "attribute, no such child");
    EXPECT_EQ(ds7->getAttr("Name"), "attribute, no such child");
    top->setChildText("other", "child text");
    EXPECT_EQ(top->childText("other"), "child text");
    std::unique_ptr<TWStringList> names;
    ds7->collectNames(names);
    // Still two names: the write above changed the attribute in place and added nothing. The names
    // keep the spelling of the file, although lookups ignore case.
    ASSERT_EQ(names->GetCount(), 2);
    EXPECT_EQ(names->Get(0), "id");
    EXPECT_EQ(names->Get(1), "Name");
}

} // namespace
