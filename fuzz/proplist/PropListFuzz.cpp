// Whatever the input, reading either fails cleanly or gives a list whose written form reads back
// to an equal list and writes again to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"

using namespace zvcore::proplist;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    PropList list;
    if (!utils::ReadPropList(input, list))
        return 0;
    std::string written;
    utils::WritePropList(list, written);
    PropList again;
    if (!utils::ReadPropList(written, again) || again != list)
        std::abort();
    std::string rewritten;
    utils::WritePropList(again, rewritten);
    if (rewritten != written)
        std::abort();
    PropList copy(list);
    if (copy != list)
        std::abort();
    return 0;
}
