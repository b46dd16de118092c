#pragma once
// Session records of one clip: its placement, fades, stretch, components, properties and
// crossfade partners.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "SessionRecords/ComponentRecords.h"
#include "hbe/StretchParameters.h"
#include "hbe/VideoFormat.h"

namespace app::session {

/// A clip's fade in or out, the back end's fade parameters field by field.
struct FadeInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    FadeInfo();
    ~FadeInfo() override;

    /// Samples from the clip start.
    int64_t beginOffset = 0;
    int64_t endOffset = 0;
    /// Kept for the file formats: no snapshot writes it; the edit interfaces mark a fade in with it.
    bool flag0 = false;
    bool logarithmic = false;
    int32_t shape = 0;
    /// Kept for the file formats: no edit of a session writes it.
    float verticalModifier = 0.0f;
    bool symmetricLink = false;
};

/// A clip's time-stretch settings.
struct StretchInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    StretchInfo();
    ~StretchInfo() override;

    hbe::StretchParameters parameters;
};

/// The picture format of a video clip; a part of its clip record.
struct VideoFormatInfo {
    hbe::VideoFormat format;
};

/// A clip's property list; a part of its clip record.
struct PropertiesInfo {
    /// The property list in the foundation's serialized form.
    zvcore::UTF16String serializedProperties;
};

/// One clip of a track (audio or video).
struct ClipInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    ClipInfo();
    ~ClipInfo() override;

    /// The clip's position in its track's clip order.
    uint32_t index = 0;
    /// The WaveFileInfo::fileId of its source.
    uint32_t fileId = 0;
    /// Content in-point in the source.
    int64_t sourceStart = 0;
    int64_t startTime = 0;
    int64_t duration = 0;
    double hue = 153.0;
    zvcore::UTF16String name;
    bool looping = false;
    bool offline = false;
    bool selected = false;
    bool lockedInTime = false;
    uint32_t zOrder = 0;
    // Parts of the clip record itself (a session has many clips, and each is made, read and
    // freed at once): whatever presents one of them holds a reference to the clip. Never put one
    // of the components under a reference of its own.
    AudioComponentInfo volume;
    AudioComponentInfo mute;
    AudioComponentInfo output;
    PropertiesInfo properties;
    VideoFormatInfo videoFormat;
    // Null until requested.
    boost::intrusive_ptr<EffectsRackInfo> effectsRack;
    boost::intrusive_ptr<FadeInfo> fadeIn;
    boost::intrusive_ptr<FadeInfo> fadeOut;
    boost::intrusive_ptr<StretchInfo> stretch;
    /// Clip indices of the crossfade partners in the same track; 0xFFFFFFFF none.
    uint32_t headCrossfadeClip = 0xFFFFFFFF;
    uint32_t tailCrossfadeClip = 0xFFFFFFFF;
    bool autoCrossfadeAllowed = true;
    /// The back end's edit parameters of the clip, (key, value).
    std::vector<std::pair<uint32_t, uint32_t>> editParameters;
    /// The back-end clip's item list, handed over unchanged.
    std::vector<int64_t> clipItems;
    /// Clip channel to source channel: the clip's partial source channels.
    std::map<uint32_t, uint32_t> channelMap;
};

} // namespace app::session
