#include "mix/MixEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "hbe/PerfSettings.h"
#include "hvc/components/Stretch.h"
#include "hvc/components/StretchStream.h"
#include "mix/MixPan.h"
#include "mix/MixReader.h"
#include "render/ComputePool.h"
#include "render/EffectChain.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvcore/threads/ThreadPool.h"

namespace hbe::detail {

namespace {

struct Span {
    int64_t a, b;
};

// [a, b) less the sorted, disjoint spans `cover`, into `out`.
void Subtract(int64_t a, int64_t b, const std::vector<Span>& cover, std::vector<Span>& out)
{
    out.clear();
    for (const Span& s : cover) {
        if (s.b <= a)
            continue;
        if (s.a >= b)
            break;
        if (s.a > a)
            out.push_back({a, s.a});
        a = std::max(a, s.b);
        if (a >= b)
            return;
    }
    if (a < b)
        out.push_back({a, b});
}

// Adds [a, b) to the sorted, disjoint spans, merging; `scratch` is reused.
void Cover(std::vector<Span>& cover, int64_t a, int64_t b, std::vector<Span>& scratch)
{
    if (a >= b)
        return;
    scratch.clear();
    bool placed = false;
    for (const Span& s : cover) {
        if (s.b < a) {
            scratch.push_back(s);
        } else if (s.a > b) {
            if (!placed) {
                scratch.push_back({a, b});
                placed = true;
            }
            scratch.push_back(s);
        } else {
            a = std::min(a, s.a);
            b = std::max(b, s.b);
        }
    }
    if (!placed)
        scratch.push_back({a, b});
    cover.swap(scratch);
}

// Adds a clip's (or a file's) channels into a track's: as they are for the same count, a mono
// source into every channel, anything into mono as the mean, otherwise channel by channel.
void AddChannels(const float* const* src, int cs, float* const* dst, int cd, int64_t offset, int64_t n)
{
    if (cs == cd || (cs > 1 && cd > 1)) {
        for (int c = 0; c < std::min(cs, cd); ++c) {
            float* d = dst[c] + offset;
            const float* s = src[c];
            for (int64_t i = 0; i < n; ++i)
                d[i] += s[i];
        }
    } else if (cs == 1) {
        for (int c = 0; c < cd; ++c) {
            float* d = dst[c] + offset;
            const float* s = src[0];
            for (int64_t i = 0; i < n; ++i)
                d[i] += s[i];
        }
    } else { // into mono
        const float scale = 1.0f / float(cs);
        float* d = dst[0] + offset;
        for (int64_t i = 0; i < n; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < cs; ++c)
                sum += src[c][i];
            d[i] += sum * scale;
        }
    }
}

// Adds a clip's channels into a track's through its channel matrix (MixClip::matrix), or by the
// plain rule without one.
void AddChannels(const float* const* src, int cs, float* const* dst, int cd, int64_t offset, int64_t n,
                 const std::vector<float>& matrix)
{
    if (matrix.size() != size_t(cs) * size_t(cd)) {
        AddChannels(src, cs, dst, cd, offset, n);
        return;
    }
    for (int d = 0; d < cd; ++d)
        for (int c = 0; c < cs; ++c) {
            const float gain = matrix[size_t(d) * size_t(cs) + size_t(c)];
            if (gain == 0.0f)
                continue;
            float* out = dst[d] + offset;
            const float* in = src[c];
            for (int64_t i = 0; i < n; ++i)
                out[i] += gain * in[i];
        }
}

// What a clip plays at content positions, looping or silent past it, through its readers.
// With `add` the content is added to what out holds.
void ReadContent(const MixClip& clip, std::vector<ChannelReader>& readers, int c, int64_t at, int64_t count,
                 float* out, bool add = false)
{
    ChannelReader& reader = readers[size_t(c)];
    auto take = [&](int64_t from, int64_t n, float* to) {
        if (add)
            reader.Add(from, n, to);
        else
            reader.Read(from, n, to);
    };
    const int64_t length = clip.sourceLength;
    if (!clip.looped || length <= 0) {
        take(at, count, out);
        return;
    }
    at %= length;
    if (at < 0)
        at += length;
    while (count > 0) {
        const int64_t n = std::min(count, length - at);
        take(at, n, out);
        out += n;
        count -= n;
        at = 0;
    }
}

// The input a stretched clip pulls.
class ClipSource final : public hvc::components::StretchStream::Source {
public:
    ClipSource(const MixClip& clip, std::vector<ChannelReader>& readers, int64_t position)
        : clip_(clip), readers_(readers), position_(position)
    {
    }
    int64_t Position() const { return position_; }

