/*
 * Keeps named values in text files, one for the user and one for the machine, in sections named by
 * key paths. Reads and writes work on the section of gPgmSet.registryKey, so that must be set
 * first. A write runs through updateValue: lock, read and parse the whole file, change the values
 * in memory, serialize and replace the file. parseRegFile and serialize must stay in step, since a
 * line the parser skips is gone after the next write. Key and value names match without regard to
 * ASCII case.
 */
#include "foundation/Registry.h"

#include "foundation/FileCtrl2.h"
#include "foundation/PgmSet.h"
#include "foundation/TextChars.h"
#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

#include <cctype>
#include <ctime>
#include <optional>
#include <vector>

namespace
{

// data holds the raw bytes for regBinary and the unescaped text for the string types.
struct RegValue {
    std::string name;
    TRegDataType type = regString;
    std::string data;
};

struct RegKey {
    std::string path;
    std::vector<RegValue> values;
};

using RegFile = std::vector<RegKey>;

// "\Software\Olvar\Clavora" -> "Software\Olvar\Clavora"; either delimiter is accepted.
std::string keyPath(std::string_view key)
{
    std::string path;
    for (char c : key)
        path += c == '/' ? '\\' : c;
    // A key of delimiters alone ends up empty, which updateValue and regReadValue refuse.
    while (!path.empty() && path.front() == '\\')
        path.erase(0, 1);
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

// Escapes line breaks because the parser reads one value per line: a raw one would cut the value
// in two. The text a\b followed by a tab becomes "a\\b\t".
std::string quote(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + '"';
}

// Reads a quoted text at pos; pos ends behind the closing quote.
std::optional<std::string> unquote(std::string_view line, std::size_t& pos)
{
    if (pos >= line.size() || line[pos] != '"')
        return std::nullopt;
    std::string out;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        // r, n and t stand for control characters; another character stands for itself, which
        // covers the escaped backslash and quote.
        if (c == '\\' && pos + 1 < line.size()) {
            c = line[++pos];
            switch (c) {
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            default:
                out += c;
            }
            continue;
        }
        out += c;
    }
    return std::nullopt;
}

// "0a,ff" gives the bytes 10 and 255. Commas and blanks may be missing, but a digit left without
// its partner, as in "abc", rejects the whole list.
std::optional<std::string> parseHexList(std::string_view text)
{
    std::string bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ',' || text[i] == ' ') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size())
            return std::nullopt;
        const int hi = hexDigitValue(text[i]);
        const int lo = hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return bytes;
}

RegFile parseRegFile(std::string_view text)
{
    RegFile file;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Files with CR LF line ends are accepted too; a CR left in place would hide the closing
        // bracket of a section line.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            file.push_back({keyPath(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        if (file.empty())
            continue;
        std::size_t pos = 0;
        auto name = unquote(line, pos);
        if (!name || pos >= line.size() || line[pos] != '=')
            continue; // not a value line: comments and the like are not kept
        ++pos;
        RegValue value{*name, regString, {}};
        const std::string_view rest = line.substr(pos);
        std::optional<std::string> data;
        if (rest.rfind("hex:", 0) == 0) {
            value.type = regBinary;
            data = parseHexList(rest.substr(4));
        } else {
            if (rest.rfind("expand:", 0) == 0) {
                value.type = regExpandString;
                // Skips the seven characters of "expand:" so that pos stands on the opening quote
                // for unquote.
                pos += 7;
            }
            data = unquote(line, pos);
        }
        // Malformed data costs this line alone; the ones after it are still read.
        if (!data)
            continue;
        value.data = std::move(*data);
        file.back().values.push_back(std::move(value));
    }
    return file;
}

