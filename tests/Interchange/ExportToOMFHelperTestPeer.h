#pragma once
// The conform rules' tests reach the helper's private rules and settings through this peer, and
// build their session records through the edit interfaces, as a plug-in or the snapshot does.

#include <cstdint>

#include <gtest/gtest.h>

#include "Interchange/ExportToOMFHelper.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInterfaces.h"
#include "SessionTestSupport.h"

namespace app {

class ExportToOMFHelperTestPeer {
public:
    using ClipRange = ExportToOMFHelper::ClipRange;
    using ClipChannelMap = ExportToOMFHelper::ClipChannelMap;
    using TrackList = ExportToOMFHelper::TrackList;

    explicit ExportToOMFHelperTestPeer(boost::intrusive_ptr<session::SessionInfo> record = nullptr)
        : mHelper(new ExportToOMFHelper)
    {
        mHelper->mSessionInfo = std::move(record);
    }

    void SetHandleLength(uint32_t samples) { mHelper->mHandleLength = samples; }
    void SetWholeFiles(bool whole) { mHelper->mWholeFiles = whole; }
    void SetTargetRate(uint32_t rate) { mHelper->mSampleTypeParameters.targetSampleRate = int32_t(rate); }

    void CheckAndTrimOverlappedClips() { mHelper->CheckAndTrimOverlappedClips(); }
    ClipRange GetClipRange(session::ClipInfo& clip, int64_t fileDuration, uint32_t fileChannels, bool secondPass)
    {
        return mHelper->GetClipRange(clip, fileDuration, fileChannels, secondPass);
    }
    static bool IsDefaultClipChannelMap(const ClipChannelMap& map, uint32_t channels)
    {
        return ExportToOMFHelper::IsDefaultClipChannelMap(map, channels);
    }
    void ConformToMonoTracks() { mHelper->ConformToMonoTracks(); }
    void SplitTrackToMonoTracks(TrackList& tracks, const boost::intrusive_ptr<session::AudioTrackInfo>& track,
                                uint32_t master)
    {
        mHelper->SplitTrackToMonoTracks(tracks, track, master);
    }
    void ConvertRecordToTargetRate() { mHelper->ConvertRecordToTargetRate(); }
    static int64_t GetNewSampleIndex(int64_t position, uint32_t newRate, uint32_t oldRate)
    {
        return ExportToOMFHelper::GetNewSampleIndex(position, newRate, oldRate);
    }

private:
    boost::intrusive_ptr<ExportToOMFHelper> mHelper;
};

} // namespace app

namespace omftest {

using hvtest::Take;

/// A new record with an edit session over it.
struct Record {
    Record() : info(new app::session::SessionInfo), edit(app::CreateEditSession(info, {})) {}

    /// A clip track of `channels` channels.
    hsdk::InterfacePtr<hses::IEditAudioTrack> AddTrack(uint32_t id, uint32_t channels, const char16_t* name = u"T",
                                                       uint32_t type = app::session::kTrackType_AudioClip)
    {
        auto track = Take(edit->AddAudioTrack(id));
        EXPECT_TRUE(track);
        track->SetTrackType(type);
        track->SetChannelCount(channels);
        track->SetName(name);
        return track;
    }

    const boost::intrusive_ptr<app::session::AudioTrackInfo>& Track(size_t i) const { return info->audioTracks.at(i); }

    boost::intrusive_ptr<app::session::SessionInfo> info;
    hsdk::InterfacePtr<hses::IEditSession> edit;
};

/// A clip at `start` for `duration` samples from `source` in its file.
inline hsdk::InterfacePtr<hses::IEditAudioClip> AddClip(hses::IEditAudioTrack& track, uint32_t id, int64_t start,
                                                        int64_t duration, int64_t source = 0, uint32_t zOrder = 0)
{
    auto clip = Take(track.AddClip(id));
    EXPECT_TRUE(clip);
    clip->SetStartTime(start);
    clip->SetDuration(duration);
    clip->SetContentInPoint(source);
    clip->SetZOrder(zOrder);
    return clip;
}

/// A keyframe of the clip's volume envelope.
inline void AddVolumeKeyframe(hses::IEditAudioClip& clip, int64_t time, float value = 0.5f)
{
    const auto volume = Take(clip.GetVolumeComponent());
    Take(volume->GetParameterKeyframes(0))->AddKeyframe(value, time, 1, 2);
}

/// The time of the first keyframe of the clip's volume envelope; -1 for none.
inline int64_t FirstVolumeKeyframe(const app::session::ClipInfo& clip)
{
    if (clip.volume.parameters.empty() || !clip.volume.parameters[0] ||
        clip.volume.parameters[0]->keyframes.empty())
        return -1;
    return clip.volume.parameters[0]->keyframes[0].time;
}

} // namespace omftest