    void Read(float* const* channels, int64_t count) override
    {
        for (int c = 0; c < clip_.ChannelCount(); ++c)
            ReadContent(clip_, readers_, c, position_, count, channels[c]);
        position_ += count;
    }

private:
    const MixClip& clip_;
    std::vector<ChannelReader>& readers_;
    int64_t position_;
};

// Samples a prepared effect lags its input.
int64_t DelayOf(const zvaudiofilterhost::AudioFilter& effect) { return std::max(0, effect.GetInitialDelay()); }

boost::intrusive_ptr<hvc::components::Stretch> StretchSettings(const MixClip& clip)
{
    using hvc::components::Stretch;
    boost::intrusive_ptr<Stretch> s(new Stretch);
    s->SetParameter(Stretch::kStretchPercent, float(clip.stretchRatio * 100.0));
    s->SetParameter(Stretch::kStretchType, float(std::min<uint32_t>(clip.stretchType, 2)));
    s->SetParameter(Stretch::kPitchSemitones, float(clip.pitchSemitones));
    s->SetParameter(Stretch::kQuality, clip.stretchQuality == 0 ? 1.0f : clip.stretchQuality == 1 ? 0.5f : 0.0f);
    s->SetParameter(Stretch::kPreserveFormants, clip.preserveFormants ? 1.0f : 0.0f);
    s->SetAdditionalElasticParams(clip.transients, clip.window);
    return s;
}

} // namespace

struct MixEngine::TrackState {
    struct SideChain {
        unsigned slot = 0;
        std::vector<float> data;
        std::vector<float*> planes;
    };
    struct ClipState {
        std::vector<ChannelReader> readers; // one per channel the clip plays
        std::unique_ptr<hvc::components::StretchStream> stretch;
        std::vector<MixEffect> effects; // this engine's own, of the clip's rack
        /// Samples the effects lag what they are given: what the clip plays is fed that far ahead.
        int64_t latency = 0;
        int64_t next = -1; // clip position the stretch's and the effects' next block is for
        int64_t source = 0;
    };
    /// What a route into the track is held back by, so that it meets the track's other inputs in
    /// time: the frames still to come out of it, per channel before the block's.
    struct InputDelay {
        int64_t frames = 0;
        std::vector<float> line;          // per channel frames + the largest block
        std::vector<const float*> planes; // the delayed block, per channel
    };

    const MixTrack* track = nullptr;
    int channels = 0;
    std::vector<float> data;
    std::vector<float*> planes;
    int scratchChannels = 0;
    std::vector<float> scratch;
    std::vector<float*> scratchPlanes;
    std::vector<float> gains, values;
    std::vector<MixEffect> effects; // this engine's own
    std::vector<MixEffect> eq;
    std::vector<SideChain> sideChains;
    std::vector<ClipState> clips;
    std::vector<ChannelReader> preRendered; // one per channel of the file
    /// Samples the track's rack and equaliser lag what they are given, as this engine runs them.
    int64_t latency = 0;
    /// How far ahead of the block's time the track takes what feeds it: its own latency and that
    /// of what it feeds, so that every route reaches the master in time with the dry audio.
    int64_t lead = 0;
    std::vector<InputDelay> delays; // one per input of the track
    std::vector<size_t> active;
    std::vector<Span> opaque, audible, spans;
    const MixEffect* failed = nullptr; // the effect that failed in the last block

    static void Planes(std::vector<float>& buffer, std::vector<float*>& planes, int channels, int64_t frames)
    {
        buffer.assign(size_t(channels) * size_t(frames), 0.0f);
        planes.resize(size_t(channels));
        for (int c = 0; c < channels; ++c)
            planes[size_t(c)] = buffer.data() + size_t(c) * size_t(frames);
    }

    bool zeroed = false; // the buffer holds the block's silence or more
    void Zero(int64_t count)
    {
        if (zeroed)
            return;
        for (float* p : planes)
            std::fill(p, p + count, 0.0f);
        zeroed = true;
    }

    SideChain* SideChainFor(unsigned slot)
    {
        for (SideChain& s : sideChains)
            if (s.slot == slot)
                return &s;
        return nullptr;
    }
};

MixEngine::MixEngine(std::shared_ptr<const MixSnapshot> snapshot, MixTarget target, int64_t maxFrames)
    : snapshot_(std::move(snapshot)), target_(target), maxFrames_(std::max<int64_t>(1, maxFrames)),
      panMode_(snapshot_->panMode), panPowerDB_(snapshot_->panPowerDB)
{
}

void MixEngine::SetPanLaw(int mode, double powerDB)
{
    panMode_ = mode;
    panPowerDB_ = powerDB;
}

MixEngine::~MixEngine() = default;

int MixEngine::GetChannelCount() const
{
    if (target_ == MixTarget::TrackRack)
        return snapshot_->tracks.empty() ? 0 : snapshot_->tracks.front().channels;
    return snapshot_->Channels();
}

