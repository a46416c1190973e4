#pragma once
// Turning the bytes of outside documents (HTML pages, XML files, import files) into Unicode text: by byte-order
// mark, by a declared charset ("charset=" or "encoding=", found without regard to case), by a UTF-8 hint, or by
// the ANSI code page. Code pages are Windows code page numbers; 0 means unknown.
#include "foundation/ErrorUnit.h"

#include <cstdint>
#include <string>
#include <string_view>

// Bytes of a code page (0 = the ANSI code page) as UTF-16; empty for empty bytes or an unsupported code page.
std::u16string toUnicodeCP(std::string_view bytes, std::uint16_t codePage);
// 65001: UTF-8 decoding; 0: the bytes as the program's own (UTF-8) text; any other: toUnicodeCP.
std::u16string toUnicodeByCodePage(std::string_view bytes, std::uint16_t codePage);
// UTF-8 or UTF-16LE after their marks; without a mark the bytes are taken as UTF-16LE. A UTF-16BE or UTF-32 mark
// gives empty text and InvalidEncoding; otherwise Ok.
Status bytesToUnicodeByBOM(std::string_view bytes, std::u16string& out);

// "ISO-8859-n" -> 28590 + n, "UTF-7" 65000, "UTF-8" 65001, "UTF-16" 1200, "WINDOWS-n" -> n (blanks around and
// letter case do not matter); 0 for anything else.
std::uint16_t charsetNameToCodePage(std::string_view name);
// The charset named in the first 4000 bytes ("charset=" or "encoding=", blanks and quotes allowed), upper-cased;
// only ISO-, WINDOWS- and UTF- names count. Empty when none.
std::string findDeclaredCharset(std::string_view bytes);
// A quick hint: a byte 128..191 directly follows a byte 192..255 somewhere.
bool looksLikeUtf8(std::string_view bytes);
// UTF-16LE mark 1200, UTF-8 mark 65001, else the declared charset, else 65001 when looksLikeUtf8; 0 = unknown.
std::uint16_t codePageOfDocument(std::string_view bytes);
// The document as UTF-16 by mark, declared charset, UTF-8 hint or the ANSI code page.
std::u16string decodeTextByCharset(std::string_view bytes);
