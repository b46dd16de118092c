// Whatever the line, the --mixdown request reads cleanly: a refusal says why, and what is
// read has a WAV target, at least one file, a known sample type, and starts that either read
// within the bound of a time or are refused, at every rate a file may have.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "EditSupport.h"
#include "MixdownEdits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    hvhost::MixdownRequest request;
    std::string why;
    if (!hvhost::ParseMixdownRequest(line, request, why)) {
        if (why.empty())
            std::abort();
        return 0;
    }
    if (!hvhost::IsWaveFileName(request.target) || request.inputs.empty() ||
        request.type == pliox::kAudioSampleType_Unknown)
        std::abort();
    for (const hvhost::MixdownRequest::Input& input : request.inputs) {
        for (const double rate : {1.0, 44100.0, 48000.0, 384000.0}) {
            int64_t start = 0;
            if (!input.startText.empty() && hvhost::ParseTime(input.startText, rate, start) &&
                (start > hvhost::kLargestTime || start < -hvhost::kLargestTime))
                std::abort();
        }
    }
    return 0;
}
