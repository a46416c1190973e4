#pragma once
// Writing a zip container (the packaging of .docx, .xlsx and .ods files) through libzip: members are deflated or
// stored in the order they are added (zip64 where the sizes need it); no encryption. The whole container is built
// in memory and saved in one step, so a failed save leaves a former file as it was.
#include "foundation/ErrorUnit.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TZipWriter
{
public:
    // A stored member is kept as it is: OpenDocument wants its "mimetype" member first and uncompressed.
    void add(std::string_view memberName, std::string_view bytes, bool stored = false);
    bool has(std::string_view memberName) const;
    // The finished container; members added after this are not in it.
    std::string bytes() const;
    // 9, or the status of saveStringToFile.
    [[nodiscard]] Status save(const std::string& fileName) const;

private:
    struct Member {
        std::string name;
        std::string bytes;
        bool stored = false;
    };
    std::vector<Member> m_members;
};