bool MixEngine::Prepare(zvcore::UTF16String& error)
{
    const MixSnapshot& snap = *snapshot_;
    tracks_.clear();
    tracks_.resize(snap.tracks.size());
    std::vector<bool> rendered(snap.tracks.size(), false);
    for (const auto& stage : snap.stages)
        for (size_t i : stage)
            rendered[i] = true;
    for (size_t i = 0; i < snap.tracks.size(); ++i) {
        if (!rendered[i])
            continue;
        auto state = std::make_unique<TrackState>();
        const MixTrack& t = snap.tracks[i];
        state->track = &t;
        state->channels = std::max(1, t.kind == MixTrack::Kind::Master ? snap.Channels() : t.channels);
        TrackState::Planes(state->data, state->planes, state->channels, maxFrames_);
        int scratch = int(t.preRendered.size());
        for (const MixClip& c : t.clips)
            scratch = std::max(scratch, c.ChannelCount());
        state->scratchChannels = scratch;
        TrackState::Planes(state->scratch, state->scratchPlanes, scratch, maxFrames_);
        state->gains.assign(size_t(maxFrames_), 0.0f);
        state->values.assign(size_t(maxFrames_), 0.0f);
        for (const MixEffect& e : t.effects) {
            MixEffect own{e.slot, e.effect->Clone(), {}};
            if (!own.effect || !own.effect->PrepareRealTime(snap.sampleRate, state->channels)) {
                error = u"The effect " + EffectName(*e.effect) + u" on \"" + t.name +
                        u"\" cannot process this audio in real time.";
                tracks_.clear();
                return false;
            }
            if (!t.hasPreRendered)
                state->latency += DelayOf(*own.effect);
            state->effects.push_back(std::move(own));
        }
        for (const MixEffect& e : t.eq) {
            MixEffect own{e.slot, e.effect->Clone(), {}};
            if (!own.effect || !own.effect->PrepareRealTime(snap.sampleRate, state->channels)) {
                error = u"The equaliser of \"" + t.name + u"\" cannot process this audio in real time.";
                tracks_.clear();
                return false;
            }
            if (target_ != MixTarget::TrackRack)
                state->latency += DelayOf(*own.effect);
            state->eq.push_back(std::move(own));
        }
        for (const MixInput& in : t.inputs) {
            if (!in.send)
                continue;
            for (const MixSend& s : snap.tracks[in.source].sends)
                if (s.index == in.sendIndex && s.sideChainSlot >= 0 && !state->SideChainFor(unsigned(s.sideChainSlot))) {
                    TrackState::SideChain chain;
                    chain.slot = unsigned(s.sideChainSlot);
                    TrackState::Planes(chain.data, chain.planes, state->channels, maxFrames_);
                    state->sideChains.push_back(std::move(chain));
                }
        }
        state->clips.resize(t.clips.size());
        // The first channel's reader reads ahead: a file's region holds all of its channels.
        for (const ChannelSnapshot& channel : t.preRendered)
            state->preRendered.emplace_back(&channel, readAhead_ && state->preRendered.empty());
        for (size_t k = 0; k < t.clips.size(); ++k) {
            for (const ChannelSnapshot& channel : t.clips[k].channels)
                state->clips[k].readers.emplace_back(&channel, readAhead_ && state->clips[k].readers.empty());
            for (const MixEffect& e : t.clips[k].effects) {
                MixEffect own{e.slot, e.effect->Clone(), {}};
                if (!own.effect || !own.effect->PrepareRealTime(snap.sampleRate, t.clips[k].ChannelCount())) {
                    error = u"The effect " + EffectName(*e.effect) + u" on a clip of \"" + t.name +
                            u"\" cannot process this audio in real time.";
                    tracks_.clear();
                    return false;
                }
                state->clips[k].latency += DelayOf(*own.effect);
                state->clips[k].effects.push_back(std::move(own));
            }
            if (state->clips[k].latency > kMaxLatency) {
                error = u"The effects on a clip of \"" + t.name + u"\" delay the audio by more than " +
                        zvcore::UTF8to16(std::to_string(kMaxLatency)) + u" samples.";
                tracks_.clear();
                return false;
            }
            if (t.clips[k].IsStretched()) {
                const auto settings = StretchSettings(t.clips[k]);
                state->clips[k].stretch = std::make_unique<hvc::components::StretchStream>(
                    *settings, snap.sampleRate, t.clips[k].ChannelCount(), maxFrames_);
            }
        }
        const size_t spans = 4 * t.clips.size() + 8;
        state->active.reserve(t.clips.size());
        state->opaque.reserve(spans);
        state->audible.reserve(spans);
        state->spans.reserve(spans);
        tracks_[i] = std::move(state);
    }
    if (!Align(error)) {
        tracks_.clear();
        return false;
    }
    prepared_ = true;
    restart_ = true;
    return true;
}

