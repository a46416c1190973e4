#pragma once
// The command line, read once; every part of the program asks it for its switches by name.
//
// A switch is one argument: an optional leading "-", "/" or "\" (one character only), a name, and optionally ":"
// or "=" followed by a value (whichever of the two comes first separates; the value may contain both). Names are
// compared without regard to ASCII case. The list may hold a name twice: every query acts on the first entry.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TPgmParams
{
public:
    TPgmParams() = default;
    // One entry per argument after the program name, in the order given.
    explicit TPgmParams(std::vector<std::string> arguments) : m_entries(std::move(arguments)) {}
    // The command line of the running process.
    static TPgmParams Create();

    // The 1-based position of the first entry named so, 0 when there is none. The value output, when given, is
    // emptied first and receives the entry's value on a match.
    [[nodiscard]] int findParam(std::string_view name, std::string* value = nullptr) const;
    // The value of the first entry named so; empty when absent or without value.
    std::string getParamValue(std::string_view name) const;
    // Present, and either without value or with a value that is the number 1.
    bool ParamExistsSimpleOrIs1(std::string_view name) const;
    // 255 absent, 1 without value or "1", 0 for "0", 254 for any other value.
    std::uint8_t ParamStatus(std::string_view name) const;

    // Removes the first entry named so (nothing when there is none).
    void deleteParam(std::string_view name);
    // The first entry named oldName becomes newName "=" its value (newName alone when it had no value).
    void RenameParam(std::string_view oldName, std::string_view newName);
    // Writes name "=" value (name alone for an empty value) over the first entry named so, or appends it.
    // With deleteWhenEmpty an empty value removes the entry instead.
    void ParamReplaceValue(std::string_view name, std::string_view value, bool deleteWhenEmpty);
    // ParamReplaceValue of the target with the value of the source.
    void ParamCopyAs(std::string_view sourceName, std::string_view targetName, bool deleteWhenEmpty);

    const std::vector<std::string>& entries() const { return m_entries; }
    int count() const { return static_cast<int>(m_entries.size()); }

private:
    std::vector<std::string> m_entries;
};

// The one instance of the run, read from the process's command line by the first caller.
TPgmParams& PgmParams();
