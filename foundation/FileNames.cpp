/*
 * Checks, cleans and joins file names and paths held as UTF-8. The checks and replacements decode
 * a name into code points with codePoints, so that a character of several bytes is judged as a
 * whole. Unsuitable characters are either swapped for similar-looking ones by textToFileName or
 * replaced or dropped by replaceInvalidFileNameChars. A path counts as absolute when it begins
 * with a slash.
 */
#include "foundation/FileNames.h"

#include "foundation/TextChars.h"
#include "platform/CodePage.h"

#include <vector>

namespace
{

// Decodes UTF-8 leniently: a byte that does not start a well-formed sequence stands for itself, so that no byte
// of a name is lost.
std::vector<char32_t> codePoints(std::string_view text, std::vector<std::size_t>* byteLengths = nullptr)
{
    std::vector<char32_t> result;
    std::size_t i = 0;
    while (i < text.size()) {
        Utf8Sequence seq = utf8ShapeAt(text, i);
        // A stray byte E9 becomes U+00E9 with length 1. The lengths therefore add up to the size
        // of the text, and callers can use them as offsets into it.
        if (seq.length == 0)
            seq = {1, static_cast<unsigned char>(text[i])};
        result.push_back(seq.codePoint);
        if (byteLengths)
            byteLengths->push_back(seq.length);
        i += seq.length;
    }
    return result;
}

bool codePointInSet(char32_t cp, std::string_view set)
{
    // The bound keeps the cast from cutting a larger value down to an ASCII one: U+012F would
    // otherwise be taken for "/" (2F).
    return cp < 0x80 && set.find(static_cast<char>(cp)) != set.npos;
}

bool forbiddenInFileName(char32_t cp)
{
    return cp < 32 || codePointInSet(cp, kFileNameForbiddenChars);
}

char32_t lookAlike(char32_t cp)
{
    if (cp < 32)
        return U' ';
    switch (cp) {
    case U'"':
        return 0x201C;
    case U'*':
        return 0xFE61;
    case U'/':
        return 0x2044;
    case U':':
        return 0x02D0;
    case U'<':
        return 0xFE64;
    case U'>':
        return 0xFE65;
    case U'?':
        return 0xFE56;
    case U'\\':
        return 0x2216;
    case U'|':
        return 0x2F01;
    default:
        return cp;
    }
}

} // namespace

