#pragma once
// Prepares a multitrack session for the OMF interchange export: the edits of the session record
// that make it fit for the export (clips of one track stop overlapping, each clip's needed range
// with handles, one mono track per channel with a stereo master after them, every position at the
// target rate).

#include <cstdint>
#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/ConvertSampleTypeParameters.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

namespace session {
struct AudioTrackInfo;
struct ClipInfo;
struct SessionInfo;
} // namespace session

class ExportToOMFHelperTestPeer;

/// One export; not reused for a second. Main thread only.
class ExportToOMFHelper : public zvcore::utility::RefCountedObject {
public:
    /// A clip's channel map: clip channel to file channel.
    using ClipChannelMap = std::map<uint32_t, uint32_t>;
    using TrackList = std::vector<boost::intrusive_ptr<session::AudioTrackInfo>>;

    ExportToOMFHelper();
    ExportToOMFHelper(const ExportToOMFHelper& other);
    ExportToOMFHelper(ExportToOMFHelper&& other) noexcept;
    ~ExportToOMFHelper() override;

    /// The record rules that need no file, on `record` in place: overlap trimming, the mono split
    /// and the move to `targetRate` (0 keeps the record's rate). The helper's settings and files are
    /// left alone; a null record does nothing. For showing what the export makes of a session.
    void PreviewRecordConform(const boost::intrusive_ptr<session::SessionInfo>& record, uint32_t targetRate);

private:
    friend class ExportToOMFHelperTestPeer;

    /// What a clip needs of its file: the selection [start, start + length) and whether the
    /// selection must become a file of its own.
    struct ClipRange {
        int64_t start = 0;
        int64_t length = 0;
        bool needsOwnFile = false;
        /// The clip's channel map as it was; in the second pass the clip's own map is emptied.
        ClipChannelMap channelMap;
    };

    // Overlap trimming.
    /// Every audio track's clips: where two clips that are not crossfade partners overlap, the
    /// one lower in z-order is shortened, cut at its head, split around the higher one or
    /// removed; clips of no length and offline clips are removed.
    void CheckAndTrimOverlappedClips();

    // Clip ranges.
    /// The rule both clip passes use for one clip of a file of `fileDuration` samples and
    /// `fileChannels` channels: shortens a clip that runs past the file, moves its source offset
    /// and keyframes onto the selection in the second pass and empties its channel map there.
    ClipRange GetClipRange(session::ClipInfo& clip, int64_t fileDuration, uint32_t fileChannels, bool secondPass) const;
    /// Whether the clip plays its file's channels unchanged: an empty map, or one entry per
    /// channel mapping each to itself.
    static bool IsDefaultClipChannelMap(const ClipChannelMap& channelMap, uint32_t channelCount);

    // Mono tracks.
    /// Replaces the record's audio tracks with one mono track per channel of every clip track that
    /// has clips, renumbered after the master, and a stereo master last; empties the video tracks.
    void ConformToMonoTracks();
    /// Appends the mono tracks of `track` to `tracks` (nothing for a track that is not a clip
    /// track with clips; a mono track itself).
    void SplitTrackToMonoTracks(TrackList& tracks, const boost::intrusive_ptr<session::AudioTrackInfo>& track,
                                uint32_t masterTrackId);
    /// Fills `monoTrack` with channel `channel` of `sourceTrack`, panned to the channel's side and
    /// output to `masterTrackId`.
    void CopyToMonoTrack(session::AudioTrackInfo& monoTrack, const session::AudioTrackInfo& sourceTrack,
                         uint32_t channel, uint32_t masterTrackId);

    // Sample-rate change.
    /// The record at the target rate: its rate set, every position rescaled when it differs.
    void ConvertRecordToTargetRate();
    /// `position` at `newRate` (rounded half up), the position unchanged when `oldRate` is 0.
    static int64_t GetNewSampleIndex(int64_t position, uint32_t newRate, uint32_t oldRate);

    // Settings.
    /// The target of the conversion; its rate is the session's rate after the export.
    hbe::ConvertSampleTypeParameters mSampleTypeParameters;
    /// Clips keep their whole source file, no handles.
    bool mWholeFiles = false;
    /// Samples kept before and after each clip, at the session's rate.
    uint32_t mHandleLength = 0;

    // The export.
    boost::intrusive_ptr<session::SessionInfo> mSessionInfo;
};

} // namespace app
