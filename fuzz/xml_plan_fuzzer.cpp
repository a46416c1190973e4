// Any bytes as an XML locking plan handed over by a planning program (the "ExportByKeyPlanner" and "Portier"
// dialects), imported into an empty client as the program imports it: decoded, checked, parsed by the store's XML
// reader, both passes run, saved. Nothing may crash, read outside its bytes, loop or grow beyond a small multiple of
// the file.
#include "PlanImportClient.h"

#include "import/ImportXmlUnit.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static planfuzz::TPlanImportClient client;
    const std::string file =
        client.freshClient(std::string_view(reinterpret_cast<const char*>(data), size), "plan.xml");
    (void)ImportXmlPlanFile(file);
    return 0;
}
