/*
 * Checks how the encoding of a document is found and its bytes turned into UTF-16. A declared
 * charset name is searched for in the text and mapped to a code page number; a byte order mark
 * goes before it, and a guess at UTF-8 or the ANSI code page comes after it. Code page 0 stands
 * for no known name in charsetNameToCodePage, but for the ANSI page in codePageOfDocument.
 */
#include "foundation/TextEncoding.h"

#include <gtest/gtest.h>

TEST(CharsetNameToCodePage, Names)
{
    // ISO names give 28590 plus the number: 15 gives 28605, no number gives 28590, and text after
    // the digits is ignored. Windows names are stricter: a missing number or a letter after it
    // gives 0. 99999 would lead past the 16 bits of a code page. Case and outer blanks do not
    // count.
    struct Case {
        const char* name;
        std::uint16_t cp;
    } cases[] = {
        {" iso-8859-15", 28605},
        {"ISO-8859-1", 28591},
        {"iso-8859-", 28590},
        {"ISO-8859-2x", 28592},
        {"windows-1252", 1252},
        {"Windows-1250 ", 1250},
        {"windows-", 0},
        {"windows-12a", 0},
        {"utf-8", 65001},
        {"UTF-7", 65000},
        {"utf-16", 1200},
        {"UTF-16LE", 0},
        {"UTF8", 0},
        {"latin1", 0},
        {"", 0},
        {"ISO-8859-99999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(charsetNameToCodePage(c.name), c.cp) << c.name;
}

TEST(FindDeclaredCharset, Declarations)
{
    // The name found comes back in upper case. A charset entry with an unknown name ends in an
    // empty result even if an encoding entry names a known one, as the last row shows.
    struct Case {
        const char* what;
        std::string doc;
        std::string expected;
    } cases[] = {
        {"meta tag with blanks and quotes", "<html><head><meta charset = \"utf-8\"></head>", "UTF-8"},
        {"content type", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">",
         "WINDOWS-1252"},
        {"XML declaration", "<?xml version='1.0' encoding='ISO-8859-1'?><a/>", "ISO-8859-1"},
        {"MIME header", "Content-Type: text/plain; charset=iso-8859-15;\r\n\r\nbody", "ISO-8859-15"},
        {"unknown name skipped, later one found", "<meta charset=koi8-r> ... <meta charset=utf-8>", "UTF-8"},
        {"none", "<html><body>nothing declared here</body></html>", ""},
        {"too short", "charset=", ""},
        {"charset wins over encoding", "<?xml encoding='utf-8'?><meta charset=koi8-r>", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findDeclaredCharset(c.doc), c.expected) << c.what;

    // Blanks and line ends are dropped, so a bare header value runs into the next text; the digits still count.
    const std::string header = "Content-Type: text/plain; charset=iso-8859-15\r\n\r\nbody";
    EXPECT_EQ(findDeclaredCharset(header), "ISO-8859-15BODY");
    // Reading stops at the B, so the number is 15 and 28590 + 15 = 28605.
    EXPECT_EQ(charsetNameToCodePage(findDeclaredCharset(header)), 28605);

    // Only the first 4000 bytes are searched.
    EXPECT_EQ(findDeclaredCharset(std::string(4000, 'x') + "charset=utf-8"), "");
    // The declaration is 13 bytes long and ends at 3993, inside the searched part.
    EXPECT_EQ(findDeclaredCharset(std::string(3980, 'x') + "charset=utf-8"), "UTF-8");
}

TEST(DocumentDecoding, ByMarkDeclarationHintOrAnsi)
{
    EXPECT_TRUE(looksLikeUtf8("a\xC3\xA4"));
    EXPECT_FALSE(looksLikeUtf8("a\xE4 b"));

    // In the declared rows the byte 0x80 shows which page was used: the euro sign for 1252, U+0080
    // for Latin-1. Some literals are split before an e, which would otherwise be read as one more
    // hex digit of the escape.
    struct Case {
        const char* what;
        std::string doc;
        std::uint16_t cp;
        std::u16string text;
    } cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF\xC3\xA4", 65001, u"\u00e4"},
        {"UTF-16LE mark", std::string("\xFF\xFE\xE4\x00", 4), 1200, u"\u00e4"},
        {"declared 1252", "<meta charset=windows-1252>\x80", 1252, u"<meta charset=windows-1252>\u20ac"},
        {"declared Latin-1", "<?xml encoding=\"ISO-8859-1\"?>\x80", 28591, u"<?xml encoding=\"ISO-8859-1\"?>\u0080"},
        {"UTF-8 hint",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         65001, u"Gr\u00fc\u00dfe"},
        {"ANSI",
         "Gr\xFC\xDF"
         "e",
         0, u"Gr\u00fc\u00dfe"},
    };
    // Both functions get the same document, so the page reported and the page used for decoding
    // must agree. The expected texts hold no mark.
    for (const auto& c : cases) {
        EXPECT_EQ(codePageOfDocument(c.doc), c.cp) << c.what;
        EXPECT_EQ(decodeTextByCharset(c.doc), c.text) << c.what;
    }
}

TEST(BytesToUnicodeByBOM, Marks)
{
    std::u16string out;
    EXPECT_EQ(bytesToUnicodeByBOM("\xEF\xBB\xBF"
                                  "ab",
                                  out),
              Status::Ok);
    EXPECT_EQ(out, u"ab");
    EXPECT_EQ(bytesToUnicodeByBOM(std::string("\xFF\xFE"
                                              "a\0b",
                                              5),
                                  out),
              Status::Ok); // odd last byte ignored
    EXPECT_EQ(out, u"a");
    EXPECT_EQ(bytesToUnicodeByBOM(std::string("a\0b\0", 4), out), Status::Ok); // no mark: UTF-16LE
    EXPECT_EQ(out, u"ab");
    // The big-endian mark is refused, and the text left in out by the call before is cleared.
    EXPECT_EQ(bytesToUnicodeByBOM("\xFE\xFF\x00"
                                  "a",
                                  out),
              Status::InvalidEncoding);
    EXPECT_TRUE(out.empty());
    // These four bytes are the UTF-32LE mark. It begins with the UTF-16LE mark, so the two zero
    // bytes after it must be looked at too.
    EXPECT_EQ(bytesToUnicodeByBOM(std::string("\xFF\xFE\0\0", 4), out), Status::InvalidEncoding);
}

TEST(ToUnicode, ByCodePage)
{
    EXPECT_EQ(toUnicodeCP("\x80\xC4", 1252), u"\u20ac\u00c4");
    EXPECT_EQ(toUnicodeCP("\x80\xC4", 0), u"\u20ac\u00c4");
    EXPECT_EQ(toUnicodeCP("", 1252), u"");
    EXPECT_EQ(toUnicodeCP("abc", 1), u""); // unknown code page
    EXPECT_EQ(toUnicodeByCodePage("\xC3\xA4", 65001), u"\u00e4");
    // Here 0 does not lead to 1252 as it does in toUnicodeCP above: that page would give two
    // characters for these bytes.
    EXPECT_EQ(toUnicodeByCodePage("\xC3\xA4", 0), u"\u00e4");
    EXPECT_EQ(toUnicodeByCodePage("\xE4", 28591), u"\u00e4");
}
