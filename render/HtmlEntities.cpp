#include "render/HtmlEntities.h"

#include "foundation/TextChars.h"
#include "foundation/Utf16.h"

#include <charconv>

namespace
{

// The 252 named character references of HTML 4.01 with their code points, plus "apos". Each entry is "|", the
// name, "=" and the decimal code point; a lookup searches for "|" + name + "=" (case-sensitive).
constexpr std::string_view kEntityTable =
    "|quot=34|amp=38|apos=39|lt=60|gt=62|nbsp=160|iexcl=161|cent=162|pound=163|curren=164|yen=165"
    "|brvbar=166|sect=167|uml=168|copy=169|ordf=170|laquo=171|not=172|shy=173|reg=174|macr=175|deg=176"
    "|plusmn=177|sup2=178|sup3=179|acute=180|micro=181|para=182|middot=183|cedil=184|sup1=185|ordm=186"
    "|raquo=187|frac14=188|frac12=189|frac34=190|iquest=191|Agrave=192|Aacute=193|Acirc=194|Atilde=195"
    "|Auml=196|Aring=197|AElig=198|Ccedil=199|Egrave=200|Eacute=201|Ecirc=202|Euml=203|Igrave=204"
    "|Iacute=205|Icirc=206|Iuml=207|ETH=208|Ntilde=209|Ograve=210|Oacute=211|Ocirc=212|Otilde=213"
    "|Ouml=214|times=215|Oslash=216|Ugrave=217|Uacute=218|Ucirc=219|Uuml=220|Yacute=221|THORN=222"
    "|szlig=223|agrave=224|aacute=225|acirc=226|atilde=227|auml=228|aring=229|aelig=230|ccedil=231"
    "|egrave=232|eacute=233|ecirc=234|euml=235|igrave=236|iacute=237|icirc=238|iuml=239|eth=240"
    "|ntilde=241|ograve=242|oacute=243|ocirc=244|otilde=245|ouml=246|divide=247|oslash=248|ugrave=249"
    "|uacute=250|ucirc=251|uuml=252|yacute=253|thorn=254|yuml=255|OElig=338|oelig=339|Scaron=352"
    "|scaron=353|Yuml=376|fnof=402|circ=710|tilde=732|Alpha=913|Beta=914|Gamma=915|Delta=916|Epsilon=917"
    "|Zeta=918|Eta=919|Theta=920|Iota=921|Kappa=922|Lambda=923|Mu=924|Nu=925|Xi=926|Omicron=927|Pi=928"
    "|Rho=929|Sigma=931|Tau=932|Upsilon=933|Phi=934|Chi=935|Psi=936|Omega=937|alpha=945|beta=946"
    "|gamma=947|delta=948|epsilon=949|zeta=950|eta=951|theta=952|iota=953|kappa=954|lambda=955|mu=956"
    "|nu=957|xi=958|omicron=959|pi=960|rho=961|sigmaf=962|sigma=963|tau=964|upsilon=965|phi=966|chi=967"
    "|psi=968|omega=969|thetasym=977|upsih=978|piv=982|ensp=8194|emsp=8195|thinsp=8201|zwnj=8204|zwj=8205"
    "|lrm=8206|rlm=8207|ndash=8211|mdash=8212|lsquo=8216|rsquo=8217|sbquo=8218|ldquo=8220|rdquo=8221"
    "|bdquo=8222|dagger=8224|Dagger=8225|bull=8226|hellip=8230|permil=8240|prime=8242|Prime=8243"
    "|lsaquo=8249|rsaquo=8250|oline=8254|frasl=8260|euro=8364|image=8465|weierp=8472|real=8476|trade=8482"
    "|alefsym=8501|larr=8592|uarr=8593|rarr=8594|darr=8595|harr=8596|crarr=8629|lArr=8656|uArr=8657"
    "|rArr=8658|dArr=8659|hArr=8660|forall=8704|part=8706|exist=8707|empty=8709|nabla=8711|isin=8712"
    "|notin=8713|ni=8715|prod=8719|sum=8721|minus=8722|lowast=8727|radic=8730|prop=8733|infin=8734"
    "|ang=8736|and=8743|or=8744|cap=8745|cup=8746|int=8747|there4=8756|sim=8764|cong=8773|asymp=8776"
    "|ne=8800|equiv=8801|le=8804|ge=8805|sub=8834|sup=8835|nsub=8836|sube=8838|supe=8839|oplus=8853"
    "|otimes=8855|perp=8869|sdot=8901|lceil=8968|rceil=8969|lfloor=8970|rfloor=8971|lang=9001|rang=9002"
    "|loz=9674|spades=9824|clubs=9827|hearts=9829|diams=9830|";

} // namespace

