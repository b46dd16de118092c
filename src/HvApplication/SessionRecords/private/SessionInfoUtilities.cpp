/*
 * Copies, edits and checks the tree of records that makes up a session. CloneSessionInfo hands the
 * tree to a Cloner, which rebuilds it record by record and rescales sample values when the target
 * rate differs. The trimming functions gather the clips of a file, let TrimClips join the parts of
 * the file they use into one range, and move those clips and their envelopes so that they count
 * from the start of that range. FindTimeBeyondBound walks the tree without changing it and words
 * the first time that is out of bounds. Null entries in the lists are allowed throughout: the
 * clone keeps them in place, the other walks skip them.
 */
#include "SessionRecords/SessionInfoUtilities.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

#include "SessionRecords/SessionInfo.h"
#include "hbe/AudioFormat.h"
#include "hbe/StretchParameters.h"
#include "hbe/XmpMetadata.h"

namespace app::session {

namespace {

// --- cloning

/// Copies records one by one, bringing sample values from one rate to the other on the way. Every
/// record is made anew; a throw part-way leaves only intrusive pointers to free.
class Cloner {
public:
    Cloner(uint32_t oldRate, uint32_t newRate) : oldRate_(oldRate), newRate_(newRate) {}

    // The copy methods pass each sample position and length they rescale through here, so a new
    // time field in a record needs a call of this in the method that copies the record.
    int64_t Convert(int64_t value) const
    {
        return hbe::UpdateValueFromPossibleSampleRateChange(value, oldRate_, newRate_);
    }

    /// The fields and parameters of `from` into the component `to` (a part of its clip, or a new
    /// record).
    void CopyComponent(const AudioComponentInfo& from, AudioComponentInfo& to) const
    {
        // The parameters are appended, not replaced, so `to` must come in with none of its own.
        // The callers pass parts of records they have just made.
        to.parameters.reserve(from.parameters.size());
        for (const boost::intrusive_ptr<AudioParameterInfo>& parameter : from.parameters)
            to.parameters.push_back(Parameter(parameter));
        to.presetData = from.presetData;
        to.displayName = from.displayName;
        to.identifier = from.identifier;
        to.componentGuid = from.componentGuid;
        to.editorVisible = from.editorVisible;
        to.enabled = from.enabled;
        to.editorRect = from.editorRect;
    }

    // Keeps the kind of component: a send is recognised by its dynamic type and copied as a send,
    // anything else becomes a plain AudioComponentInfo. Null gives null. Another derived type with
    // fields of its own would need a branch here, or the copy would lose them.
    boost::intrusive_ptr<AudioComponentInfo> Component(const boost::intrusive_ptr<AudioComponentInfo>& from) const
    {
        if (!from)
            return nullptr;
        boost::intrusive_ptr<AudioComponentInfo> to;
        if (const auto* send = dynamic_cast<const AudioSendComponentInfo*>(from.get())) {
            const boost::intrusive_ptr<AudioSendComponentInfo> copy(new AudioSendComponentInfo);
            copy->sendIndex = send->sendIndex;
            copy->destinationTrackId = send->destinationTrackId;
            copy->sideChainSlot = send->sideChainSlot;
            copy->preFader = send->preFader;
            // A send's inner components are cloned by recursion, so they too keep their kind. The
            // recursion ends only because the chain of components does; a send must not contain
            // itself.
            copy->extraComponent = Component(send->extraComponent);
            copy->output = Component(send->output);
            to = copy;
        } else
            to = new AudioComponentInfo;
        // The fields common to both kinds are filled in here, after the branches, so that neither
        // branch has to repeat them.
        CopyComponent(*from, *to);
        return to;
    }

    boost::intrusive_ptr<EffectsRackInfo> Rack(const boost::intrusive_ptr<EffectsRackInfo>& from) const
    {
        if (!from)
            return nullptr;
        const boost::intrusive_ptr<EffectsRackInfo> to(new EffectsRackInfo);
        to->mix = Component(from->mix);
        to->input = Component(from->input);
        to->output = Component(from->output);
        to->effects.reserve(from->effects.size());
        for (const boost::intrusive_ptr<EffectSlotInfo>& slot : from->effects) {
            if (!slot) {
                // An empty slot stays in the list as null, so that the slots after it keep their
                // positions in the rack.
                to->effects.push_back(nullptr);
                continue;
            }
            const boost::intrusive_ptr<EffectSlotInfo> copy(new EffectSlotInfo);
            copy->component = Component(slot->component);
            copy->slotIndex = slot->slotIndex;
            copy->enabled = slot->enabled;
            copy->sideChainChannels = slot->sideChainChannels;
            copy->channelMap0 = slot->channelMap0;
            copy->channelMap1 = slot->channelMap1;
            to->effects.push_back(copy);
        }
        to->preFader = from->preFader;
        return to;
    }