bool MixEngine::Align(zvcore::UTF16String& error)
{
    const MixSnapshot& snap = *snapshot_;
    const size_t result = target_ == MixTarget::TrackRack ? 0 : snap.master;
    if (target_ == MixTarget::MasterInput && result < tracks_.size() && tracks_[result])
        tracks_[result]->latency = 0; // its rack is not run
    // From the result back to the clip tracks (every track comes after what feeds it): a track's
    // output is due as far ahead as the most any track it feeds takes its inputs ahead.
    std::vector<int64_t> due(tracks_.size(), 0);
    preRoll_ = 0;
    for (size_t i = tracks_.size(); i-- > 0;) {
        TrackState* state = tracks_[i].get();
        if (!state)
            continue;
        state->lead = (i == result ? 0 : due[i]) + state->latency;
        if (state->lead > kMaxLatency) {
            error = u"The effects on \"" + state->track->name + u"\" delay the audio by more than " +
                    zvcore::UTF8to16(std::to_string(kMaxLatency)) + u" samples.";
            return false;
        }
        preRoll_ = std::max(preRoll_, state->lead);
        for (const MixInput& in : state->track->inputs)
            if (in.source < tracks_.size() && tracks_[in.source])
                due[in.source] = std::max(due[in.source], state->lead);
    }
    // Each route is held back by what its source is ahead of the track it feeds.
    for (size_t i = 0; i < tracks_.size(); ++i) {
        TrackState* state = tracks_[i].get();
        if (!state)
            continue;
        state->delays.assign(state->track->inputs.size(), {});
        for (size_t k = 0; k < state->delays.size(); ++k) {
            const size_t source = state->track->inputs[k].source;
            if (source >= tracks_.size() || !tracks_[source])
                continue;
            const TrackState& from = *tracks_[source];
            TrackState::InputDelay& delay = state->delays[k];
            delay.frames = from.lead - from.latency - state->lead;
            if (delay.frames <= 0) {
                delay.frames = 0;
                continue;
            }
            delay.line.assign(size_t(from.channels) * size_t(delay.frames + maxFrames_), 0.0f);
            delay.planes.assign(size_t(from.channels), nullptr);
        }
    }
    const size_t chunk = size_t(std::min(preRoll_, maxFrames_));
    TrackState::Planes(preRollData_, preRollPlanes_, preRoll_ > 0 ? GetChannelCount() : 0, int64_t(chunk));
    return true;
}

void MixEngine::Restart() { restart_ = true; }

bool MixEngine::Render(int64_t position, int64_t count, float* const* out, const dsp::ParallelFor* parallel,
                       zvcore::UTF16String* error)
{
    const int channels = GetChannelCount();
    auto silence = [&] {
        for (int c = 0; c < channels; ++c)
            std::fill(out[c], out[c] + std::max<int64_t>(count, 0), 0.0f);
    };
    if (!prepared_ || count < 0 || count > maxFrames_) {
        if (error)
            *error = u"The mix cannot render that block.";
        silence();
        return false;
    }
    if (count == 0)
        return true;
    if (restart_ || position != next_) {
        for (auto& state : tracks_) {
            if (!state)
                continue;
            for (MixEffect& e : state->effects)
                e.effect->ResetRealTime();
            for (MixEffect& e : state->eq)
                e.effect->ResetRealTime();
            for (auto& clip : state->clips)
                clip.next = -1;
            for (TrackState::InputDelay& delay : state->delays)
                std::fill(delay.line.begin(), delay.line.end(), 0.0f);
        }
        // The chains hear what leads up to the block, as they would have in a mix from before it.
        const int64_t chunk = std::min(preRoll_, maxFrames_);
        for (int64_t at = position - preRoll_; at < position; at += chunk)
            if (!RenderBlock(at, std::min(chunk, position - at), preRollPlanes_.data(), parallel, error)) {
                silence();
                return false;
            }
    }
    return RenderBlock(position, count, out, parallel, error);
}

