// Whatever the bytes, each noise engine either refuses them (keeping the print it had) or takes
// a print whose bytes form is the input byte for byte; the same input read as text either is
// refused or decodes to bytes that encode back to the canonical form of the text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hvc/components/DynamicNoiseRemovalCore.h"
#include "hvc/components/denoise/CDenoise.h"
#include "zvcore/utility/BinaryText.h"

namespace {

template <typename Engine>
void Check(const uint8_t* data, size_t size)
{
    Engine engine;
    std::vector<uint8_t> before;
    engine.GetProfileSettings(before);
    std::vector<uint8_t> after;
    if (!engine.SetProfileSettings(data, size)) {
        engine.GetProfileSettings(after);
        if (after != before)
            std::abort();
        return;
    }
    if (!engine.GetProfileSettings(after) || after != std::vector<uint8_t>(data, data + size))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check<hvc::components::denoise::CDenoise>(data, size);
    Check<hvc::components::DynamicNoiseRemovalCore>(data, size);

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> bytes{0xAB};
    if (!zvcore::utility::DecodeBinaryDataFromUTF8String(text, bytes)) {
        if (bytes != std::vector<uint8_t>{0xAB})
            std::abort();
        return 0;
    }
    std::string encoded;
    std::vector<uint8_t> again;
    if (!zvcore::utility::EncodeBinaryDataToUTF8String(bytes.data(), bytes.size(), encoded) ||
        !zvcore::utility::DecodeBinaryDataFromUTF8String(encoded, again) || again != bytes)
        std::abort();
    return 0;
}