bool startsWithDriveOrUnc(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

bool isAbsolutePath(std::string_view path)
{
    return startsWithDriveOrUnc(path);
}

bool isValidFileNamePart(std::string_view name)
{
    const std::vector<char32_t> cps = codePoints(name);
    // The limit counts code points, not bytes.
    if (cps.empty() || cps.size() > 255)
        return false;
    for (char32_t cp : cps)
        if (forbiddenInFileName(cp))
            return false;
    return true;
}

bool isValidFolderPart(std::string_view folder)
{
    if (folder.empty())
        return false;
    for (char32_t cp : codePoints(folder))
        if (codePointInSet(cp, kFolderForbiddenChars))
            return false;
    return true;
}

bool isValidFullFileName(std::string_view path)
{
    if (!isAbsolutePath(path))
        return false;
    const auto pos = path.rfind('/');
    // An absolute path has at least its leading slash, so pos is valid. "/b" splits into "/" and
    // "b"; a path ending in a slash fails for its empty name.
    return isValidFileNamePart(path.substr(pos + 1)) && isValidFolderPart(path.substr(0, pos + 1));
}

bool containsCharOf(std::string_view text, std::string_view set)
{
    const std::vector<char32_t> wanted = codePoints(set);
    for (char32_t cp : codePoints(text))
        for (char32_t w : wanted)
            if (cp == w)
                return true;
    return false;
}

bool hasCharNotIn(std::string_view text, std::string_view set)
{
    // With an empty set any character counts as not allowed, so only an empty text gives false.
    const std::vector<char32_t> allowed = codePoints(set);
    for (char32_t cp : codePoints(text)) {
        bool found = false;
        for (char32_t a : allowed)
            found = found || cp == a;
        if (!found)
            return true;
    }
    return false;
}

void makeAbsolutePath(std::string_view baseFolder, std::string& path)
{
    if (path.empty() || baseFolder.empty() || isAbsolutePath(path))
        return;
    std::string_view rest = path;
    // A leading backslash does not make a path absolute, so it is dropped before joining: "/a" and
    // "\b" give "/a/b".
    if (rest.front() == '/' || rest.front() == '\\')
        rest.remove_prefix(1);
    std::string result(baseFolder);
    if (result.back() != '/')
        result += '/';
    result += rest;
    path = std::move(result);
}

std::string withFileExtension(std::string_view name, std::string_view extension)
{
    // Trailing dots and blanks go first, so "report. " with ".txt" gives "report.txt". An
    // extension already there is kept: "a.b" with ".c" gives "a.b.c".
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.remove_suffix(1);
    return std::string(name) + std::string(extension);
}

void textToFileName(std::string& result, std::string_view text, int maxLength)
{
    std::string replaced;
    // Everything lookAlike changes lies below 256. Stray bytes are written back as proper UTF-8,
    // so the result is well-formed even where the text was not.
    for (char32_t cp : codePoints(trimBlanks(text)))
        appendUtf8(replaced, cp <= 255 ? lookAlike(cp) : cp);

    // One pass, left to right: four blanks become two, three become two.
    std::string halved;
    for (std::size_t i = 0; i < replaced.size(); ++i) {
        halved += replaced[i];
        if (replaced[i] == ' ' && i + 1 < replaced.size() && replaced[i + 1] == ' ')
            ++i;
    }

    if (maxLength > 0) {
        // maxLength counts UTF-16 units, so a character above U+FFFF needs two: with a limit of 3,
        // two letters and such a character are cut to the two letters. The cut never splits a
        // character.
        std::vector<std::size_t> lengths;
        const std::vector<char32_t> cps = codePoints(halved, &lengths);
        std::size_t units = 0;
        std::size_t bytes = 0;
        for (std::size_t k = 0; k < cps.size(); ++k) {
            const std::size_t need = cps[k] > 0xFFFF ? 2 : 1;
            if (units + need > static_cast<std::size_t>(maxLength))
                break;
            units += need;
            bytes += lengths[k];
        }
        if (bytes < halved.size()) {
            halved.resize(bytes);
            // Cutting can expose a blank at the end, which trimming at the start could not
            // foresee.
            while (!halved.empty() && halved.back() == ' ')
                halved.pop_back();
        }
    }
    // Assigned last, so text may be a view into result.
    result = std::move(halved);
}

bool replaceInvalidFileNameChars(std::string& name, char32_t replacement, int maxLength)
{
    std::vector<std::size_t> lengths;
    const std::vector<char32_t> cps = codePoints(name, &lengths);
    std::string out;
    bool changed = false;
    std::size_t kept = 0;
    std::size_t pos = 0;
    // The offset advances in the loop header, so that it also moves on after the continue below.
    for (std::size_t k = 0; k < cps.size(); pos += lengths[k], ++k) {
        // Here the limit counts code points kept or inserted; dropped ones do not count. Reaching
        // it with input left over is a change too, even if no character was forbidden.
        if (maxLength > 0 && kept == static_cast<std::size_t>(maxLength)) {
            changed = true;
            break;
        }
        if (!forbiddenInFileName(cps[k])) {
            out.append(name, pos, lengths[k]); // the original bytes, even of a malformed sequence
            ++kept;
            continue;
        }
        changed = true;
        // A replacement of 0 drops the character: a tab between "a" and "b" gives "ab", or "a_b"
        // with "_".
        if (replacement != 0) {
            appendUtf8(out, replacement);
            ++kept;
        }
    }
    if (changed)
        name = std::move(out);
    return changed;
}
