#pragma once
// Writing a zip container (the packaging of .docx, .xlsx and .ods files) through libzip: members are deflated or
// stored in the order they are added (zip64 where the sizes need it); no encryption. The whole container is built
// in memory and saved in one step, so a failed save leaves a former file as it was.
#include "foundation/ErrorUnit.h"
#include "foundation/WaitPanelUnit.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TZipWriter
{
public:
    // A stored member is kept as it is: OpenDocument wants its "mimetype" member first and uncompressed.
    // The bytes are taken over when moved in: a sheet of many megabytes is not copied.
    void add(std::string_view memberName, std::string bytes, bool stored = false);
    bool has(std::string_view memberName) const;
    // The finished container; members added after this are not in it. progress hears of the members' bytes as they
    // are compressed (done of all the members' bytes): a large member takes a while.
    std::string bytes(const TWorkProgress& progress = {}) const;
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