    boost::intrusive_ptr<ClipInfo> Clip(const boost::intrusive_ptr<ClipInfo>& from) const
    {
        if (!from)
            return nullptr;
        const boost::intrusive_ptr<ClipInfo> to(new ClipInfo);
        to->index = from->index;
        to->fileId = from->fileId;
        // Each value is converted and rounded by itself. The end of the copied clip, start plus
        // duration, can therefore differ by a sample from the old end converted in one step.
        to->sourceStart = Convert(from->sourceStart);
        to->startTime = Convert(from->startTime);
        to->duration = Convert(from->duration);
        to->hue = from->hue;
        to->name = from->name;
        to->looping = from->looping;
        to->offline = from->offline;
        to->selected = from->selected;
        to->lockedInTime = from->lockedInTime;
        to->zOrder = from->zOrder;
        // These three components are part of the clip itself, not pointed to, so they are filled
        // in place and need no null check.
        CopyComponent(from->volume, to->volume);
        CopyComponent(from->mute, to->mute);
        CopyComponent(from->output, to->output);
        to->properties = from->properties;
        to->videoFormat = from->videoFormat;
        to->effectsRack = Rack(from->effectsRack);
        to->fadeIn = Fade(from->fadeIn);
        to->fadeOut = Fade(from->fadeOut);
        // The stretch parameters, the ratio among them, are copied unconverted. Clip times and
        // file lengths are both rescaled by the same rates, so the proportion between them stays
        // as it was.
        if (from->stretch) {
            to->stretch = new StretchInfo;
            to->stretch->parameters = from->stretch->parameters;
        }
        to->headCrossfadeClip = from->headCrossfadeClip;
        to->tailCrossfadeClip = from->tailCrossfadeClip;
        to->autoCrossfadeAllowed = from->autoCrossfadeAllowed;
        to->editParameters = from->editParameters;
        to->clipItems = from->clipItems;
        to->channelMap = from->channelMap;
        return to;
    }

    // Copies what audio and video tracks have in common; both kinds of track call it on a record
    // just made, since the clips are appended. A null clip stays as null, so positions in the clip
    // list hold.
    void TrackBase(const TrackInfo& from, TrackInfo& to) const
    {
        to.id = from.id;
        to.index = from.index;
        to.selected = from.selected;
        to.parameter.height = from.parameter.height;
        to.parameter.name = from.parameter.name;
        to.parameter.narrowText = from.parameter.narrowText;
        to.parameter.hue = from.parameter.hue;
        to.parameter.minimized = from.parameter.minimized;
        to.clips.reserve(from.clips.size());
        for (const boost::intrusive_ptr<ClipInfo>& clip : from.clips)
            to.clips.push_back(Clip(clip));
    }

    boost::intrusive_ptr<VideoTrackInfo> VideoTrack(const boost::intrusive_ptr<VideoTrackInfo>& from) const
    {
        if (!from)
            return nullptr;
        const boost::intrusive_ptr<VideoTrackInfo> to(new VideoTrackInfo);
        TrackBase(*from, *to);
        return to;
    }

    boost::intrusive_ptr<AudioTrackInfo> AudioTrack(const boost::intrusive_ptr<AudioTrackInfo>& from) const
    {
        if (!from)
            return nullptr;
        const boost::intrusive_ptr<AudioTrackInfo> to(new AudioTrackInfo);
        TrackBase(*from, *to);
        to->trackType = from->trackType;
        // Only the volume, mute, output and eq components need a clone of their own; the other
        // audio fields are plain assignments. Assigning the whole struct would leave both tracks
        // sharing these components.
        const TrackAudioParameter& audio = from->audio;
        to->audio.channelCount = audio.channelCount;
        to->audio.solo = audio.solo;
        to->audio.armedForRecord = audio.armedForRecord;
        to->audio.inputMonitoring = audio.inputMonitoring;
        to->audio.soloSafe = audio.soloSafe;
        to->audio.outputTrackId = audio.outputTrackId;
        to->audio.reserved32 = audio.reserved32;
        to->audio.reserved64 = audio.reserved64;
        to->audio.inputPortId = audio.inputPortId;
        to->audio.outputPortId = audio.outputPortId;
        to->audio.volume = Component(audio.volume);
        to->audio.mute = Component(audio.mute);
        to->audio.output = Component(audio.output);
        to->audio.eq = Component(audio.eq);
        to->effectsRack = Rack(from->effectsRack);
        if (from->sendList) {
            to->sendList = new SendListInfo;
            to->sendList->sends.reserve(from->sendList->sends.size());
            // The static cast relies on Component making a send from every send; a null send comes
            // back as null and passes through the cast unchanged.
            for (const boost::intrusive_ptr<AudioSendComponentInfo>& send : from->sendList->sends)
                to->sendList->sends.push_back(
                    boost::static_pointer_cast<AudioSendComponentInfo>(Component(send)));
        }
        to->editParameters = from->editParameters;
        to->automationVisibility = from->automationVisibility;
        to->automationMode = from->automationMode;
        to->preRenderMode = from->preRenderMode;
        to->phaseInvert = from->phaseInvert;
        to->sumToMono = from->sumToMono;
        to->visible = from->visible;
        to->preRenderedFileName = from->preRenderedFileName;
        return to;
    }

