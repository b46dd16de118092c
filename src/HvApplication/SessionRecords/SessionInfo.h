#pragma once
// The session records: the plain-data description of one multitrack session, independent of the
// live back-end model. The multitrack document fills them, the session interfaces read and write
// them, the opener builds a document from them and the exporters hand them on.
//
// Reference records (the ...Info structs) are held by boost::intrusive_ptr and never copied; a
// record owns everything it points to, with no back pointers. Clips name files by fileId, sends
// tracks by destinationTrackId, crossfades and clip-group items clips by their index in a track.
// Times and lengths are samples at the session's rate.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "SessionRecords/TrackRecords.h"
#include "hbe/Marker.h"
#include "hbe/MetronomeBeatType.h"
#include "hbe/MetronomeSoundType.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvmediatypes/utility/TimecodeFormat.h"

namespace app::session {

/// Selection, view, time display and mixing options of a session.
struct SessionState {
    SessionState();
    SessionState(const SessionState& other);
    SessionState& operator=(const SessionState& other);
    void Swap(SessionState& other);

    int64_t selectionStart = 0;
    int64_t selectionLength = 0;
    int64_t viewStart = 0;
    int64_t viewLength = 0;
    int32_t trackControlsWidth = 0;
    int32_t verticalScrollOffset = 0;
    // Time display.
    zvmediatypes::utility::TimecodeFormat timecodeFormat = zvmediatypes::utility::TimecodeFormat(0);
    int32_t timeValue1 = 0;
    bool timeFlag1 = false;
    bool timeFlag2 = false;
    int32_t timeValue2 = 0;
    bool followsTimeDefaults = false;
    // Tempo.
    double beatTempo = 0.0;
    int32_t beatValue1 = 0;
    int32_t beatValue2 = 0;
    int32_t beatValue3 = 0;
    int64_t playPosition = 0;
    int64_t smpteStart = 0;
    // Mixing options.
    bool stereoPanModeLogarithmic = false;
    /// -10000.0: not set.
    double panPower = -10000.0;
};

/// The XMP packet of a session.
struct SessionMetadata {
    SessionMetadata();
    SessionMetadata(const SessionMetadata& other);
    SessionMetadata& operator=(const SessionMetadata& other);
    void Swap(SessionMetadata& other);

    zvcore::UTF16String xmpPacket;
};

/// The audio device a session was made with, and the names of its ports.
struct DeviceInfo {
    using PortMap = std::map<uint32_t, zvcore::UTF16String>;

    DeviceInfo();
    DeviceInfo(const DeviceInfo& other);
    DeviceInfo& operator=(const DeviceInfo& other);
    void Swap(DeviceInfo& other);

    zvcore::UTF16String inputDeviceId;
    PortMap inputPorts;
    zvcore::UTF16String outputDeviceId;
    PortMap outputPorts;
};

/// One media file the session refers to.
struct WaveFileInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    WaveFileInfo();
    ~WaveFileInfo() override;

    /// The number clips refer to; a file's place in the list is not its identifier.
    uint32_t fileId = 0;
    zvcore::UTF16String path;
    zvcore::utility::Guid documentId;
    /// Samples.
    int64_t duration = 0;
    /// The media-import handler that opened the file.
    zvcore::utility::Guid importHandlerId;
    /// The asset specifier's private settings.
    zvcore::UTF16String privateSettings;
};

/// One member of a clip group.
struct ClipGroupItem {
    ClipGroupItem();
    ClipGroupItem(const ClipGroupItem& other);
    ClipGroupItem& operator=(const ClipGroupItem& other);
    void Swap(ClipGroupItem& other);

    uint32_t trackId = 0;
    uint32_t clipIndex = 0;
};

/// A clip group.
struct ClipGroupInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    ClipGroupInfo();
    ~ClipGroupInfo() override;

    uint32_t id = 0;
    zvcore::UTF16String name;
    double hue = 0.0;
    std::vector<ClipGroupItem> items;
};

/// The metronome's settings and its track.
struct MetronomeInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    MetronomeInfo();
    ~MetronomeInfo() override;

    bool enabled = false;
    hbe::MetronomeSoundType soundType = hbe::kMetronomeSoundType_Tick;
    std::vector<hbe::MetronomeBeatType> pattern;
    /// Null until requested.
    boost::intrusive_ptr<AudioTrackInfo> track;
};

/// A whole session: the root of the records.
struct SessionInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    /// Keys and values in UTF-8, as the document keeps its properties.
    using PropertyMap = std::map<std::string, std::string>;

    SessionInfo();
    ~SessionInfo() override;

    /// The name the back-end multitrack sequence reports.
    zvcore::UTF16String name;
    /// The multitrack asset's format description.
    zvcore::UTF16String formatDescription;
    /// Kept for the file formats: no edit of a session writes it.
    float reservedFloat = 1.0f;
    /// Hz.
    uint32_t sampleRate = 0;
    std::vector<boost::intrusive_ptr<WaveFileInfo>> files;
    /// In visiting order.
    std::vector<boost::intrusive_ptr<VideoTrackInfo>> videoTracks;
    /// Clip tracks, buses and the master, in visiting order.
    std::vector<boost::intrusive_ptr<AudioTrackInfo>> audioTracks;
    /// Mono for 1 channel, stereo for 2, 5.1 for 6; empty for any other count.
    std::vector<zvmediatypes::AudioChannelDescription> masterChannels;
    /// Samples.
    int64_t duration = 0;
    SessionState state;
    SessionMetadata metadata;
    DeviceInfo device;
    /// 8, 16, 24 or 32; 0 for an unknown sample type.
    uint32_t bitDepth = 32;
    hbe::MarkerList markers;
    /// Kept for the file formats: no edit of a session writes it. The interchange export sets it
    /// when the audio is to go into the file; plug-ins read it as the embed flag.
    bool reservedFlag = false;
    std::vector<boost::intrusive_ptr<ClipGroupInfo>> clipGroups;
    MetronomeInfo metronome;
    PropertyMap properties;
};

} // namespace app::session