bool MixEngine::RenderBlock(int64_t position, int64_t count, float* const* out, const dsp::ParallelFor* parallel,
                            zvcore::UTF16String* error)
{
    const int channels = GetChannelCount();
    auto silence = [&] {
        for (int c = 0; c < channels; ++c)
            std::fill(out[c], out[c] + count, 0.0f);
    };
    const MixSnapshot& snap = *snapshot_;
    // The master mixes straight into `out` when its output is what is asked: no copy at the end.
    struct Direct {
        TrackState* master = nullptr;
        int64_t frames = 0;
        ~Direct()
        {
            if (master)
                for (size_t c = 0; c < master->planes.size(); ++c)
                    master->planes[c] = master->data.data() + c * size_t(frames);
        }
    } direct;
    if (target_ == MixTarget::MasterOutput && snap.master < tracks_.size() && tracks_[snap.master] &&
        tracks_[snap.master]->channels == channels) {
        direct.master = tracks_[snap.master].get();
        direct.frames = maxFrames_;
        for (int c = 0; c < channels; ++c)
            direct.master->planes[size_t(c)] = out[c];
    }
    for (const std::vector<size_t>& stage : snap.stages) {
        if (parallel && *parallel && stage.size() > 1)
            (*parallel)(stage.size(), [&](size_t k) { RenderTrack(stage[k], position, count); });
        else
            for (size_t i : stage)
                RenderTrack(i, position, count);
        for (size_t i : stage)
            if (tracks_[i]->failed) {
                if (error)
                    *error = u"The effect " + EffectName(*tracks_[i]->failed->effect) + u" on \"" +
                             tracks_[i]->track->name + u"\" failed while it processed the audio.";
                for (auto& state : tracks_)
                    if (state)
                        state->failed = nullptr;
                restart_ = true;
                silence();
                return false;
            }
    }

    const size_t from = target_ == MixTarget::TrackRack ? 0 : snap.master;
    TrackState& result = *tracks_[from];
    if (target_ == MixTarget::MasterOutput) {
        // The master's fader: its volume, and its balance for a stereo mix.
        const MixTrack& master = *result.track;
        if (master.volume.IsConstant() && master.volume.value * master.volume.scale == 1.0f &&
            master.pan.IsConstant() && master.pan.value == 0.0f) {
            for (int c = 0; c < channels; ++c)
                if (result.planes[size_t(c)] != out[c])
                    std::memcpy(out[c], result.planes[size_t(c)], size_t(count) * sizeof(float));
            next_ = position + count;
            restart_ = false;
            return true;
        }
        float* gains = result.gains.data();
        master.volume.Fill(position, gains, count);
        float* pans = result.values.data();
        master.pan.Fill(position, pans, count);
        const bool balance = channels == 2 && !(master.pan.IsConstant() && master.pan.value == 0.0f);
        for (int c = 0; c < channels; ++c) {
            const float* d = result.planes[size_t(c)]; // out[c] itself when the master mixed there
            for (int64_t i = 0; i < count; ++i) {
                float g = gains[i];
                if (balance) {
                    float l = 1.0f, r = 1.0f;
                    BalanceGains(panMode_, pans[i], l, r);
                    g *= c == 0 ? l : r;
                }
                out[c][i] = d[i] * g;
            }
        }
    } else {
        for (int c = 0; c < channels; ++c)
            std::memcpy(out[c], result.planes[size_t(c)], size_t(count) * sizeof(float));
    }
    next_ = position + count;
    restart_ = false;
    return true;
}

void MixEngine::RenderTrack(size_t index, int64_t position, int64_t count)
{
    TrackState& state = *tracks_[index];
    const MixTrack& t = *state.track;
    state.zeroed = false;
    if (t.kind != MixTrack::Kind::Clip || t.hasPreRendered)
        state.Zero(count);
    // What feeds the track is taken at the time its chain's output will be due.
    position += state.lead;
    if (t.kind == MixTrack::Kind::Clip) {
        if (t.hasPreRendered) {
            // The file holds what the clips and the rack made.
            const int fileChannels = int(t.preRendered.size());
            for (int c = 0; c < fileChannels; ++c)
                state.preRendered[size_t(c)].Read(position, count, state.scratchPlanes[size_t(c)]);
            if (fileChannels > 0)
                AddChannels(state.scratchPlanes.data(), fileChannels, state.planes.data(), state.channels, 0, count);
        } else {
            RenderClips(state, position, count);
        }
    } else {
        for (auto& chain : state.sideChains)
            for (float* p : chain.planes)
                std::fill(p, p + count, 0.0f);
        for (size_t k = 0; k < t.inputs.size(); ++k)
            AddInput(state, k, position, count);
        if (t.kind == MixTrack::Kind::Master && target_ == MixTarget::MasterInput)
            return;
    }
    ProcessTrack(state, count, !t.hasPreRendered);
}