    boost::intrusive_ptr<WaveFileInfo> File(const boost::intrusive_ptr<WaveFileInfo>& from) const
    {
        if (!from)
            return nullptr;
        const boost::intrusive_ptr<WaveFileInfo> to(new WaveFileInfo);
        // The id is kept, because the copied clips keep their fileId too and find their file by
        // it.
        to->fileId = from->fileId;
        to->path = from->path;
        to->documentId = from->documentId;
        to->duration = Convert(from->duration);
        to->importHandlerId = from->importHandlerId;
        to->privateSettings = from->privateSettings;
        return to;
    }

    boost::intrusive_ptr<ClipGroupInfo> ClipGroup(const boost::intrusive_ptr<ClipGroupInfo>& from) const
    {
        if (!from)
            return nullptr;
        const boost::intrusive_ptr<ClipGroupInfo> to(new ClipGroupInfo);
        to->id = from->id;
        to->name = from->name;
        to->hue = from->hue;
        to->items = from->items;
        return to;
    }

    // The marker's own Clone does the copying; start and length are then set again from the
    // source, at the new rate.
    boost::intrusive_ptr<hbe::Marker> Marker(const boost::intrusive_ptr<hbe::Marker>& from) const
    {
        if (!from)
            return nullptr;
        const boost::intrusive_ptr<hbe::Marker> to = from->Clone();
        to->SetStartAndLength(Convert(from->GetStart()), Convert(from->GetLength()), false);
        return to;
    }

    /// The packet with its markers replaced by `markers` (already at the new rate) and its
    /// broadcast-wave offset converted; the text as it was when it cannot be read.
    zvcore::UTF16String Xmp(const zvcore::UTF16String& text, const hbe::MarkerList& markers) const
    {
        const boost::intrusive_ptr<hbe::XmpMetadata> xmp(new hbe::XmpMetadata);
        if (!xmp->Initialize(zvcore::UTF16to8(text)))
            return text;
        // The rate is handed on as a signed 32-bit number, so larger ones are held at 2147483647.
        // A plain cast would turn 3000000000 into -1294967296.
        const int32_t rate = int32_t(std::min<uint32_t>(newRate_, uint32_t(std::numeric_limits<int32_t>::max())));
        if (!xmp->SetMarkers(markers, rate))
            return text;
        // The offset is rewritten only if the packet has one; a packet without it is not given
        // one.
        int64_t offset = 0;
        if (xmp->GetBwfTimeOffset(offset))
            xmp->SetBwfTimeOffset(Convert(offset));
        std::string payload;
        xmp->GetPayload(payload);
        // An empty payload counts as a failure to write the packet, and the old text is kept
        // rather than lost.
        return payload.empty() ? text : zvcore::UTF8to16(payload);
    }

    // An old rate of 0 gives nothing to scale from, so it counts as no change.
    bool RateChanges() const { return oldRate_ != newRate_ && oldRate_ != 0; }

private:
    boost::intrusive_ptr<AudioParameterInfo> Parameter(const boost::intrusive_ptr<AudioParameterInfo>& from) const
    {
        if (!from)
            return nullptr;
        const boost::intrusive_ptr<AudioParameterInfo> to(new AudioParameterInfo);
        to->value = from->value;
        // The list is copied whole first, so that whatever else a keyframe holds comes along, and
        // then only the times are rewritten in place. Going to a lower rate can bring two close
        // keyframes to the same time; both are kept.
        to->keyframes = from->keyframes;
        for (Keyframe& keyframe : to->keyframes)
            keyframe.time = Convert(keyframe.time);
        to->splinesEnabled = from->splinesEnabled;
        to->safeDuringWrite = from->safeDuringWrite;
        to->name = from->name;
        return to;
    }

