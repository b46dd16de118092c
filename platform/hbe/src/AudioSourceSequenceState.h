#pragma once
// The state a sequence keeps beside its audio.

#include "hbe/AudioComponent.h"
#include <atomic>
#include <chrono>
#include <memory>

#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/spectral/BitMask.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace hbe {

namespace detail {

/// One scan of a sequence's blocks on the workers: what it has done, how to stop it, and the
/// sequence, held until its end has been announced on the main thread.
struct SequenceScan {
    std::atomic<bool> stop{false};
    std::atomic<int64_t> done{0};
    int64_t total = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::atomic<int64_t> framesRead{0};
    boost::intrusive_ptr<AudioSourceSequence> sequence;

    unsigned int Progress() const
    {
        return total > 0 ? unsigned(std::min<int64_t>(100, done.load() * 100 / total)) : 0;
    }
    double TimeLeft() const
    {
        const int64_t d = done.load();
        if (d <= 0 || total <= 0)
            return 0.0;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return elapsed * double(total - d) / double(d);
    }
};

} // namespace detail

struct AudioSourceSequence::State {
    double masterGain = 0.0;
    mutable boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> amplify; // made when first asked for
    FadeParams fade;
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> preview;
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> previewProcess;
    boost::intrusive_ptr<AudioComponent> liveEffect;
    boost::intrusive_ptr<AudioHvCompRack> rack = AudioHvCompRack::Create();
    boost::intrusive_ptr<spectral::BitMask> specMask;
    bool hasSpecRange = false;
    int64_t specStart = 0, specLength = 0;
    double specLow = 0.0, specHigh = 0.0;
    bool inverseFrequencies = false;
    unsigned int spectralFrameSize = 2048;
    spectral::FFTWindowType spectralWindow = spectral::kFFTWindowType_Hann;
    double spectralOverlap = 0.75;
    bool playOnlySelected = false;
    bool offline = false;
    bool highPriority = false;

    // peaks and pitch
    boost::intrusive_ptr<afs::VirtualAudioFile> source; // the media file read in place it was made from
    std::shared_ptr<detail::SequenceScan> peakScan, pitchScan;
    bool rescanPending = false, rescanForce = false;
    int64_t peakFramesScanned = 0;
    SequenceSignal peakStarted, peakFinished, pitchStarted, pitchFinished;
};

} // namespace hbe
