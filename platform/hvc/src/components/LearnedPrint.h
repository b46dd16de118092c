#pragma once
// What the stores of a learned noise print keep: the print, the channel mask of the document it
// was learned from, the rate of the audio the next one is learned from, and the copy a capture
// keeps so that a failed one can be undone.

#include <optional>
#include <utility>
#include <vector>

namespace hvc::components::detail {

template <typename Print>
struct LearnedPrint {
    Print print;
    std::vector<int> mask;
    int sampleRate = 0;
    struct Kept {
        Print print;
        std::vector<int> mask;
    };
    std::optional<Kept> saved;

    void Save() { saved = Kept{print, mask}; }

    bool Restore()
    {
        if (!saved)
            return false;
        print = std::move(saved->print);
        mask = std::move(saved->mask);
        saved.reset();
        return true;
    }

    void SetSampleRate(int rate)
    {
        if (rate > 0)
            sampleRate = rate;
    }

    void CopyCaptureResult(const int* values, int count)
    {
        mask.clear();
        if (values && count > 0)
            mask.assign(values, values + count);
    }
};

} // namespace hvc::components::detail