std::string serialize(const RegFile& file)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const RegKey& key : file) {
        out += '[' + key.path + "]\n";
        for (const RegValue& value : key.values) {
            out += quote(value.name) + '=';
            if (value.type == regBinary) {
                out += "hex:";
                for (std::size_t i = 0; i < value.data.size(); ++i) {
                    // Unsigned first, since a negative char would give a negative index: the byte
                    // AF picks digits[10] and digits[15], "af".
                    const auto b = static_cast<unsigned char>(value.data[i]);
                    if (i > 0)
                        out += ',';
                    out += digits[b >> 4];
                    out += digits[b & 15];
                }
            } else {
                if (value.type == regExpandString)
                    out += "expand:";
                out += quote(value.data);
            }
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

// A missing file counts as an empty one, so the first write can create it; another failure gives
// nullopt, which updateValue takes as a reason to stop.
std::optional<RegFile> readRegFile(const std::string& fileName)
{
    std::string bytes;
    const Status status = loadFileToString(bytes, fileName);
    if (status == Status::FileNotFound)
        return RegFile{};
    if (!isOk(status))
        return std::nullopt;
    return parseRegFile(bytes);
}

// The pointer holds until the vector grows. With duplicate sections the first one is used.
RegKey* findKey(RegFile& file, std::string_view path)
{
    for (RegKey& key : file)
        if (equalsIgnoringAsciiCase(key.path, path))
            return &key;
    return nullptr;
}

// Another process may be writing the same file; its lock is held only for a moment.
bool lockForUpdate(const std::string& fileName, FileLock& lock)
{
    // 200 tries with 10 ms between them give up after about two seconds.
    for (int attempt = 0; attempt < 200; ++attempt) {
        switch (lock.acquire(fileName + ".lock")) {
        case LockOutcome::Acquired:
            return true;
        case LockOutcome::CannotOpen:
            return false;
        case LockOutcome::HeldByOther:
            break;
        }
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

// change edits the values and returns whether it altered them. False ends the update as a success
// without writing, so deleting an absent value returns true and adds no empty section to the file.
template <typename Change> bool updateValue(bool localMachine, Change change)
{
    const std::string path = keyPath(gPgmSet.registryKey);
    const std::string fileName = registryFileName(localMachine);
    if (path.empty() || fileName.empty())
        return false;
    // The lock file lies beside the settings file, so the folder must exist before the lock can be
    // taken.
    if (!createFolders(extractFilePath(fileName)))
        return false;
    FileLock lock;
    if (!lockForUpdate(fileName, lock))
        return false;
    // Read under the lock: content read earlier could miss another process's change, and writing
    // it back would undo that change.
    std::optional<RegFile> file = readRegFile(fileName);
    if (!file)
        return false; // an unreadable file is never overwritten
    RegKey* key = findKey(*file, path);
    if (!key) {
        file->push_back({path, {}});
        // Fetched after push_back, which may move the vector's elements.
        key = &file->back();
    }
    if (!change(key->values))
        return true;
    return writeFileAtomically(fileName, serialize(*file));
}

bool setValue(bool localMachine, std::string_view name, TRegDataType type, std::string_view data)
{
    if (name.empty())
        return false;
    return updateValue(localMachine, [&](std::vector<RegValue>& values) {
        for (RegValue& value : values) {
            if (equalsIgnoringAsciiCase(value.name, name)) {
                // The same type and data need no write. Otherwise the entry is changed in place
                // and keeps the spelling of its name.
                if (value.type == type && value.data == data)
                    return false;
                value.type = type;
                value.data = std::string(data);
                return true;
            }
        }
        values.push_back({std::string(name), type, std::string(data)});
        return true;
    });
}

} // namespace

std::string registryFileName(bool localMachine)
{
    const std::string root = localMachine ? commonConfigFolder() : userConfigFolder();
    if (root.empty())
        return {};
    return joinPath(joinPath(root, kAppSubfolder), localMachine ? "registry-machine.ini" : "registry.ini");
}

bool regWriteString(bool localMachine, std::string_view name, std::string_view value)
{
    return setValue(localMachine, name, regString, value);
}

bool regWriteBinary(bool localMachine, std::string_view name, std::string_view bytes)
{
    return setValue(localMachine, name, regBinary, bytes);
}

bool regDeleteValue(bool localMachine, std::string_view name)
{
    return updateValue(localMachine, [&](std::vector<RegValue>& values) {
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (equalsIgnoringAsciiCase(it->name, name)) {
                values.erase(it);
                return true;
            }
        }
        return false;
    });
}

TRegDataType regReadValue(bool localMachine, std::string_view name, std::string& value)
{
    value.clear();
    const std::string path = keyPath(gPgmSet.registryKey);
    const std::string fileName = registryFileName(localMachine);
    if (path.empty() || fileName.empty() || name.empty())
        return regNone;
    // No lock is taken and no folder created; a missing file gives an empty list and so ends in
    // regNone below.
    std::optional<RegFile> file = readRegFile(fileName);
    if (!file)
        return regNone;
    const RegKey* key = findKey(*file, path);
    if (!key)
        return regNone;
    for (const RegValue& v : key->values) {
        if (equalsIgnoringAsciiCase(v.name, name)) {
            // A stored empty value is reported like a missing one, so callers cannot tell the two
            // apart.
            if (v.data.empty())
                return regNone;
            value = v.data;
            return v.type;
        }
    }
    return regNone;
}

void regReadString(std::string& value, bool localMachine, std::string_view name)
{
    const TRegDataType type = regReadValue(localMachine, name, value);
    // For a binary entry regReadValue has already filled value with the bytes, so they are cleared
    // here.
    if (type != regString && type != regExpandString)
        value.clear();
}

std::string regReadString(bool localMachine, std::string_view name)
{
    std::string value;
    regReadString(value, localMachine, name);
    return value;
}
