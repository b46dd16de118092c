// Mono tracks: every clip track with clips becomes one mono track per channel, named after the
// channel and panned to its side, with one stereo master after them.

#include <algorithm>
#include <string>

#include "ConformSupport.h"
#include "Interchange/ExportToOMFHelper.h"
#include "Localization/LocString.h"
#include "SessionRecords/SessionInfo.h"
#include "zvcore/UTF16String.h"

namespace app {

namespace {

using TrackPtr = boost::intrusive_ptr<session::AudioTrackInfo>;

// Used when the session lists no master; the clip tracks are then numbered from 10001.
constexpr uint32_t kDefaultMasterTrackId = 10000;
/// More channels than any file holds: a track that claims more (a damaged session) makes mono
/// tracks for its first channels only.
constexpr uint32_t kMaxMonoTracksPerTrack = 1024;

// Indexed by channel number, in the same order PanValue assumes. It has six entries, so only
// tracks of two or six channels may look up a suffix here.
const char* const kChannelSuffixKeys[] = {
    "$$$/app/MultitrackDocument/Left=_L",
    "$$$/app/MultitrackDocument/Right=_R",
    "$$$/app/MultitrackDocument/Center=_C",
    "$$$/app/MultitrackDocument/LowFrequencyEffect=_LFE",
    "$$$/app/MultitrackDocument/LeftSurround=_Ls",
    "$$$/app/MultitrackDocument/RightSurround=_Rs",
};

/// The pan of channel `channel` of a track of `channelCount` channels: left -100, right +100.
float PanValue(uint32_t channelCount, uint32_t channel)
{
    if (channelCount == 2)
        return channel == 0 ? -100.0f : 100.0f;
    // Channels 0 and 4 are the left pair and 1 and 5 the right pair; 2 and 3, centre and low
    // frequency, stay in the middle.
    if (channelCount == 6) {
        switch (channel) {
        case 0:
        case 4:
            return -100.0f;
        case 1:
        case 5:
            return 100.0f;
        default:
            return 0.0f;
        }
    }
    // Other channel counts have no known sides, so their channels are all centred.
    return 0.0f;
}

// Builds a new panner on each call, with the pan as its single parameter, so no two mono tracks
// share one.
boost::intrusive_ptr<session::AudioComponentInfo> NewPanner(float pan)
{
    boost::intrusive_ptr<session::AudioComponentInfo> panner(new session::AudioComponentInfo);
    panner->identifier = u"Halvern.StereoPanner";
    panner->displayName = u"StereoPanner";
    boost::intrusive_ptr<session::AudioParameterInfo> parameter(new session::AudioParameterInfo);
    parameter->value = pan;
    panner->parameters.push_back(parameter);
    return panner;
}

} // namespace

void ExportToOMFHelper::ConformToMonoTracks()
{
    if (!mSessionInfo)
        return;
    // The master is looked for first, so the tracks listed before it output to it too.
    uint32_t masterTrackId = kDefaultMasterTrackId;
    // With several masters listed, the id of the last one is kept.
    for (const TrackPtr& track : mSessionInfo->audioTracks)
        if (track && track->trackType == session::kTrackType_Master)
            masterTrackId = track->id;

    TrackList tracks;
    // Order is kept. Old masters, tracks of other types and clip tracks without clips add nothing
    // to the new list, so they drop out of the session here.
    for (const TrackPtr& track : mSessionInfo->audioTracks)
        if (track)
            SplitTrackToMonoTracks(tracks, track, masterTrackId);
    mSessionInfo->videoTracks.clear();
    for (size_t i = 0; i < tracks.size(); ++i) {
        // Numbering follows the final order and replaces the ids the tracks came with. With master
        // 10000, the first three tracks get 10001, 10002 and 10003, so none takes the master's id.
        tracks[i]->id = masterTrackId + 1 + static_cast<uint32_t>(i);
        tracks[i]->index = static_cast<uint32_t>(i);
    }
    // Only the id of an old master survives; the track itself is new and stereo. It is added after
    // the numbering loop, which would otherwise overwrite its id.
    TrackPtr master(new session::AudioTrackInfo);
    master->id = masterTrackId;
    master->trackType = session::kTrackType_Master;
    master->audio.channelCount = 2;
    tracks.push_back(master);
    mSessionInfo->audioTracks = std::move(tracks);
}

void ExportToOMFHelper::SplitTrackToMonoTracks(TrackList& tracks, const TrackPtr& track, uint32_t masterTrackId)
{
    if (!track || track->trackType != session::kTrackType_AudioClip || track->clips.empty())
        return;
    const uint32_t channelCount = track->audio.channelCount;
    // A track that is already mono is passed on as the same object, keeping its name, output and
    // clips; only its id and index change later.
    if (channelCount == 1) {
        tracks.push_back(track);
        return;
    }
    const bool named = channelCount == 2 || channelCount == 6;
    // A track of 0 channels skips the loop and yields no mono track.
    const uint32_t count = std::min(channelCount, kMaxMonoTracksPerTrack);
    for (uint32_t channel = 0; channel < count; ++channel) {
        TrackPtr mono(new session::AudioTrackInfo);
        CopyToMonoTrack(*mono, *track, channel, masterTrackId);
        if (named) {
            // The suffix depends on the channel, so this replaces the plain name set by
            // CopyToMonoTrack, and the narrow copy is rebuilt from the result to match.
            mono->parameter.name = track->parameter.name + GetLocString(kChannelSuffixKeys[channel]);
            mono->parameter.narrowText = zvcore::UTF16to8(mono->parameter.name);
        } else {
            // Only the shown name is numbered; the narrow copy keeps the track's.
            mono->parameter.name = track->parameter.name + u"-" + zvcore::UTF8to16(std::to_string(channel));
        }
        tracks.push_back(mono);
    }
}

void ExportToOMFHelper::CopyToMonoTrack(session::AudioTrackInfo& monoTrack, const session::AudioTrackInfo& sourceTrack,
                                        uint32_t channel, uint32_t masterTrackId)
{
    // The id and index are provisional, as every channel's track gets the same ones here;
    // ConformToMonoTracks renumbers them.
    monoTrack.id = sourceTrack.id;
    monoTrack.index = sourceTrack.index;
    monoTrack.selected = sourceTrack.selected;
    monoTrack.parameter.height = sourceTrack.parameter.height;
    monoTrack.parameter.name = sourceTrack.parameter.name;
    monoTrack.parameter.narrowText = sourceTrack.parameter.narrowText;
    monoTrack.trackType = sourceTrack.trackType;
    monoTrack.audio.channelCount = 1;
    monoTrack.audio.solo = sourceTrack.audio.solo;
    monoTrack.audio.armedForRecord = sourceTrack.audio.armedForRecord;
    monoTrack.audio.inputMonitoring = sourceTrack.audio.inputMonitoring;
    monoTrack.audio.soloSafe = sourceTrack.audio.soloSafe;
    monoTrack.audio.outputTrackId = masterTrackId;
    monoTrack.audio.inputPortId = sourceTrack.audio.inputPortId;
    monoTrack.audio.outputPortId = sourceTrack.audio.outputPortId;
    // The pan needs the source's channel count, since the mono track's own is already 1. Channel 1
    // of a stereo source gets +100.
    monoTrack.audio.output = NewPanner(PanValue(sourceTrack.audio.channelCount, channel));
    monoTrack.automationVisibility = sourceTrack.automationVisibility;
    monoTrack.automationMode = sourceTrack.automationMode;

    monoTrack.clips.clear();
    monoTrack.clips.reserve(sourceTrack.clips.size());
    for (const auto& source : sourceTrack.clips) {
        if (!source)
            continue;
        // Each mono track gets its own clip objects, so a later change to one channel's clip does
        // not reach the others. They still refer to the same file through fileId.
        boost::intrusive_ptr<session::ClipInfo> clip(new session::ClipInfo);
        clip->index = source->index;
        clip->fileId = source->fileId;
        clip->sourceStart = source->sourceStart;
        clip->startTime = source->startTime;
        clip->duration = source->duration;
        clip->name = source->name;
        clip->looping = source->looping;
        clip->selected = source->selected;
        clip->lockedInTime = source->lockedInTime;
        clip->stretch = interchange::CopyStretch(source->stretch.get());
        clip->fadeIn = interchange::CopyFade(source->fadeIn.get());
        clip->fadeOut = interchange::CopyFade(source->fadeOut.get());
        clip->headCrossfadeClip = source->headCrossfadeClip;
        clip->tailCrossfadeClip = source->tailCrossfadeClip;
        interchange::CopyClipComponent(source->volume, clip->volume);
        // This entry is what sets the channels' clips apart: it pairs the mono track's only
        // channel, 0, with the source channel. The right side of a stereo track gets {0, 1}.
        clip->channelMap = {{0u, channel}};
        monoTrack.clips.push_back(clip);
    }
}

} // namespace app
