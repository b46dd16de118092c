#pragma once
// What a mix of a multitrack sequence reads, taken on the main thread: per clip the block
// references of what it plays with its times, loop, fades, gain and stretch; per track its
// switches, fader, routing, a clone of its rack and its pre-rendered file. Immutable once taken,
// so renders on any number of threads read it while the session is edited.
//
// Tracks come in the order they are mixed: clip tracks, then buses (each after every track that
// feeds it), the master last. Each track lists what feeds it in a fixed order, so a mix adds its
// inputs in the same order whatever the threads: 1 or 8 workers give the same bits.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioParamNormalizer.h"
#include "render/ChannelSnapshot.h"
#include "zvaudiodsp/Fade.h"
#include "zvcore/UTF16String.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace zvaudiofilterhost {
class AudioFilter;
}

namespace hvc {
class KeyframeCurve;
}

namespace hbe {

class AudioClip;
class AudioClipTrack;
class AudioTrack;
class MultitrackSequence;
struct StretchParameters;

namespace afs {
class VirtualAudioFile;
}

namespace detail {

/// A value over time: constant, or a keyframe curve (normalised keyframes are turned back into
/// plain values), times `scale`.
struct MixParam {
    float value = 0.0f;
    std::shared_ptr<const hvc::KeyframeCurve> curve;
    std::optional<AudioParamNormalizer> normalizer;
    float scale = 1.0f;

    static MixParam Constant(float value)
    {
        MixParam p;
        p.value = value;
        return p;
    }
    bool IsConstant() const { return !curve; }
    /// The values at `count` times from `start`.
    void Fill(int64_t start, float* out, int64_t count) const;
};

struct MixEffect {
    unsigned slot = 0;
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> effect;
    /// Where the effect's channel maps copy a block; grown once, on the first mapped block.
    std::vector<float> mapScratch;
};

struct MixClip {
    int64_t start = 0;
    int64_t end = 0;
    /// Where the clip's first sample lies in its content, in the clip's (stretched) time.
    int64_t inPoint = 0;
    /// Samples of the audio played (before any stretch); a looped clip starts over after them.
    int64_t sourceLength = 0;
    bool looped = false;
    /// Occlusion order: a clip hides the clips below it except where it fades.
    int32_t zOrder = 0;
    size_t order = 0;
    /// The channels the clip plays, after its partial source channels.
    std::vector<ChannelSnapshot> channels;
    /// Clip-relative fades; empty ranges for none.
    dsp::FadeCurve fadeIn;
    dsp::FadeCurve fadeOut;
    /// Clones of the powered effects of the clip's own rack, in slot order, on what it plays.
    std::vector<MixEffect> effects;
    /// The clip's linear gain over its content positions (in-point + time from its start): its
    /// volume envelope.
    MixParam gain = MixParam::Constant(1.0f);
    /// The clip's pan, -1 left … 1 right, on the same positions as its gain: into a track of two
    /// or more channels a mono clip pans by the pan law (kept at unity at the centre), a stereo
    /// one is balanced.
    MixParam pan;
    /// Real-time stretch: the content plays `stretchRatio` times as long; 1 for none.
    double stretchRatio = 1.0;
    uint32_t stretchType = 0;
    double pitchSemitones = 0.0;
    uint32_t stretchQuality = 0;
    bool preserveFormants = false;
    float transients = 0.0f;
    float window = 0.0f;

    /// Gains from the clip's channels into its track's, a row per track channel (track channels
    /// times clip channels), chosen by the two layouts; empty for the plain rule (the same count
    /// as it is, a mono clip into every channel, anything into mono as the mean, else channel by
    /// channel).
    std::vector<float> matrix;

    int ChannelCount() const { return int(channels.size()); }
    bool IsStretched() const { return stretchRatio != 1.0 || pitchSemitones != 0.0; }
    bool IsCentred() const { return pan.IsConstant() && pan.value * pan.scale == 0.0f; }
};

/// One route into a track: another track's output or one of its sends.
struct MixInput {
    size_t source = 0;   // index into MixSnapshot::tracks
    bool send = false;   // a send rather than the output
    int sendIndex = -1;
};

struct MixSend {
    int index = 0;
    int destinationID = -1;
    bool preFader = false;
    int sideChainSlot = -1;
    MixParam level = MixParam::Constant(1.0f); // linear
    MixParam pan;                               // -1 left … 1 right
};

struct MixTrack {
    enum class Kind { Clip, Bus, Master };

