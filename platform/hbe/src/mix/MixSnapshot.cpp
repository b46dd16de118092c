/*
 * Copies what a mix needs out of the live session objects into plain data, then works out how the
 * tracks depend on each other. Clips and tracks are captured first, in group order, with routes
 * still given as track ids. Routing then turns the ids into indices, sorts the tracks so that each
 * comes after its feeders, and breaks loops. Staging comes last, since it relies on that order to
 * find the tracks that matter and group those that can run at once. A snapshot of a single track
 * skips routing and staging and fills in their results by hand.
 */
#include "mix/MixSnapshot.h"

#include <algorithm>
#include <map>
#include <set>

#include "FileExtent.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/Clip.h"
#include "hbe/ElasticStretchEffectParameters.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PanLaw.h"
#include "hvc/KeyframeContainer.h"
#include "mix/MixLevels.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace hbe::detail {

// Curve values are first turned back into plain ones and only then scaled. The normalizer applies
// to curves alone; a constant is already plain, so value 0.5 with scale 2 fills 1.0.
void MixParam::Fill(int64_t start, float* out, int64_t count) const
{
    if (count <= 0)
        return;
    if (!curve) {
        std::fill(out, out + count, value * scale);
        return;
    }
    curve->GetValues(start, out, size_t(count));
    if (normalizer)
        for (int64_t i = 0; i < count; ++i)
            out[i] = normalizer->Denormalize(out[i]);
    if (scale != 1.0f)
        for (int64_t i = 0; i < count; ++i)
            out[i] *= scale;
}