namespace
{

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiLetterOrDigit(char16_t c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

// The value of the digits in the base; -1 when there is none or one is not a digit. At most eight characters
// reach here, so the value cannot overflow.
std::int32_t digitsValue(std::u16string_view digits, int base)
{
    if (digits.empty())
        return -1;
    std::int32_t value = 0;
    for (char16_t c : digits) {
        const int d = digitValue(c, base);
        if (d < 0)
            return -1;
        value = value * base + d;
    }
    return value;
}

// The code point of the reference between "&" and ";"; 0 or less when it is none. Only a lower-case "x" makes a
// number hexadecimal.
std::int32_t referenceValue(std::u16string_view name)
{
    if (name.starts_with(u'#')) {
        if (name.size() > 1 && name[1] == u'x')
            return digitsValue(name.substr(2), 16);
        return digitsValue(name.substr(1), 10);
    }
    std::string ascii;
    for (char16_t c : name) {
        if (!isAsciiLetterOrDigit(c))
            return 0;
        ascii += static_cast<char>(c);
    }
    return entityCodePoint(ascii);
}

bool isHighSurrogate(std::int32_t v)
{
    return v >= 0xD800 && v <= 0xDBFF;
}

bool isLowSurrogate(std::int32_t v)
{
    return v >= 0xDC00 && v <= 0xDFFF;
}

constexpr std::size_t kMaxReferenceLength = 8;

// The reference starting with "&" at i: its value, and where its ";" stands. lastSemicolon is the position of the
// text's last ";", so that a long run of "&" never searches the rest of the text again and again.
struct TReference {
    std::int32_t value = 0;
    std::size_t semicolon = std::u16string_view::npos; // npos: not within reach
    bool started = false;                              // "&" followed by "#" or a letter
    bool noSemicolonAfter = false;                     // no ";" anywhere after the following character
};

TReference referenceAt(std::u16string_view s, std::size_t i, std::size_t lastSemicolon)
{
    TReference ref;
    if (s[i] != u'&' || i + 1 >= s.size() || !(s[i + 1] == u'#' || isAsciiLetter(s[i + 1])))
        return ref;
    ref.started = true;
    if (lastSemicolon == std::u16string_view::npos || lastSemicolon < i + 2) {
        ref.noSemicolonAfter = true;
        return ref;
    }
    // At most eight characters between "&" and ";".
    const std::size_t found = s.substr(0, i + kMaxReferenceLength + 2).find(u';', i + 2);
    if (found != std::u16string_view::npos) {
        ref.semicolon = found;
        ref.value = referenceValue(s.substr(i + 1, found - i - 1));
    }
    return ref;
}

} // namespace

std::int32_t entityCodePoint(std::string_view name)
{
    if (name.empty())
        return 0;
    for (char c : name)
        if (!isAsciiLetterOrDigit(static_cast<char16_t>(static_cast<unsigned char>(c))))
            return 0; // "|" or "=" would reach into neighbouring entries
    std::string key = "|";
    key += name;
    key += '=';
    const std::size_t at = kEntityTable.find(key);
    if (at == std::string_view::npos)
        return 0;
    const char* first = kEntityTable.data() + at + key.size();
    std::int32_t value = 0;
    std::from_chars(first, kEntityTable.data() + kEntityTable.size(), value);
    return value;
}

std::vector<std::pair<std::string, std::int32_t>> entityTableEntries()
{
    std::vector<std::pair<std::string, std::int32_t>> entries;
    std::string_view rest = kEntityTable;
    while (rest.size() > 1) {
        rest.remove_prefix(1); // "|"
        const std::size_t equals = rest.find('=');
        const std::size_t bar = rest.find('|');
        const std::string_view name = rest.substr(0, equals);
        std::int32_t value = 0;
        std::from_chars(rest.data() + equals + 1, rest.data() + bar, value);
        entries.emplace_back(std::string(name), value);
        rest.remove_prefix(bar);
    }
    return entries;
}

std::string decodeEntities(std::string_view text)
{
    if (text.find('&') == std::string_view::npos)
        return std::string(text);
    const std::u16string s = utf8ToUtf16(text);
    std::u16string out;
    out.reserve(s.size());
    bool replaced = false;
    bool enabled = true;
    const std::size_t lastSemicolon = s.rfind(u';');
    std::size_t i = 0;
    while (i < s.size()) {
        if (enabled && s[i] == u'&') {
            const TReference ref = referenceAt(s, i, lastSemicolon);
            if (ref.noSemicolonAfter) {
                if (!replaced)
                    return std::string(text);
                enabled = false; // the rest is copied as it stands
            } else if (ref.value > 0 && ref.value < 0x10000) {
                if (isHighSurrogate(ref.value)) {
                    // A surrogate is written only as half of a pair; alone it would be invalid text.
                    const std::size_t next = ref.semicolon + 1;
                    if (next < s.size()) {
                        const TReference low = referenceAt(s, next, lastSemicolon);
                        if (isLowSurrogate(low.value)) {
                            out += static_cast<char16_t>(ref.value);
                            out += static_cast<char16_t>(low.value);
                            i = low.semicolon + 1;
                            replaced = true;
                            continue;
                        }
                    }
                } else if (!isLowSurrogate(ref.value)) {
                    out += static_cast<char16_t>(ref.value);
                    i = ref.semicolon + 1;
                    replaced = true;
                    continue;
                }
            }
        }
        out += s[i];
        ++i;
    }
    return replaced ? utf16ToUtf8(out) : std::string(text);
}
