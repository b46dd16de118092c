#pragma once
// Session records of tracks: video tracks, audio clip tracks, buses, the master and the metronome
// track.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SessionRecords/ClipRecords.h"

namespace app::session {

enum TrackType : uint32_t {
    kTrackType_AudioClip = 1,
    kTrackType_Bus = 2,
    kTrackType_Master = 3,
    kTrackType_Metronome = 4,
    /// A new record: no type set.
    kTrackType_Unset = 10000,
};

/// Automation modes as a session record numbers them: 0 off, 1 read, 2 write, 3 latch, 4 touch.
/// The back end numbers latch 2, touch 3 and write 4; these two convert, other values pass as they
/// are.
constexpr uint32_t BackEndAutomationModeOf(uint32_t recordMode)
{
    switch (recordMode) {
    case 2:
        return 4;
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return recordMode;
    }
}
constexpr uint32_t RecordAutomationModeOf(uint32_t backEndMode)
{
    switch (backEndMode) {
    case 2:
        return 3;
    case 3:
        return 4;
    case 4:
        return 2;
    default:
        return backEndMode;
    }
}

/// What the view shows of a track.
struct TrackParameter : zvcore::utility::RefCountedObject, boost::noncopyable {
    TrackParameter();
    ~TrackParameter() override;

    uint32_t height = 0;
    zvcore::UTF16String name;
    /// Kept for the file formats: no edit of a session writes it.
    std::string narrowText;
    double hue = -1.0;
    bool minimized = false;
};

/// The part common to video and audio tracks.
struct TrackInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    TrackInfo();
    ~TrackInfo() override;

    /// The back-end track identifier, unique within its list.
    uint32_t id = 0;
    /// The track's position in the back end.
    uint32_t index = 0;
    bool selected = false;
    TrackParameter parameter;
    std::vector<boost::intrusive_ptr<ClipInfo>> clips;
};

/// A video track.
struct VideoTrackInfo : TrackInfo {
    VideoTrackInfo();
    ~VideoTrackInfo() override;
};

/// The mixer side of an audio track.
struct TrackAudioParameter : zvcore::utility::RefCountedObject, boost::noncopyable {
    TrackAudioParameter();
    ~TrackAudioParameter() override;

    uint32_t channelCount = 0;
    bool solo = false;
    bool armedForRecord = false;
    bool inputMonitoring = false;
    bool soloSafe = false;
    /// The bus or master the track feeds; 0xFFFFFFFF none.
    uint32_t outputTrackId = 0xFFFFFFFF;
    /// Kept for the file formats: no edit of a session writes these two. The second is the first
    /// channel of the track's channel assignment.
    uint32_t reserved32 = 0xFFFFFFFF;
    int64_t reserved64 = 0;
    /// Device ports; 0xFFFFFFFF none.
    uint32_t inputPortId = 0xFFFFFFFF;
    uint32_t outputPortId = 0xFFFFFFFF;
    // Created with the record; the equaliser starts disabled.
    boost::intrusive_ptr<AudioComponentInfo> volume;
    boost::intrusive_ptr<AudioComponentInfo> mute;
    boost::intrusive_ptr<AudioComponentInfo> output;
    boost::intrusive_ptr<AudioComponentInfo> eq;
};

/// An audio clip track, a bus, the master or the metronome track.
struct AudioTrackInfo : TrackInfo {
    AudioTrackInfo();
    ~AudioTrackInfo() override;

    TrackType trackType = kTrackType_Unset;
    TrackAudioParameter audio;
    // Null until requested.
    boost::intrusive_ptr<EffectsRackInfo> effectsRack;
    boost::intrusive_ptr<SendListInfo> sendList;
    /// The back end's edit parameters of the track, (key, value).
    std::vector<std::pair<uint32_t, uint32_t>> editParameters;
    uint8_t automationVisibility = 0;
    uint32_t automationMode = 1;
    uint8_t preRenderMode = 0;
    bool phaseInvert = false;
    bool sumToMono = false;
    bool visible = true;
    /// The name, without folder, of the track's pre-rendered file. Only stored here: a reader that
    /// takes it from a file must refuse separators and "..", or a session could name any file.
    zvcore::UTF16String preRenderedFileName;
};

} // namespace app::session