    Kind kind = Kind::Clip;
    int32_t id = -1;
    zvcore::UTF16String name;
    int channels = 0;
    /// Left out of the mix (muted, silenced by solo or for the render); its sends too.
    bool silent = false;
    bool phaseInvert = false;
    bool sumToMono = false;
    std::vector<MixClip> clips; // by start
    /// Clones of the powered effects of an unbypassed rack, in slot order.
    std::vector<MixEffect> effects;
    /// The track's equaliser (none while bypassed), after the rack.
    std::vector<MixEffect> eq;
    /// The pre-rendered file's channels, played in place of the clips and the rack; frame f is
    /// session time f.
    std::vector<ChannelSnapshot> preRendered;
    bool hasPreRendered = false;
    MixParam volume = MixParam::Constant(1.0f); // linear
    MixParam pan;                                // -1 left … 1 right
    int32_t outputID = -1;
    std::vector<MixSend> sends;

    // Filled by the snapshot from the routing.
    int output = -1; // index of the track it feeds, -1 for none
    std::vector<MixInput> inputs;
};

/// What a render mixes to.
enum class MixTarget {
    MasterOutput, ///< the master after its rack and fader
    MasterInput,  ///< what reaches the master, before its rack and fader
    TrackRack,    ///< one clip track's clips through its rack, before fader, pan and sends
};

struct MixSnapshot {
    int32_t sampleRate = 0;
    /// The layout the master mixes in (the sequence's, or the format a render asks for).
    zvmediatypes::AudioChannelLayout layout;
    std::vector<MixTrack> tracks;
    size_t master = 0;
    /// Tracks that can run at once: each stage only reads what earlier stages made.
    std::vector<std::vector<size_t>> stages;
    /// Pan law in force when the snapshot was taken.
    int panMode = 0;
    double panPowerDB = -3.0;
    /// What went wrong with the routing (a loop), for the log and the operation's warnings.
    std::vector<zvcore::UTF16String> warnings;

    int Channels() const { return int(layout.size()); }
};

struct MixOptions {
    MixTarget target = MixTarget::MasterOutput;
    /// For TrackRack: the track rendered (by id).
    int32_t trackID = -1;
    /// Channel layout of the result; empty for the sequence's.
    zvmediatypes::AudioChannelLayout layout;
    /// Take what each clip plays through its pre-rendered file (false: the live clips and racks).
    bool usePreRendered = true;
};

/// Snapshot of the sequence (main thread). Null for a null sequence.
std::shared_ptr<const MixSnapshot> TakeMixSnapshot(const MultitrackSequence& sequence, const MixOptions& options);

/// The snapshot of one clip track alone: its clips through its rack (main thread).
std::shared_ptr<const MixSnapshot> TakeTrackSnapshot(const AudioClipTrack& track, int32_t sampleRate,
                                                     bool withRack);

/// The gains that play channels of layout `from` on a track of layout `to` (see MixClip::matrix):
/// channels by label, and what `to` lacks folded in by the standard downmix (surround into
/// stereo: L' = L + 0.7071 C + 0.7071 Ls, R' likewise; into mono: 0.7071 (L + R) + C + 0.5 (Ls +
/// Rs)), the LFE left out. Empty where the plain rule holds: equal layouts, a mono clip, no
/// surround channel on either side, or a channel without a name.
std::vector<float> ChannelMatrix(const zvmediatypes::AudioChannelLayout& from, const zvmediatypes::AudioChannelLayout& to);

/// Snapshot entry of one clip (main thread); false for a clip that does not sound (offline,
/// busy, muted, empty, without audio).
bool SnapshotClip(const AudioClip& clip, MixClip& out);

} // namespace detail
} // namespace hbe
