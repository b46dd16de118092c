// Whatever the text, the remix analysis reader either refuses it or reads an analysis whose beats
// lie in order inside its range and whose text form is the input again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hvc/components/MusicRetarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto analysis = hvc::components::MusicRetargetData::Deserialize(text);
    if (!analysis)
        return 0;
    int64_t last = -1;
    for (const auto& beat : analysis->GetBeats()) {
        if (beat.position <= last || beat.position >= analysis->GetLength())
            std::abort();
        last = beat.position;
    }
    if (analysis->Serialize() != text)
        std::abort();
    return 0;
}