void MixEngine::ProcessTrack(TrackState& state, int64_t count, bool live)
{
    const MixTrack& t = *state.track;
    auto run = [&](std::vector<MixEffect>& effects) {
        for (MixEffect& e : effects) {
            if (e.effect->HasSideChain()) {
                if (TrackState::SideChain* chain = state.SideChainFor(e.slot))
                    e.effect->SetSideChainInput(chain->planes.data(), state.channels, count);
                else
                    e.effect->SetSideChainInput(nullptr, 0, count);
            }
            if (!e.effect->ProcessRealTimeMapped(state.planes.data(), state.channels, count, e.mapScratch)) {
                state.failed = &e;
                return false;
            }
        }
        return true;
    };
    // The input stage and the rack (what a pre-render holds)...
    if (live) {
        if (t.phaseInvert)
            for (float* p : state.planes)
                for (int64_t i = 0; i < count; ++i)
                    p[i] = -p[i];
        if (!run(state.effects))
            return;
    }
    if (target_ == MixTarget::TrackRack)
        return;
    // ...then the equaliser and the output stage.
    if (!run(state.eq))
        return;
    if (t.sumToMono && state.channels > 1) {
        const float scale = 1.0f / float(state.channels);
        for (int64_t i = 0; i < count; ++i) {
            float sum = 0.0f;
            for (float* p : state.planes)
                sum += p[i];
            for (float* p : state.planes)
                p[i] = sum * scale;
        }
    }
}