    boost::intrusive_ptr<FadeInfo> Fade(const boost::intrusive_ptr<FadeInfo>& from) const
    {
        if (!from)
            return nullptr;
        const boost::intrusive_ptr<FadeInfo> to(new FadeInfo);
        to->beginOffset = Convert(from->beginOffset);
        to->endOffset = Convert(from->endOffset);
        to->flag0 = from->flag0;
        to->logarithmic = from->logarithmic;
        to->shape = from->shape;
        to->verticalModifier = from->verticalModifier;
        to->symmetricLink = from->symmetricLink;
        return to;
    }

    uint32_t oldRate_;
    uint32_t newRate_;
};

// --- trimming

int64_t SaturatingAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    // A sum can overflow only when both numbers have the same sign, so the sign of b alone tells
    // which limit was passed. The largest value plus 1 stays the largest, the smallest plus -1
    // stays the smallest.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

// A stretch record with mode 0 counts as unstretched, and its ratio is then ignored.
bool IsStretched(const ClipInfo& clip) { return clip.stretch && clip.stretch->parameters.stretchMode != 0; }

/// The clip's source offset and length in the file's own samples, the offset of a looping clip
/// reduced into the file.
struct SourceSpan {
    // For a looping clip in a file of positive length this lies from 0 up to, but not including,
    // the file length. Otherwise it can be negative or past the end.
    int64_t offset = 0;
    // Not cut to the file, so offset plus length may run past its end; TrimClips tells a wrapping
    // loop by that.
    int64_t length = 0;
    // Set only when the reduction changed the offset. TrimClips then starts from the reduced
    // offset instead of the clip's own sourceStart.
    bool reduced = false;
};

SourceSpan SpanInFile(const ClipInfo& clip, int64_t fileLength)
{
    SourceSpan span{clip.sourceStart, clip.duration};
    // A stretched clip keeps its offset and length at the scale of its ratio; going from that
    // ratio to 1.0 brings them to the scale of the file.
    if (IsStretched(clip)) {
        const double ratio = clip.stretch->parameters.stretchRatio;
        span.offset = hbe::UpdateValueFromStretchRatioChange(span.offset, ratio, 1.0);
        span.length = hbe::UpdateValueFromStretchRatioChange(span.length, ratio, 1.0);
    }
    if (clip.looping && fileLength > 0) {
        // The remainder takes the sign of the offset, so a negative one is lifted by a file
        // length. In a file of 1000 samples, 2300 becomes 300, and -200 becomes 800. The check for
        // a positive length above also keeps the division from being by zero.
        int64_t offset = span.offset % fileLength;
        if (offset < 0)
            offset += fileLength;
        span.reduced = offset != span.offset;
        span.offset = offset;
    }
    return span;
}

// Works in two passes: the first joins the clips' needs into one range, end not included, and the
// second moves the clips by its start. In a file of 1000 with handles of 50, clips at 200 for 100
// and at 600 for 200 need 150 to 350 and 550 to 850. The result is 150 to 850, and the clips now
// start at 50 and 450. Each clip may be in the list only once, or it would be moved twice.
std::pair<int64_t, int64_t> TrimClips(const std::vector<ClipInfo*>& clips, int64_t fileLength, int64_t handleLength)
{
    if (fileLength <= 0 || clips.empty())
        return {0, 0};
    // Kept for the second pass, which can start only when the range of all clips is known and then
    // needs each reduced offset again.
    std::vector<SourceSpan> spans;
    spans.reserve(clips.size());
    int64_t rangeStart = 0, rangeEnd = 0;
    for (size_t c = 0; c < clips.size(); ++c) {
        const ClipInfo& clip = *clips[c];
        const SourceSpan& span = spans.emplace_back(SpanInFile(clip, fileLength));
        const int64_t sourceEnd = SaturatingAdd(span.offset, span.length);
        // The handle is extra material kept on either side of the used part, as far as the file
        // has it: it stops at 0 here and at the file length below.
        int64_t start = std::max<int64_t>(SaturatingAdd(span.offset, -handleLength), 0);
        int64_t end = std::min(SaturatingAdd(sourceEnd, handleLength), fileLength);
        // A loop that runs past the end goes on from the beginning. With a file of 1000, an offset
        // of 900 and a length of 300, it plays 900 to 1000 and then 0 to 200, so the whole file is
        // kept.
        if (clip.looping && sourceEnd > fileLength) {
            start = 0;
            end = fileLength;
        }
        // A source lying wholly outside the file needs an empty range at its nearer end, never a
        // reversed one.
        start = std::min(start, fileLength);
        // std::clamp requires a lower bound no higher than the upper one, hence the line before.
        // In a file of 1000 with handles of 50, a source at 1500 for 100 gives 1000 to 1000, and
        // one at -500 for 100 gives 0 to 0.
        end = std::clamp(end, start, fileLength);
        // The first clip sets the range. Merging it with the initial zeros instead would pull the
        // start to 0, and nothing could be trimmed from the front.
        if (c == 0) {
            rangeStart = start;
            rangeEnd = end;
        } else {
            rangeStart = std::min(rangeStart, start);
            rangeEnd = std::max(rangeEnd, end);
        }
    }
    // When the range begins at 0 the clips already count from the right place and are left exactly
    // as they were, unreduced loop offsets included.
    if (rangeStart > 0)
        for (size_t c = 0; c < clips.size(); ++c) {
            ClipInfo& clip = *clips[c];
            const bool stretched = IsStretched(clip);
            const double ratio = stretched ? clip.stretch->parameters.stretchRatio : 1.0;
            // The range is in file samples but sourceStart is at the clip's scale, so the shift is
            // taken from ratio 1.0 to the clip's ratio, the reverse of SpanInFile.
            const int64_t shift = stretched ? hbe::UpdateValueFromStretchRatioChange(rangeStart, 1.0, ratio) : rangeStart;
            // A looping clip plays from its offset reduced into the file, so it moves from there.
            int64_t offset = clip.sourceStart;
            if (spans[c].reduced)
                offset = stretched ? hbe::UpdateValueFromStretchRatioChange(spans[c].offset, 1.0, ratio) : spans[c].offset;
            // In a stretched clip the offset and the shift are rounded separately, so their
            // difference can fall just below 0; it is held there.
            clip.sourceStart = std::max<int64_t>(SaturatingAdd(offset, -shift), 0);
            // Keyframe times are not held at 0 as the source start is: one that lies before the
            // kept range becomes negative, which leaves the shape of the curve unchanged.
            OffsetClipEnvelopes(clip, -shift);
        }
    return {rangeStart, rangeEnd};
}

// Visits the audio tracks first, then the video tracks, each in list order; the clips of the
// metronome's track are not visited. The session is const but the clips behind its pointers are
// not, so a visitor may change a clip. It must not add or remove clips, since the lists are being
// iterated.
template <class Visit>
void ForEachClip(const SessionInfo& info, Visit&& visit)
{
    for (const boost::intrusive_ptr<AudioTrackInfo>& track : info.audioTracks)
        if (track)
            for (const boost::intrusive_ptr<ClipInfo>& clip : track->clips)
                if (clip)
                    visit(clip);
    for (const boost::intrusive_ptr<VideoTrackInfo>& track : info.videoTracks)
        if (track)
            for (const boost::intrusive_ptr<ClipInfo>& clip : track->clips)
                if (clip)
                    visit(clip);
}

} // namespace

boost::intrusive_ptr<SessionInfo> CloneSessionInfo(const SessionInfo& info) { return CloneSessionInfo(info, info.sampleRate); }

// Returns a tree with records of its own, so that edits to the copy's tracks, clips or files do
// not reach `info`. The given rate is also written into the copy, together with the values
// converted to it.
boost::intrusive_ptr<SessionInfo> CloneSessionInfo(const SessionInfo& info, uint32_t sampleRate)
{
    const Cloner cloner(info.sampleRate, sampleRate);
    const boost::intrusive_ptr<SessionInfo> to(new SessionInfo);
    to->name = info.name;
    to->formatDescription = info.formatDescription;
    to->reservedFloat = info.reservedFloat;
    to->sampleRate = sampleRate;
    to->files.reserve(info.files.size());
    for (const boost::intrusive_ptr<WaveFileInfo>& file : info.files)
        to->files.push_back(cloner.File(file));
    to->videoTracks.reserve(info.videoTracks.size());
    for (const boost::intrusive_ptr<VideoTrackInfo>& track : info.videoTracks)
        to->videoTracks.push_back(cloner.VideoTrack(track));
    to->audioTracks.reserve(info.audioTracks.size());
    for (const boost::intrusive_ptr<AudioTrackInfo>& track : info.audioTracks)
        to->audioTracks.push_back(cloner.AudioTrack(track));
    to->masterChannels = info.masterChannels;
    to->duration = cloner.Convert(info.duration);
    // The state is copied whole and its sample values are then overwritten. A time added to the
    // state later would stay at the old rate unless it gets a line here.
    to->state = info.state;
    to->state.selectionStart = cloner.Convert(info.state.selectionStart);
    to->state.selectionLength = cloner.Convert(info.state.selectionLength);
    to->state.viewStart = cloner.Convert(info.state.viewStart);
    to->state.viewLength = cloner.Convert(info.state.viewLength);
    to->state.playPosition = cloner.Convert(info.state.playPosition);
    to->state.smpteStart = cloner.Convert(info.state.smpteStart);
    to->metadata = info.metadata;
    to->device = info.device;
    to->bitDepth = info.bitDepth;
    // The markers have to be cloned before the packet is rewritten, because the packet takes them
    // from the copy, where they are already at the new rate.
    to->markers.reserve(info.markers.size());
    for (const boost::intrusive_ptr<hbe::Marker>& marker : info.markers)
        to->markers.push_back(cloner.Marker(marker));
    // At the same rate the packet's markers are already right; reading and writing it again would
    // only reformat its text.
    if (cloner.RateChanges() && !info.metadata.xmpPacket.empty() && !to->markers.empty())
        to->metadata.xmpPacket = cloner.Xmp(info.metadata.xmpPacket, to->markers);
    to->reservedFlag = info.reservedFlag;
    to->clipGroups.reserve(info.clipGroups.size());
    for (const boost::intrusive_ptr<ClipGroupInfo>& group : info.clipGroups)
        to->clipGroups.push_back(cloner.ClipGroup(group));
    to->metronome.enabled = info.metronome.enabled;
    to->metronome.soundType = info.metronome.soundType;
    to->metronome.pattern = info.metronome.pattern;
    // The metronome's track is cloned like any other audio track, and a missing one stays null.
    // That is why the metronome is copied field by field.
    to->metronome.track = cloner.AudioTrack(info.metronome.track);
    to->properties = info.properties;
    return to;
}

// The result shares the session's clips rather than copying them, so a change made through it
// shows in the session. Audio clips come before video clips; an id that no clip uses gives an
// empty list.
std::vector<boost::intrusive_ptr<ClipInfo>> GetAllClipsReferencingFile(const SessionInfo& info, uint32_t fileID)
{
    std::vector<boost::intrusive_ptr<ClipInfo>> clips;
    ForEachClip(info, [&](const boost::intrusive_ptr<ClipInfo>& clip) {
        if (clip->fileId == fileID)
            clips.push_back(clip);
    });
    return clips;
}

void GetAllTrackPreRenderFileNames(const SessionInfo& info, std::vector<zvcore::UTF16String>& names)
{
    // What the caller had in the list is dropped. Tracks without a name add nothing, and a name
    // used by two tracks appears twice.
    names.clear();
    for (const boost::intrusive_ptr<AudioTrackInfo>& track : info.audioTracks)
        if (track && !track->preRenderedFileName.empty())
            names.push_back(track->preRenderedFileName);
}

void OffsetEffectEnvelope(AudioComponentInfo& component, int64_t offset)
{
    // The times are changed in place and saturate at the limits of 64 bits instead of wrapping,
    // which would put a late keyframe before the others.
    for (const boost::intrusive_ptr<AudioParameterInfo>& parameter : component.parameters)
        if (parameter)
            for (Keyframe& keyframe : parameter->keyframes)
                keyframe.time = SaturatingAdd(keyframe.time, offset);
}

void OffsetEffectEnvelope(const boost::intrusive_ptr<AudioComponentInfo>& component, int64_t offset)
{
    if (component)
        OffsetEffectEnvelope(*component, offset);
}

// Moves every envelope the clip owns: its three built-in components and those in its effects rack.
// The fades and the clip's own position are left alone.
void OffsetClipEnvelopes(ClipInfo& clip, int64_t offset)
{
    OffsetEffectEnvelope(clip.volume, offset);
    OffsetEffectEnvelope(clip.mute, offset);
    OffsetEffectEnvelope(clip.output, offset);
    if (const boost::intrusive_ptr<EffectsRackInfo>& rack = clip.effectsRack) {
        OffsetEffectEnvelope(rack->mix, offset);
        OffsetEffectEnvelope(rack->input, offset);
        OffsetEffectEnvelope(rack->output, offset);
        for (const boost::intrusive_ptr<EffectSlotInfo>& slot : rack->effects)
            if (slot)
                OffsetEffectEnvelope(slot->component, offset);
    }
}

// Moves the clips in the session but leaves the file record as it is: its duration is not updated.
// If the returned range starts after 0, the clips fit only a file cut to that range. An unknown
// id, a file without length and a file that no clip uses all give 0 to 0.
std::pair<int64_t, int64_t> TrimFileToNeededArea(SessionInfo& info, uint32_t fileID, int64_t handleLength)
{
    const auto file = std::find_if(info.files.begin(), info.files.end(),
                                   [&](const boost::intrusive_ptr<WaveFileInfo>& f) { return f && f->fileId == fileID; });
    if (file == info.files.end() || (*file)->duration <= 0)
        return {0, 0};
    std::vector<ClipInfo*> clips;
    // The plain pointers stay valid because the tracks go on holding the clips and trimming
    // removes none.
    ForEachClip(info, [&](const boost::intrusive_ptr<ClipInfo>& clip) {
        if (clip->fileId == fileID)
            clips.push_back(clip.get());
    });
    return TrimClips(clips, (*file)->duration, handleLength);
}

std::map<uint32_t, std::pair<int64_t, int64_t>> TrimFilesToNeededArea(SessionInfo& info, int64_t handleLength)
{
    // One index of every file's clips, so that each clip is visited once however many files.
    std::unordered_map<uint32_t, std::vector<ClipInfo*>> clipsOfFile;
    clipsOfFile.reserve(info.files.size());
    for (const boost::intrusive_ptr<WaveFileInfo>& file : info.files)
        if (file)
            clipsOfFile.try_emplace(file->fileId);
    ForEachClip(info, [&](const boost::intrusive_ptr<ClipInfo>& clip) {
        // A clip whose file id is not in the session's list has no entry here; it is skipped and
        // keeps its place.
        const auto found = clipsOfFile.find(clip->fileId);
        if (found != clipsOfFile.end())
            found->second.push_back(clip.get());
    });
    std::map<uint32_t, std::pair<int64_t, int64_t>> ranges;
    for (const boost::intrusive_ptr<WaveFileInfo>& file : info.files) {
        // Of several records with the same id only the first counts, as in TrimFileToNeededArea.
        // Trimming again for the second would shift the same clips twice.
        if (!file || ranges.count(file->fileId))
            continue;
        // A file that no clip uses still gets an entry, 0 to 0, so the caller can tell it from an
        // id that is not in the session.
        ranges[file->fileId] = TrimClips(clipsOfFile[file->fileId], file->duration, handleLength);
    }
    return ranges;
}

namespace {

/// Walks the times of a tree until one is beyond the bound. What a time is, is said (`what`,
/// `owner`: callables giving the text) only for the one found: an open walks every clip.
class TimeBound {
public:
    // True means go on. The methods below stop at the first false and pass it up, so the text
    // stored here is not overwritten by a later find.
    template <class Say>
    bool Time(int64_t value, const Say& what)
    {
        if (zvcore::utility::IsWithinFileTime(value))
            return true;
        found_ = what() + " of " + std::to_string(value) + " samples";
        return false;
    }
    template <class Owner>
    bool Component(const boost::intrusive_ptr<AudioComponentInfo>& component, const Owner& owner)
    {
        return !component || Component(*component, owner);
    }
    template <class Owner>
    bool Component(const AudioComponentInfo& component, const Owner& owner)
    {
        // Parameters are numbered from 0 in the text, while tracks, clips, files and markers are
        // numbered from 1.
        for (size_t p = 0; p < component.parameters.size(); ++p)
            if (const auto& parameter = component.parameters[p])
                for (const Keyframe& keyframe : parameter->keyframes)
                    if (!Time(keyframe.time,
                              [&] { return owner() + " has a keyframe of parameter " + std::to_string(p) + " at"; }))
                        return false;
        return true;
    }
    template <class Owner>
    bool Rack(const boost::intrusive_ptr<EffectsRackInfo>& rack, const Owner& owner)
    {
        if (!rack)
            return true;
        if (!Component(rack->mix, owner) || !Component(rack->input, owner) || !Component(rack->output, owner))
            return false;
        for (const auto& effect : rack->effects)
            if (effect && !Component(effect->component, owner))
                return false;
        return true;
    }
    template <class Owner>
    bool Fade(const boost::intrusive_ptr<FadeInfo>& fade, const Owner& owner)
    {
        return !fade || (Time(fade->beginOffset, [&] { return owner() + " starts at"; }) &&
                         Time(fade->endOffset, [&] { return owner() + " ends at"; }));
    }
    template <class Owner>
    bool Clip(const ClipInfo& clip, const Owner& owner)
    {
        // Start and duration can each be within the bound while their sum is not, as with two
        // values of three quarters of it, so the end is tested as a time of its own. A sum that
        // overflows is tested as INT64_MAX instead of a wrapped negative number.
        int64_t end = 0;
        return Time(clip.startTime, [&] { return owner() + " starts at"; }) &&
               Time(clip.duration, [&] { return owner() + " has a duration"; }) &&
               Time(clip.sourceStart, [&] { return owner() + " has an in-point"; }) &&
               Time(__builtin_add_overflow(clip.startTime, clip.duration, &end) ? INT64_MAX : end,
                    [&] { return owner() + " ends at"; }) &&
               Fade(clip.fadeIn, [&] { return "the fade in of " + owner(); }) &&
               Fade(clip.fadeOut, [&] { return "the fade out of " + owner(); }) && Component(clip.volume, owner) &&
               Component(clip.mute, owner) && Component(clip.output, owner) && Rack(clip.effectsRack, owner);
    }
    template <class Owner>
    bool Clips(const TrackInfo& track, const Owner& owner)
    {
        // The number counts null entries too, so it matches the place in the list: the second
        // entry of the first audio track is named "the clip 2 of track 1".
        for (size_t c = 0; c < track.clips.size(); ++c)
            if (track.clips[c] &&
                !Clip(*track.clips[c], [&] { return "the clip " + std::to_string(c + 1) + " of " + owner(); }))
                return false;
        return true;
    }
    const std::string& Found() const { return found_; }

private:
    std::string found_;
};

/// A text said as it stands.
auto Said(const char* text)
{
    // Only the pointer is captured, so the text must outlive the callable; the string literals
    // passed here do.
    return [text] { return std::string(text); };
}

} // namespace

// An empty result means that all the times looked at are within the bound; otherwise it is a
// sentence for the first one that is not. The order is session, files, markers, audio tracks,
// video tracks.
std::string FindTimeBeyondBound(const SessionInfo& info)
{
    TimeBound bound;
    // The checks sit in a lambda called on the spot, so that a return leaves all the nested loops
    // at once and the message is put together in one place below.
    const bool within = [&] {
        if (!bound.Time(info.duration, Said("the session has a duration")) ||
            !bound.Time(info.state.selectionStart, Said("the selection starts at")) ||
            !bound.Time(info.state.selectionLength, Said("the selection has a length")) ||
            !bound.Time(info.state.viewStart, Said("the view starts at")) ||
            !bound.Time(info.state.viewLength, Said("the view has a length")) ||
            !bound.Time(info.state.playPosition, Said("the play position is at")) ||
            !bound.Time(info.state.smpteStart, Said("the time code starts at")))
            return false;
        for (size_t f = 0; f < info.files.size(); ++f)
            if (info.files[f] &&
                !bound.Time(info.files[f]->duration, [&] { return "the file " + std::to_string(f + 1) + " has a length"; }))
                return false;
        for (size_t m = 0; m < info.markers.size(); ++m) {
            const auto& marker = info.markers[m];
            const auto named = [&] { return "the marker " + std::to_string(m + 1); };
            if (marker && (!bound.Time(marker->GetStart(), [&] { return named() + " starts at"; }) ||
                           !bound.Time(marker->GetLength(), [&] { return named() + " has a length"; })))
                return false;
        }
        for (size_t t = 0; t < info.audioTracks.size(); ++t) {
            const auto& track = info.audioTracks[t];
            const auto owner = [&] { return "track " + std::to_string(t + 1); };
            if (track && (!bound.Clips(*track, owner) || !bound.Component(track->audio.volume, owner) ||
                          !bound.Component(track->audio.mute, owner) || !bound.Component(track->audio.output, owner) ||
                          !bound.Component(track->audio.eq, owner) || !bound.Rack(track->effectsRack, owner)))
                return false;
            // Each send has envelopes of its own, and its output is a further component with more,
            // so both are checked. They are named only by their track.
            if (track && track->sendList)
                for (const auto& send : track->sendList->sends)
                    if (send && (!bound.Component(*send, owner) || !bound.Component(send->output, owner)))
                        return false;
        }
        for (size_t t = 0; t < info.videoTracks.size(); ++t)
            if (info.videoTracks[t] &&
                !bound.Clips(*info.videoTracks[t], [&] { return "video track " + std::to_string(t + 1); }))
                return false;
        return true;
    }();
    // Completes the stored text, for example to "the session has a duration of X samples, beyond
    // the Y samples a session can hold".
    return within ? std::string() : bound.Found() + ", beyond the " + std::to_string(kFarthestFileTime) +
                                        " samples a session can hold";
}

} // namespace app::session
