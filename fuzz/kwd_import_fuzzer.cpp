// Any bytes as a KWD file handed over by a lock maker's planning program, imported into an empty client as the
// program imports it: read, parsed into records, both passes run (cylinders, doors, keys, groups and their links,
// the counts), saved, the journal written. Nothing may crash, read outside its bytes, loop or grow beyond a small
// multiple of the file.
#include "PlanImportClient.h"

#include "import/ImportKwd2015Unit.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static planfuzz::TPlanImportClient client;
    const std::string file =
        client.freshClient(std::string_view(reinterpret_cast<const char*>(data), size), "plan.kwd");
    (void)ImportKwdPlanFile(file);
    return 0;
}