namespace {

// Clones the effects, so that a render does not run the session's own instances. A missing or
// bypassed rack gives an empty list.
std::vector<MixEffect> RackEffects(const AudioHvCompRack* rack)
{
    std::vector<MixEffect> effects;
    if (!rack || rack->GetBypass())
        return effects;
    // Slots that are empty, off or bypassed leave gaps, so the slot number is kept with the
    // effect: slots 0 and 2 in use become entries 0 and 1 that still say 0 and 2.
    for (unsigned slot = 0; slot < AudioHvCompRack::kSlotCount; ++slot)
        if (const auto effect = rack->GetSlotEffect(slot); effect && rack->IsSlotPowered(slot) &&
                                                           !rack->GetSlotInfo(slot).component->GetBypass())
            effects.push_back({slot, effect->Clone(), {}});
    return effects;
}

// The clip's channels (after its partial source channels) onto a track of that layout.
std::vector<float> ClipChannelMatrix(const AudioClip& clip, const zvmediatypes::AudioChannelLayout& track, int channels)
{
    const auto* sourceClip = dynamic_cast<const AudioSourceSequenceClip*>(&clip);
    const boost::intrusive_ptr<AudioSourceSequence> played = sourceClip ? sourceClip->GetPlaybackAudioSourceSequence() : nullptr;
    // A matrix has a row per track channel, so a layout whose size differs from the channel count
    // cannot be used; the empty result means the plain channel rule.
    if (!played || int(track.size()) != channels)
        return {};
    const zvmediatypes::AudioChannelLayout all = played->GetAudioFormat().GetChannelLayout();
    zvmediatypes::AudioChannelLayout from;
    // Has to pick the same channels in the same order as SnapshotClip, as the matrix columns stand
    // for the clip's captured channels. With {1, 7} out of six channels only channel 1 stays, and
    // a single channel needs no matrix.
    const std::vector<int64_t>& partial = clip.GetPartialSourceChannels();
    if (partial.empty())
        from = all;
    for (int64_t c : partial)
        if (c >= 0 && c < int64_t(all.size()))
            from.push_back(all[size_t(c)]);
    return ChannelMatrix(from, track);
}

// Captures one track without its routes resolved: outputID and the sends' destination IDs are kept
// for Route, which needs the whole track list.
MixTrack SnapshotTrack(const AudioTrack& track, MixTrack::Kind kind, int channels, bool usePreRendered)
{
    MixTrack t;
    t.kind = kind;
    t.id = track.GetID();
    t.name = track.GetName();
    t.channels = channels;
    t.silent = track.IsMuting();
    t.phaseInvert = track.IsPhaseInverted();
    t.sumToMono = track.IsSumToMono();
    t.effects = RackEffects(track.GetAudioHvCompRack().get());
    // A flat equaliser not yet made changes nothing.
    if (const AudioHvComp* eq = track.PeekEQComp(); eq && !eq->GetBypass())
        t.eq.push_back({0, eq->GetAudioFilter()->Clone(), {}});
    t.volume = TrackVolume(track);
    t.pan = TrackPan(track);
    t.outputID = track.GetOutputTrackID();
    for (int i = 0; i < AudioTrack::kMaxSends; ++i) {
        const boost::intrusive_ptr<AudioSendComp> send = track.GetAudioSendComp(i);
        // A send that is bypassed or has no destination is left out here, so it never becomes a
        // route.
        if (!send || send->GetBypass() || send->GetDestinationTrackID() <= 0)
            continue;
        MixSend s;
        // The send's number on the track, not its place in t.sends: when send 0 is skipped, send 1
        // is the first entry and still has index 1. Route hands this number on to the receiving
        // track.
        s.index = i;
        s.destinationID = send->GetDestinationTrackID();
        s.preFader = send->IsPreFader();
        s.sideChainSlot = send->GetSideChainSlot();
        s.level = SendLevel(track, *send);
        s.pan = SendPan(track, *send);
        t.sends.push_back(std::move(s));
    }
    if (const auto* clipTrack = dynamic_cast<const AudioClipTrack*>(&track)) {
        // A pre-rendered track takes no clips at all: the file stands in for both them and the
        // rack, while the equaliser, fader and sends above are kept.
        if (usePreRendered && clipTrack->GetPreRenderedFile()) {
            t.hasPreRendered = true;
            t.effects.clear(); // the file holds what the rack made
            if (const auto extent = FileExtent::Create(clipTrack->GetPreRenderedFile()))
                for (int c = 0; c < extent->GetChannelCount(); ++c) {
                    BlockRun run;
                    run.AppendExtent(extent, c, 0, extent->GetLength());
                    t.preRendered.emplace_back(std::move(run));
                }
        } else {
            // Counts the skipped clips too, so order is the clip's place on the track: with the
            // second of three clips muted, the others get 0 and 2.
            size_t order = 0;
            for (auto it = clipTrack->ClipBegin(); it != clipTrack->ClipEnd(); ++it, ++order) {
                const auto* clip = dynamic_cast<const AudioClip*>(it->get());
                MixClip c;
                if (clip && SnapshotClip(*clip, c)) {
                    c.order = order;
                    c.matrix = ClipChannelMatrix(*clip, track.GetAudioFormat().GetChannelLayout(), channels);
                    t.clips.push_back(std::move(c));
                }
            }
        }
    }
    return t;
}

// Puts the tracks in mixing order and fills in the routes: clip tracks first, each bus after
// whatever feeds it, the master last. A route that would close a loop is dropped (silence) and
// said.
void Route(MixSnapshot& snap)
{
    const size_t n = snap.tracks.size();
    std::map<int32_t, size_t> byID;
    // emplace keeps the first entry, so should two tracks share an id, routes go to the earlier
    // one.
    for (size_t i = 0; i < n; ++i)
        byID.emplace(snap.tracks[i].id, i);
    // Turns a destination id into an index in the unsorted list. Gives -1 for an unknown id, for
    // the track itself and for a clip track, which takes no input; the route is then left out
    // without a warning.
    auto receiver = [&](int32_t id, size_t self) -> int {
        auto it = byID.find(id);
        if (it == byID.end() || it->second == self || snap.tracks[it->second].kind == MixTrack::Kind::Clip)
            return -1;
        return int(it->second);
    };

    // Edges source -> destination, by index in the group order.
    struct Edge {
        size_t from, to;
        bool send;
        int sendIndex;
    };
    std::vector<Edge> edges;
    for (size_t i = 0; i < n; ++i) {
        MixTrack& t = snap.tracks[i];
        if (t.kind == MixTrack::Kind::Master)
            continue; // the master feeds the hardware only
        if (const int to = receiver(t.outputID, i); to >= 0)
            edges.push_back({i, size_t(to), false, -1});
        for (const MixSend& s : t.sends)
            if (const int to = receiver(s.destinationID, i); to >= 0)
                edges.push_back({i, size_t(to), true, s.index});
    }

    // Kahn's order over the buses; where it sticks the remaining routes loop.
    std::vector<size_t> order;
    std::vector<bool> placed(n, false);
    std::vector<bool> dropped(edges.size(), false);
    for (size_t i = 0; i < n; ++i)
        if (snap.tracks[i].kind == MixTrack::Kind::Clip) {
            order.push_back(i);
            placed[i] = true;
        }
    // A bus can be placed once its remaining feeds all come from placed tracks. The master has no
    // outgoing edges, so only other buses can hold one back.
    auto ready = [&](size_t t) {
        for (size_t e = 0; e < edges.size(); ++e)
            if (!dropped[e] && edges[e].to == t && !placed[edges[e].from])
                return false;
        return true;
    };
    // Passes repeat while they place something. A pass that places nothing either finds every bus
    // placed and ends, or drops one route, so the loop comes to an end.
    for (;;) {
        bool progress = false;
        for (size_t i = 0; i < n; ++i)
            if (!placed[i] && snap.tracks[i].kind == MixTrack::Kind::Bus && ready(i)) {
                order.push_back(i);
                placed[i] = true;
                progress = true;
            }
        if (progress)
            continue;
        // Stuck: the routes among the waiting buses loop. Walking back from a waiting bus along
        // waiting feeds comes round to a bus on a loop; the route into it along the walk goes.
        size_t at = n;
        for (size_t i = 0; i < n && at == n; ++i)
            if (!placed[i] && snap.tracks[i].kind == MixTrack::Kind::Bus)
                at = i;
        if (at == n)
            break;
        // seen marks the tracks already walked through, and via keeps the edge by which the walk
        // left each of them, against the signal's direction.
        std::vector<int> seen(n, -1);
        std::vector<size_t> via(n, edges.size());
        for (int step = 0; seen[at] < 0; ++step) {
            seen[at] = step;
            size_t e = 0;
            // An edge is always found: no waiting bus is ready at this point, so each still has an
            // undropped feed from another waiting bus.
            while (e < edges.size() && (dropped[e] || edges[e].to != at || placed[edges[e].from]))
                ++e;
            via[at] = e;
            at = edges[e].from;
        }
        // The walk stops at the first bus met twice, which is on the loop, while its starting bus
        // may merely be fed by one. If C is fed by A, and A and B feed each other, a walk from C
        // goes to A, B and A again; B into A is dropped and A into C stays.
        const size_t e = via[at];
        dropped[e] = true;
        snap.warnings.push_back(u"The routing of \"" + snap.tracks[edges[e].from].name + u"\" into \"" +
                                snap.tracks[edges[e].to].name + u"\" loops back; that route is silent.");
    }
    for (size_t i = 0; i < n; ++i)
        if (snap.tracks[i].kind == MixTrack::Kind::Master)
            order.push_back(i);

    // Maps old indices to sorted ones; the edges were built on the old indices and are translated
    // through it below.
    std::vector<size_t> position(n);
    for (size_t p = 0; p < order.size(); ++p)
        position[order[p]] = p;
    std::vector<MixTrack> sorted;
    sorted.reserve(n);
    for (size_t i : order)
        sorted.push_back(std::move(snap.tracks[i]));
    snap.tracks = std::move(sorted);

    // A dropped output leaves the track's output at -1. A dropped send stays in its track's list
    // of sends, but no track has it as an input.
    for (size_t e = 0; e < edges.size(); ++e) {
        if (dropped[e])
            continue;
        const Edge& edge = edges[e];
        MixTrack& from = snap.tracks[position[edge.from]];
        if (!edge.send)
            from.output = int(position[edge.to]);
        snap.tracks[position[edge.to]].inputs.push_back({position[edge.from], edge.send, edge.sendIndex});
    }
    // Edges were gathered in group order; inputs go by mixing order instead. From one source the
    // output comes before its sends, as false sorts before true, and the sends follow by index.
    for (MixTrack& t : snap.tracks)
        std::sort(t.inputs.begin(), t.inputs.end(), [](const MixInput& a, const MixInput& b) {
            return std::tie(a.source, a.send, a.sendIndex) < std::tie(b.source, b.send, b.sendIndex);
        });
    // Counts on the caller having added exactly one master, which the ordering above puts last.
    snap.master = snap.tracks.size() - 1;
}

// Which tracks the mix needs (those whose audio reaches the master and are not silent), and in
// which stage each can run.
void Stage(MixSnapshot& snap)
{
    const size_t n = snap.tracks.size();
    std::vector<bool> needed(n, false);
    needed[snap.master] = true;
    // Feeders have lower indices than the tracks they feed, so going backwards settles whether a
    // track is needed before its own inputs are looked at. A silent track is not marked, and what
    // feeds nothing else drops out with it.
    for (size_t i = n; i-- > 0;) {
        if (!needed[i])
            continue;
        for (const MixInput& in : snap.tracks[i].inputs)
            if (!snap.tracks[in.source].silent)
                needed[in.source] = true;
    }
    std::vector<int> stage(n, -1);
    int last = 0;
    // Going forwards, the stages of the inputs are already known. A track runs one stage after its
    // latest input: a clip track in 0, a bus it feeds in 1, a bus fed by that one in 2. Silent
    // sources have stage -1 and hold nothing back. The master, at n - 1, is left for the end.
    for (size_t i = 0; i + 1 < n; ++i) {
        if (!needed[i] || snap.tracks[i].silent)
            continue;
        int s = 0;
        for (const MixInput& in : snap.tracks[i].inputs)
            if (stage[in.source] >= 0)
                s = std::max(s, stage[in.source] + 1);
        stage[i] = s;
        last = std::max(last, s);
    }
    // When nothing reaches the master, stage 0 is there but empty, and the master's own stage
    // follows it.
    snap.stages.assign(size_t(last) + 1, {});
    for (size_t i = 0; i + 1 < n; ++i)
        if (stage[i] >= 0)
            snap.stages[size_t(stage[i])].push_back(i);
    snap.stages.push_back({snap.master});
}

} // namespace