void MixEngine::RenderClips(TrackState& state, int64_t position, int64_t count)
{
    const std::vector<MixClip>& clips = state.track->clips;
    const int64_t end = position + count;
    state.active.clear();
    for (size_t k = 0; k < clips.size() && clips[k].start < end; ++k)
        if (clips[k].end > position)
            state.active.push_back(k);
    // Top first: the higher z-order, the later of equals.
    std::sort(state.active.begin(), state.active.end(), [&](size_t x, size_t y) {
        const MixClip& a = clips[x];
        const MixClip& b = clips[y];
        return a.zOrder != b.zOrder ? a.zOrder > b.zOrder : a.order > b.order;
    });
    state.opaque.clear();
    for (size_t k : state.active) {
        const MixClip& clip = clips[k];
        const int64_t a = std::max(position, clip.start);
        const int64_t b = std::min(end, clip.end);
        const int64_t n = b - a;
        const int64_t local = a - clip.start;
        const int cc = clip.ChannelCount();
        float* const* scratch = state.scratchPlanes.data();

        TrackState::ClipState& cs = state.clips[k];
        auto touches = [&](const dsp::FadeCurve& f) {
            return f.end > f.begin && (f.fadeIn ? local < f.end : local + n > f.begin);
        };
        if (!clip.IsStretched() && cs.effects.empty() && cc == state.channels && clip.matrix.empty() &&
            !touches(clip.fadeIn) &&
            !touches(clip.fadeOut) &&
            clip.gain.IsConstant() && clip.gain.value * clip.gain.scale == 1.0f && clip.IsCentred()) {
            // Nothing to shape: the content goes straight into the track, copied where it is the
            // first and whole audio of the block.
            Subtract(a, b, state.opaque, state.audible);
            for (const Span& s : state.audible) {
                const bool whole = !state.zeroed && s.a == position && s.b == end;
                if (!whole)
                    state.Zero(count);
                for (int c = 0; c < cc; ++c)
                    ReadContent(clip, cs.readers, c, clip.inPoint + (s.a - clip.start), s.b - s.a,
                                state.planes[size_t(c)] + (s.a - position), !whole);
                state.zeroed = true;
            }
            Cover(state.opaque, a, b, state.spans);
            continue;
        }
        // A clip's effects and stretch carry on from its last block only when this one follows it.
        const bool follows = cs.next == local;
        if (!follows)
            for (MixEffect& e : cs.effects)
                e.effect->ResetRealTime();
        const bool stretching = clip.IsStretched() && cs.stretch && cs.stretch->IsValid();
        if (stretching && !follows) {
            cs.stretch->Reset();
            cs.source =
                int64_t(std::floor(double(clip.inPoint + local) / clip.stretchRatio)) - cs.stretch->GetLeadIn();
        }
        // What the clip plays over [from, from + m) of its own time, into the scratch: silence
        // from its end on, where effects that lag are fed their tail.
        const int64_t duration = clip.end - clip.start;
        auto play = [&](int64_t from, int64_t m) {
            if (stretching) {
                ClipSource source(clip, cs.readers, cs.source);
                cs.stretch->Render(scratch, m, source);
                cs.source = source.Position();
            } else if (clip.IsStretched()) {
                for (int c = 0; c < cc; ++c)
                    std::fill(scratch[c], scratch[c] + m, 0.0f);
            } else {
                for (int c = 0; c < cc; ++c)
                    ReadContent(clip, cs.readers, c, clip.inPoint + from, m, scratch[c]);
            }
            if (from + m > duration)
                for (int c = 0; c < cc; ++c)
                    std::fill(scratch[c] + std::max<int64_t>(0, duration - from), scratch[c] + m, 0.0f);
        };
        auto process = [&](int64_t m) {
            for (MixEffect& e : cs.effects)
                if (!e.effect->ProcessRealTimeMapped(scratch, cc, m, e.mapScratch)) {
                    state.failed = &e;
                    return false;
                }
            return true;
        };
        // The effects hear the clip their latency ahead, so what they give is in time with it.
        // From a start, what leads up to the block's first output goes through them and is dropped.
        if (!follows)
            for (int64_t done = 0; done < cs.latency;) {
                const int64_t m = std::min(cs.latency - done, maxFrames_);
                play(local + done, m);
                if (!process(m))
                    return;
                done += m;
            }
        play(local + cs.latency, n);
        if (!process(n))
            return;
        if (stretching || !clip.IsStretched())
            cs.next = local + n;

        // Fades, on the clip's own time.
        auto fade = [&](const dsp::FadeCurve& f) {
            if (f.end <= f.begin)
                return;
            const int64_t from = std::clamp(f.begin, local, local + n);
            const int64_t to = std::clamp(f.end, local, local + n);
            for (int c = 0; c < cc; ++c) {
                float* x = scratch[c];
                if (f.fadeIn)
                    std::fill(x, x + (from - local), 0.0f);
                else
                    std::fill(x + (to - local), x + n, 0.0f);
                if (to > from)
                    dsp::ApplyFade(f, from, x + (from - local), x + (from - local), size_t(to - from));
            }
        };
        fade(clip.fadeIn);
        fade(clip.fadeOut);
        if (!(clip.gain.IsConstant() && clip.gain.value * clip.gain.scale == 1.0f)) {
            float* g = state.gains.data();
            clip.gain.Fill(clip.inPoint + local, g, n);
            for (int c = 0; c < cc; ++c)
                for (int64_t i = 0; i < n; ++i)
                    scratch[c][i] *= g[i];
        }

        // The clip's pan: a stereo clip balanced on its own channels, a mono one panned into the
        // track's front two as it is added (its gains in `left` and `right`, one per sample).
        const bool panned = state.channels >= 2 && cc <= 2 && !clip.IsCentred();
        float* left = state.gains.data();
        float* right = state.values.data();
        if (panned) {
            const ClipPanLaw law(panMode_, panPowerDB_, cc);
            if (clip.pan.IsConstant()) {
                float l = 1.0f, r = 1.0f;
                law.Gains(clip.pan.value * clip.pan.scale, l, r);
                std::fill(left, left + n, l);
                std::fill(right, right + n, r);
            } else {
                clip.pan.Fill(clip.inPoint + local, right, n);
                for (int64_t i = 0; i < n; ++i)
                    law.Gains(right[i], left[i], right[i]);
            }
            if (cc == 2)
                for (int64_t i = 0; i < n; ++i) {
                    scratch[0][i] *= left[i];
                    scratch[1][i] *= right[i];
                }
        }

        // What the clips above leave to be heard.
        Subtract(a, b, state.opaque, state.audible);
        if (!state.audible.empty())
            state.Zero(count);
        for (const Span& s : state.audible) {
            const int64_t skip = s.a - a;
            if (panned && cc == 1) {
                const float* x = scratch[0] + skip;
                for (int d = 0; d < state.channels; ++d) {
                    float* out = state.planes[size_t(d)] + (s.a - position);
                    const float* g = d == 0 ? left + skip : d == 1 ? right + skip : nullptr;
                    for (int64_t i = 0; i < s.b - s.a; ++i)
                        out[i] += g ? x[i] * g[i] : x[i];
                }
                continue;
            }
            for (int c = 0; c < cc; ++c)
                state.scratchPlanes[size_t(c)] += skip;
            AddChannels(state.scratchPlanes.data(), cc, state.planes.data(), state.channels, s.a - position, s.b - s.a,
                        clip.matrix);
            for (int c = 0; c < cc; ++c)
                state.scratchPlanes[size_t(c)] -= skip;
        }
        // This clip hides what lies below it, except where it fades.
        int64_t hideFrom = a;
        auto hideUntil = [&](int64_t until) {
            Cover(state.opaque, hideFrom, std::min(until, b), state.spans);
        };
        const dsp::FadeCurve* fades[2] = {&clip.fadeIn, &clip.fadeOut};
        if (fades[0]->begin > fades[1]->begin)
            std::swap(fades[0], fades[1]);
        for (const dsp::FadeCurve* f : fades) {
            if (f->end <= f->begin)
                continue;
            hideUntil(clip.start + f->begin);
            hideFrom = std::max(hideFrom, clip.start + f->end);
        }
        hideUntil(b);
    }
    state.Zero(count);
}

