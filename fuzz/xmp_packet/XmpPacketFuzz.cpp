// Whatever the input, reading either fails with XMP_Error or gives a packet whose written form
// reads back to an equal packet and writes again to the same text; every property's canonical
// value form reads back to the same form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "xmp/XMPMeta.h"
#include "xmp/XMP_Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto meta = __XMPMeta__::Create();
    try {
        meta->Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const XMP_Error&) {
        return 0;
    }
    try {
        const std::string written = meta->Serialize();
        auto again = __XMPMeta__::Create();
        again->Parse(written);
        if (!again->Equals(*meta) || again->Serialize() != written)
            std::abort();
        for (const auto& property : meta->Root().children) {
            const std::string value = xmp::SerializeValue(property);
            if (xmp::SerializeValue(xmp::ParseValue(value)) != value)
                std::abort();
        }
    } catch (const XMP_Error&) {
        std::abort(); // what was read must write and read back
    }
    return 0;
}