// Builds the gains source channel by source channel, filling one column at a time; the result is
// row-major by destination, so matrix[d * from.size() + s] is the gain from s into d.
std::vector<float> ChannelMatrix(const zvmediatypes::AudioChannelLayout& from, const zvmediatypes::AudioChannelLayout& to)
{
    using namespace zvmediatypes;
    if (from.size() < 2 || to.empty() || from == to)
        return {};
    // Relies on the labels from Left to Mono being contiguous in the enum.
    auto named = [](AudioChannelDescription c) { return c >= kAudioChannel_Left && c <= kAudioChannel_Mono; };
    // Counts the centre and the LFE as surround too: whatever goes beyond plain left, right and
    // mono calls for a matrix.
    auto surround = [](AudioChannelDescription c) {
        return c != kAudioChannel_Left && c != kAudioChannel_Right && c != kAudioChannel_Mono;
    };
    if (!std::all_of(from.begin(), from.end(), named) || !std::all_of(to.begin(), to.end(), named) ||
        (std::none_of(from.begin(), from.end(), surround) && std::none_of(to.begin(), to.end(), surround)))
        return {};
    constexpr float kHalfPower = 0.70710678f;
    const size_t cs = from.size(), cd = to.size();
    std::vector<float> matrix(cd * cs, 0.0f);
    auto at = [&](AudioChannelDescription label) -> int {
        const auto found = std::find(to.begin(), to.end(), label);
        return found == to.end() ? -1 : int(found - to.begin());
    };
    // Goes by the channel count, not the label: with a single destination channel, add ignores its
    // target and writes to row 0.
    const bool mono = cd == 1;
    for (size_t s = 0; s < cs; ++s) {
        const AudioChannelDescription label = from[s];
        // Returns whether the destination has the target, which lets the cases below try one place
        // after another. Gains add up, so several sources can fold into the same channel.
        auto add = [&](AudioChannelDescription target, float gain) {
            const int d = mono ? 0 : at(target);
            if (d < 0)
                return false;
            matrix[size_t(d) * cs + s] += gain;
            return true;
        };
        // A channel the destination also has passes at unity and is not folded anywhere else. Mono
        // skips this, as each source channel needs its own downmix gain there.
        if (!mono && at(label) >= 0) {
            add(label, 1.0f);
            continue;
        }
        switch (label) {
        case kAudioChannel_LFE:
            break; // left out of every downmix
        // The single | is deliberate: both sides must get the centre, and || would stop after the
        // left. For L, R, C, LFE, Ls, Rs into stereo the left row becomes 1, 0, 0.7071, 0, 0.7071,
        // 0.
        case kAudioChannel_Center:
            if (mono)
                add(kAudioChannel_Mono, 1.0f);
            else if (!(add(kAudioChannel_Left, kHalfPower) | add(kAudioChannel_Right, kHalfPower)))
                add(kAudioChannel_Mono, 1.0f);
            break;
        // Reached for a mono result or when the destination lacks that side; in the second case
        // the channel goes to a channel labelled mono, if there is one.
        case kAudioChannel_Left:
        case kAudioChannel_Right:
            add(kAudioChannel_Mono, mono ? kHalfPower : 1.0f);
            break;
        case kAudioChannel_LeftCenter:
        case kAudioChannel_RightCenter:
            if (mono)
                add(kAudioChannel_Mono, kHalfPower);
            else
                add(label == kAudioChannel_LeftCenter ? kAudioChannel_Left : kAudioChannel_Right, 1.0f);
            break;
        // Here || is meant to stop at the first place found: the surround of the same side, then
        // its side channel, then the front at 0.7071. Into a layout with surrounds but no side
        // channels, left surround and left side both go to left surround at 1.0.
        case kAudioChannel_LeftSurround:
        case kAudioChannel_RightSurround:
        case kAudioChannel_LeftSide:
        case kAudioChannel_RightSide: {
            const bool left = label == kAudioChannel_LeftSurround || label == kAudioChannel_LeftSide;
            if (mono)
                add(kAudioChannel_Mono, 0.5f);
            else if (!add(left ? kAudioChannel_LeftSurround : kAudioChannel_RightSurround, 1.0f) &&
                     !add(left ? kAudioChannel_LeftSide : kAudioChannel_RightSide, 1.0f))
                add(left ? kAudioChannel_Left : kAudioChannel_Right, kHalfPower);
            break;
        }
        // Shared between both surrounds at 0.7071, or between left and right at 0.5 when the
        // destination has neither surround.
        case kAudioChannel_CenterSurround:
            if (mono)
                add(kAudioChannel_Mono, kHalfPower);
            else if (!(add(kAudioChannel_LeftSurround, kHalfPower) | add(kAudioChannel_RightSurround, kHalfPower)))
                add(kAudioChannel_Left, 0.5f), add(kAudioChannel_Right, 0.5f);
            break;
        default: // a mono channel among others: both sides
            if (!(add(kAudioChannel_Left, kHalfPower) | add(kAudioChannel_Right, kHalfPower)))
                add(kAudioChannel_Center, 1.0f);
            break;
        }
    }
    return matrix;
}

