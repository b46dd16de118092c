// Whatever the text, each native handler either refuses it (and then holds the defaults) or reads
// settings whose own text reads back to equal settings and the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hbe/PlioxHost.h"
#include "hbe/PlioxPrivateSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const zvcore::UTF16String text = zvcore::UTF8to16(bytes);
    for (int native = 0; native <= hbe::PlioxHost::kNativePlugin_QuickTime; ++native) {
        const hbe::PlioxHandlerID handler(hbe::PlioxHost::GetNativeHandlerID(native));
        hbe::PlioxPrivateSettings settings(handler);
        if (!settings.SetSerialized(text)) {
            if (!(settings == hbe::PlioxPrivateSettings(handler)))
                std::abort();
            continue;
        }
        const zvcore::UTF16String written = settings.GetSerialized();
        hbe::PlioxPrivateSettings again(handler);
        if (!again.SetSerialized(written) || !(again == settings) || again.GetSerialized() != written)
            std::abort();
    }
    return 0;
}