void MixEngine::AddInput(TrackState& state, size_t index, int64_t position, int64_t count)
{
    const MixInput& input = state.track->inputs[index];
    if (input.source >= tracks_.size() || !tracks_[input.source])
        return; // not rendered: silent or not heard
    const TrackState& from = *tracks_[input.source];
    const MixTrack& source = *from.track;
    const MixSend* send = nullptr;
    if (input.send) {
        for (const MixSend& s : source.sends)
            if (s.index == input.sendIndex)
                send = &s;
        if (!send)
            return;
    }
    float* const* dst = state.planes.data();
    if (send && send->sideChainSlot >= 0) {
        TrackState::SideChain* chain = state.SideChainFor(unsigned(send->sideChainSlot));
        if (!chain)
            return;
        dst = chain->planes.data();
    }

    // Level over the block: the fader's volume for the output, the send's level (after the
    // fader's volume unless it taps before it) for a send.
    const MixParam& level = send ? send->level : source.volume;
    const MixParam* fader = send && !send->preFader ? &source.volume : nullptr;
    const MixParam& panParam = send ? send->pan : source.pan;
    float* gains = state.gains.data();
    float* pans = state.values.data();
    const bool constantGain = level.IsConstant() && (!fader || fader->IsConstant());
    float gain = 1.0f;
    if (constantGain) {
        gain = level.value * level.scale * (fader ? fader->value * fader->scale : 1.0f);
    } else {
        level.Fill(position, gains, count);
        if (fader) {
            fader->Fill(position, pans, count);
            for (int64_t i = 0; i < count; ++i)
                gains[i] *= pans[i];
        }
    }
    const bool constantPan = panParam.IsConstant();
    if (!constantPan)
        panParam.Fill(position, pans, count);

    const int cs = from.channels;
    const int cd = state.channels;
    const float* const* src = from.planes.data();
    // A source ahead of this track comes through its delay line: the frames held from the blocks
    // before, then the start of this one's; the rest is held for the next.
    TrackState::InputDelay& delay = state.delays[index];
    const size_t span = size_t(delay.frames + maxFrames_);
    if (delay.frames > 0) {
        for (int c = 0; c < cs; ++c) {
            float* line = delay.line.data() + size_t(c) * span;
            std::memcpy(line + delay.frames, src[c], size_t(count) * sizeof(float));
            delay.planes[size_t(c)] = line;
        }
        src = delay.planes.data();
    }
    auto g = [&](int64_t i) { return constantGain ? gain : gains[i]; };

    if (cs <= 2 && cd >= 2) {
        // Panned into the two front channels: a mono source by the pan law, a stereo one balanced.
        float l = 1.0f, r = 1.0f;
        auto lr = [&](float pan) {
            if (cs == 1)
                MonoPanGains(panMode_, panPowerDB_, pan, l, r);
            else
                BalanceGains(panMode_, pan, l, r);
        };
        if (constantPan)
            lr(panParam.value * panParam.scale);
        const float* x0 = src[0];
        const float* x1 = src[cs - 1];
        float* left = dst[0];
        float* right = dst[1];
        for (int64_t i = 0; i < count; ++i) {
            if (!constantPan)
                lr(pans[i]);
            const float gi = g(i);
            left[i] += x0[i] * (l * gi);
            right[i] += x1[i] * (r * gi);
        }
    } else if (cd == 1) {
        const float scale = 1.0f / float(cs);
        float* d = dst[0];
        for (int64_t i = 0; i < count; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < cs; ++c)
                sum += src[c][i];
            d[i] += sum * scale * g(i);
        }
    } else {
        for (int c = 0; c < std::min(cs, cd); ++c) {
            const float* x = src[c];
            float* d = dst[c];
            for (int64_t i = 0; i < count; ++i)
                d[i] += x[i] * g(i);
        }
    }
    if (delay.frames > 0)
        for (int c = 0; c < cs; ++c) {
            float* line = delay.line.data() + size_t(c) * span;
            std::memmove(line, line + count, size_t(delay.frames) * sizeof(float));
        }
}

const dsp::ParallelFor& MixParallelFor()
{
    static const dsp::ParallelFor serial;
    const unsigned workers = perf::GetMixerThreadCount();
    if (workers == 0)
        return ComputeParallelFor();
    if (workers == 1)
        return serial;
    struct Pool {
        std::unique_ptr<zvcore::threads::ThreadPool> pool;
        dsp::ParallelFor parallelFor;
    };
    static std::mutex mutex;
    static std::map<unsigned, Pool> pools;
    std::lock_guard lock(mutex);
    Pool& p = pools[workers];
    if (!p.pool) {
        // The caller takes part: one thread fewer in the pool.
        p.pool = std::make_unique<zvcore::threads::ThreadPool>(workers - 1, "hbe-mix");
        p.parallelFor = dsp::MakeParallelFor(*p.pool);
    }
    return p.parallelFor;
}

} // namespace hbe::detail