bool SnapshotClip(const AudioClip& clip, MixClip& out)
{
    const auto* sourceClip = dynamic_cast<const AudioSourceSequenceClip*>(&clip);
    if (!sourceClip || clip.IsOffline() || clip.IsBusy() || clip.IsMuted() || clip.GetDuration() <= 0)
        return false;
    // What the clip plays now, which may be an installed stretch render rather than its own
    // source; the stretch test further down depends on the difference.
    const boost::intrusive_ptr<AudioSourceSequence> played = sourceClip->GetPlaybackAudioSourceSequence();
    if (!played || played->GetChannelCount() <= 0)
        return false;
    std::vector<ChannelSnapshot> all = SnapshotChannels(*played);
    const std::vector<int64_t>& partial = clip.GetPartialSourceChannels();
    if (partial.empty()) {
        out.channels = std::move(all);
    } else {
        // Copied rather than moved, because the list may name a channel twice.
        for (int64_t c : partial)
            if (c >= 0 && c < int64_t(all.size()))
                out.channels.push_back(all[size_t(c)]);
    }
    // Happens when every partial channel lies outside the source; such a clip has nothing to play.
    if (out.channels.empty())
        return false;
    out.start = clip.GetStartTime();
    out.end = clip.GetEndTime();
    out.inPoint = clip.GetContentInPoint();
    out.sourceLength = played->GetDuration();
    out.looped = clip.IsLooped();
    out.zOrder = clip.GetZOrder();
    // An installed stretch render is padded with silence from the stretched time line's start, so
    // the clip's in-point reads it as it is.

    out.fadeIn = GetFadeCurve(clip.GetFadeInParams());
    // GetFadeCurve is given only the fade's parameters, so the direction is set here for each end
    // of the clip.
    out.fadeIn.fadeIn = true;
    out.fadeOut = GetFadeCurve(clip.GetFadeOutParams());
    out.fadeOut.fadeIn = false;
    out.gain = ClipGain(clip);
    out.pan = ClipPan(clip);
    out.effects = RackEffects(clip.GetAudioHvCompRack().get());

    // A rendered clip plays its source stretched in real time until its render is in.
    if ((clip.IsRealtimeStretchEnabled() || clip.IsRenderedStretchEnabled()) &&
        played == sourceClip->GetTrueAudioSourceSequence()) {
        // Only filled in while the clip plays its true source. With a render in, the stretch is
        // already in the audio, and the defaults of ratio 1 and pitch 0 keep it from being applied
        // twice.
        const StretchParameters& p = clip.GetStretchParameters();
        // A ratio of zero or less counts as no change in length.
        out.stretchRatio = clip.GetStretchRatio() > 0.0 ? clip.GetStretchRatio() : 1.0;
        out.stretchType = p.stretchType;
        // Under varispeed a pitch adjustment left in the parameters is ignored: 3 semitones are
        // stored as 0, and only the ratio decides whether the clip counts as stretched.
        out.pitchSemitones = p.stretchType == StretchParameters::TYPE_VARISPEED ? 0.0 : p.pitchAdjustment;
        out.stretchQuality = p.stretchQuality;
        out.preserveFormants = p.preserveFormants;
        const ElasticStretchEffectParameters elastic(p.transientSensitivity, p.adaptiveWindowSize);
        out.transients = elastic.GetTransientSensitivity();
        out.window = elastic.GetWindowSize();
    }
    return true;
}

