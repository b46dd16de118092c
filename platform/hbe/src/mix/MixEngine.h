#pragma once
// Renders a mix snapshot block by block, front to back. Per block, the tracks of one stage run
// at once (clip tracks, then the buses in routing order, then the master): each into a buffer of
// its own, which the tracks it feeds read in the next stages, adding their inputs in a fixed
// order. Effects and stretches keep their state from one block to the next, so a block that does
// not follow the last one starts them over.
//
// A clip hides the clips below it (by z-order, the later of equals on top) except where it fades
// in or out, so a crossfade is heard through.
//
// Effects that delay their output (a look-ahead) are compensated, so the mix stays in time with
// the dry audio sample for sample: a clip's effects are fed what it plays their latency ahead; a
// track takes what feeds it as far ahead as its own chain and everything after it delay, and a
// route whose source runs further ahead than the track it feeds is held back by the difference.
// A block that does not follow the last one is preceded by that much of the mix, rendered and
// dropped (the pre-roll), and every chain is fed past the end of what is asked (the tail).
//
// After Prepare, Render allocates nothing: the real-time path of playback renders through it.

#include <cstdint>
#include <memory>
#include <vector>

#include "mix/MixSnapshot.h"
#include "zvaudiodsp/ParallelFor.h"
#include "zvcore/UTF16String.h"

namespace hbe::detail {

class MixEngine {
public:
    /// `maxFrames` bounds the blocks of Render.
    MixEngine(std::shared_ptr<const MixSnapshot> snapshot, MixTarget target, int64_t maxFrames);
    ~MixEngine();
    MixEngine(const MixEngine&) = delete;
    MixEngine& operator=(const MixEngine&) = delete;

    /// Readies the effects for the snapshot's rate and the tracks' channels and makes the
    /// stretches of clips. False, with why, when an effect cannot process so, or when a chain
    /// delays by more than kMaxLatency.
    bool Prepare(zvcore::UTF16String& error);

    /// The most a track's audio may be taken ahead (its effects' latency and what it feeds).
    static constexpr int64_t kMaxLatency = int64_t(1) << 20;
    /// Frames of the mix rendered and dropped before a block that does not follow the last.
    int64_t GetPreRoll() const { return preRoll_; }

    const MixSnapshot& Snapshot() const { return *snapshot_; }
    /// Channels of what Render gives.
    int GetChannelCount() const;
    int64_t GetMaxFrames() const { return maxFrames_; }

    /// Frames [position, position + count) of the target into out[c] (count at most the maximum).
    /// With `parallel` the tracks of a stage run on it; without, one after the other here. False
    /// when an effect failed (the block is then silent), with why in `error` when given (saying
    /// it allocates; the real-time path passes none).
    bool Render(int64_t position, int64_t count, float* const* out, const dsp::ParallelFor* parallel,
                zvcore::UTF16String* error);
    /// The next block starts the effects and stretches over.
    void Restart();
    /// The pan law to mix with in place of the snapshot's.
    void SetPanLaw(int mode, double powerDB);
    /// Before Prepare: the clips' readers read their next blocks ahead on the compute pool (an
    /// offline mix; Render then allocates).
    void SetReadAhead(bool readAhead) { readAhead_ = readAhead; }

    struct TrackState;

private:
    /// Each track's lead and each route's delay, from the latencies Prepare found.
    bool Align(zvcore::UTF16String& error);
    bool RenderBlock(int64_t position, int64_t count, float* const* out, const dsp::ParallelFor* parallel,
                     zvcore::UTF16String* error);
    void RenderTrack(size_t index, int64_t position, int64_t count);
    void RenderClips(TrackState& state, int64_t position, int64_t count);
    void AddInput(TrackState& state, size_t input, int64_t position, int64_t count);
    void ProcessTrack(TrackState& state, int64_t count, bool live);

    std::shared_ptr<const MixSnapshot> snapshot_;
    MixTarget target_;
    int64_t maxFrames_;
    std::vector<std::unique_ptr<TrackState>> tracks_;
    int panMode_;
    double panPowerDB_;
    int64_t next_ = 0;
    int64_t preRoll_ = 0;
    std::vector<float> preRollData_; // where the pre-roll is rendered
    std::vector<float*> preRollPlanes_;
    bool restart_ = true;
    bool prepared_ = false;
    bool readAhead_ = false;
};

/// The parallel form the offline mixer runs stages on: the compute pool, or as many workers as
/// the performance setting asks for.
const dsp::ParallelFor& MixParallelFor();

} // namespace hbe::detail
