// Whatever the list holds, restoring it, making the metadata ready and writing it again neither
// crashes nor allocates without bound; what is written reads back into a fresh metadata, with
// every stored position naming a marker.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "Constants/PropertyListKeys.h"
#include "Metadata/Metadata.h"
#include "hbe/MarkerContainer.h"
#include "hbe/PlayList.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zvcore::proplist::PropList input;
    if (!zvcore::proplist::utils::ReadPropList(std::string_view(reinterpret_cast<const char*>(data), size), input))
        return 0;

    boost::intrusive_ptr<app::Metadata> restored = new app::Metadata;
    restored->SerializeIn(input);
    restored->SetReadyForUse(48000);
    zvcore::proplist::PropList output;
    restored->SerializeOut(output, 48000);
    // The same list over markers already in place: positions resolve at once.
    restored->SerializeIn(input);

    std::vector<uint32_t> numbers;
    if (!output.GetValue(app::kMetadataKey_PlayList, numbers) || numbers.size() % 2 != 0)
        std::abort();
    const size_t markers = restored->GetMarkerContainer()->GetAllMarkers().size();
    for (size_t i = 0; i < numbers.size(); i += 2)
        if (numbers[i] >= markers)
            std::abort();
    if (restored->GetXmpMetadata()) {
        boost::intrusive_ptr<app::Metadata> again = new app::Metadata;
        if (!again->SerializeIn(output))
            std::abort();
        again->SetReadyForUse(48000);
    }
    return 0;
}