std::shared_ptr<const MixSnapshot> TakeMixSnapshot(const MultitrackSequence& sequence, const MixOptions& options)
{
    auto snap = std::make_shared<MixSnapshot>();
    snap->sampleRate = sequence.GetSampleRate();
    // A layout asked for by the caller replaces the sequence's and also sets the channel count of
    // the master.
    snap->layout = options.layout.empty() ? sequence.GetAudioFormat().GetChannelLayout() : options.layout;
    snap->panMode = GetPanMode();
    snap->panPowerDB = GetPanPower();
    const boost::intrusive_ptr<AudioTrackGroup> group = sequence.GetAudioTrackGroup();
    const boost::intrusive_ptr<MasterTrack> master = group->GetMasterTrack();
    const boost::intrusive_ptr<MetronomeTrack> metronome = group->GetMetronomeTrack();
    for (auto it = group->TrackBegin(); it != group->TrackEnd(); ++it) {
        const auto* track = dynamic_cast<const AudioTrack*>(it->get());
        // The master is added after the loop, and the metronome is left out of the mix.
        if (!track || track == master.get() || track == metronome.get())
            continue;
        const bool isClipTrack = dynamic_cast<const AudioClipTrack*>(track) != nullptr;
        if (!isClipTrack && !dynamic_cast<const BusTrack*>(track))
            continue;
        // A track that reports no channels is mixed with as many as the master.
        const int channels = track->GetAudioFormat().GetChannelCount() > 0 ? track->GetAudioFormat().GetChannelCount()
                                                                            : snap->Channels();
        snap->tracks.push_back(SnapshotTrack(*track, isClipTrack ? MixTrack::Kind::Clip : MixTrack::Kind::Bus,
                                             channels, options.usePreRendered));
    }
    if (master)
        snap->tracks.push_back(SnapshotTrack(*master, MixTrack::Kind::Master, snap->Channels(), false));
    else {
        MixTrack neutral;
        neutral.kind = MixTrack::Kind::Master;
        neutral.channels = snap->Channels();
        snap->tracks.push_back(std::move(neutral));
    }
    // Stage works on the sorted tracks, their inputs and the master index, all of which Route
    // sets.
    Route(*snap);
    Stage(*snap);
    return snap;
}

