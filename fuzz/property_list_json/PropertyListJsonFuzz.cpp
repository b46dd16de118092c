// Whatever the input, it is refused with the list unchanged, or the list's JSON reads back into
// a list that writes the same JSON.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hbe/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const boost::intrusive_ptr<hbe::PropertyList> list = hbe::PropertyList::Create();
    list->SetPropertiesFromJson(R"({"kept":{"a":1}})");
    const std::string before = list->GetPropertiesAsJson();
    if (!list->SetPropertiesFromJson(input)) {
        if (list->GetPropertiesAsJson() != before)
            std::abort();
        return 0;
    }
    const std::string written = list->GetPropertiesAsJson();
    const boost::intrusive_ptr<hbe::PropertyList> again = hbe::PropertyList::Create();
    if (!again->SetPropertiesFromJson(written) || again->GetPropertiesAsJson() != written)
        std::abort();
    return 0;
}
