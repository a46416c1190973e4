#pragma once
// Byte code pages at file edges. Inside the program every text is UTF-8; bytes in a Windows code page exist only
// where a file is read or written. "The ANSI code page" of the Windows design is one setting, gAnsiCodePage.
#include <cstdint>
#include <string>
#include <string_view>

// Windows code page identifiers used by the program.
constexpr std::uint16_t kCodePageUtf16LE = 1200;
constexpr std::uint16_t kCodePageWindows1252 = 1252;
constexpr std::uint16_t kCodePageLatin1 = 28591;
constexpr std::uint16_t kCodePageUtf7 = 65000;
constexpr std::uint16_t kCodePageUtf8 = 65001;

// The ANSI code page of text files without a byte-order mark; Windows-1252 unless the settings say otherwise.
extern std::uint16_t gAnsiCodePage;

// 0 stands for gAnsiCodePage.
std::uint16_t resolveCodePage(std::uint16_t codePage);

// True when bytes of the code page can be converted (1252, UTF-8, ISO-8859-x and the other Windows pages the
// system's converter knows).
bool isCodePageSupported(std::uint16_t codePage);

// The character of one Windows-1252 byte. The five bytes the page leaves undefined map to the C1 control of the
// same number, as Windows does, so that every byte survives a round trip.
char16_t windows1252ToUnicode(unsigned char byte);
// The Windows-1252 byte of a character, or -1 when the page lacks it.
int unicodeToWindows1252(char32_t ch);

// Bytes of the code page (0 = ANSI) as UTF-8. False, with out empty, when the code page is not supported.
// UTF-8 input is passed on as it is.
[[nodiscard]] bool codePageToUtf8(std::string_view bytes, std::uint16_t codePage, std::string& out);
std::string codePageToUtf8(std::string_view bytes, std::uint16_t codePage);

// UTF-8 text as bytes of the code page (0 = ANSI); characters the page lacks become '?', and so do bytes that are
// not UTF-8. False, with out empty, when the code page is not supported.
[[nodiscard]] bool utf8ToCodePage(std::string_view utf8, std::uint16_t codePage, std::string& out);
std::string utf8ToCodePage(std::string_view utf8, std::uint16_t codePage);
// True when no byte of the text is at or above 0x80.
bool isAsciiText(std::string_view text);
// True when the page's bytes below 0x80 are ASCII itself (UTF-8 and the single-byte pages that agree with ASCII
// there), so that ASCII text needs no conversion either way. False for a page that is not supported.
bool codePageKeepsAscii(std::uint16_t codePage);

// True when utf8ToCodePage would keep every character: the text is UTF-8 and the page (0 = ANSI) has them all.
// False for a code page that is not supported.
bool fitsCodePage(std::string_view utf8, std::uint16_t codePage);

// Appends the UTF-8 form of a code point (a surrogate or a value above 0x10FFFF gives U+FFFD).
void appendUtf8(std::string& out, char32_t ch);