std::shared_ptr<const MixSnapshot> TakeTrackSnapshot(const AudioClipTrack& track, int32_t sampleRate, bool withRack)
{
    auto snap = std::make_shared<MixSnapshot>();
    snap->sampleRate = sampleRate;
    snap->layout = track.GetAudioFormat().GetChannelLayout();
    snap->panMode = GetPanMode();
    snap->panPowerDB = GetPanPower();
    // At least one channel, even for a track without a format, and always the live clips rather
    // than a pre-rendered file.
    MixTrack t = SnapshotTrack(track, MixTrack::Kind::Clip, std::max(1, track.GetAudioFormat().GetChannelCount()), false);
    // Gives Channels() the same count as the track when it has no layout; unknown labels leave the
    // clips to the plain channel rule.
    if (snap->layout.empty())
        snap->layout.assign(size_t(t.channels), zvmediatypes::kAudioChannel_Unknown);
    // Only the rack is taken out; the equaliser, volume and pan stay in the snapshot as captured.
    if (!withRack)
        t.effects.clear();
    t.silent = false; // the track's own sound, whatever its switches
    t.sends.clear();
    snap->tracks.push_back(std::move(t));
    // The one clip track also stands as master and fills the only stage. Route is not run, so it
    // has no inputs and its output stays -1.
    snap->master = 0;
    snap->stages = {{0}};
    return snap;
}

} // namespace hbe::detail
