#pragma once
// Session records of mixer and effect components: parameters with their keyframes, sends and
// effects racks. Plain data filled and read through the session interfaces; no behaviour beyond
// the growth rule of a component's parameter list.

#include <cstdint>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app::session {

/// One automation point of a parameter: a value held in its parameter's list (a session has many
/// of them, and a list of values is made, read and freed at once).
struct Keyframe {
    float value = 0.0f;
    /// Samples at the session's rate.
    int64_t time = 0;
    /// The back-end keyframe's two flag bytes, copied unchanged.
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
};

/// One parameter of a component, with its automation.
struct AudioParameterInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    AudioParameterInfo();
    ~AudioParameterInfo() override;

    float value = 0.0f;
    std::vector<Keyframe> keyframes;
    bool splinesEnabled = false;
    bool safeDuringWrite = false;
    zvcore::UTF16String name;
};

/// One mixer or effect component: a fader, mute, output or equaliser stage, an effect or a send.
struct AudioComponentInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    /// The editor window's place.
    struct EditorRect {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
    };

    AudioComponentInfo();
    ~AudioComponentInfo() override;

    /// Indexed by parameter number; entries never written stay null (GetOrCreateParameter).
    std::vector<boost::intrusive_ptr<AudioParameterInfo>> parameters;
    /// The effect's preset chunk.
    std::vector<uint8_t> presetData;
    zvcore::UTF16String displayName;
    /// The component's identifier; for an effect, the filter identifier.
    zvcore::UTF16String identifier;
    zvcore::utility::Guid componentGuid;
    bool editorVisible = false;
    bool enabled = true;
    EditorRect editorRect;
};

/// The highest parameter number a component record takes. Numbers come from plug-ins and session
/// files, so the list never grows past this however large a number they give.
inline constexpr uint32_t kMaxParameterIndex = 65535;

/// The parameter record at `index`, made on first use: a shorter list first grows to index + 1
/// with empty entries. Null, with nothing grown, for an index above kMaxParameterIndex.
boost::intrusive_ptr<AudioParameterInfo> GetOrCreateParameter(AudioComponentInfo& component, uint32_t index);

/// One send of a track; its base part carries the send's own parameters.
struct AudioSendComponentInfo : AudioComponentInfo {
    AudioSendComponentInfo();
    ~AudioSendComponentInfo() override;

    uint32_t sendIndex = 0;
    uint32_t destinationTrackId = 0;
    /// The destination rack's slot fed as side chain; 0xFFFFFFFF none.
    uint32_t sideChainSlot = 0xFFFFFFFF;
    bool preFader = false;
    /// Kept for the file formats: no edit of a session writes it. Created with the send.
    boost::intrusive_ptr<AudioComponentInfo> extraComponent;
    /// Created with the send.
    boost::intrusive_ptr<AudioComponentInfo> output;
};

/// The sends of a track.
struct SendListInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    SendListInfo();
    ~SendListInfo() override;

    std::vector<boost::intrusive_ptr<AudioSendComponentInfo>> sends;
};

/// One occupied slot of an effects rack.
struct EffectSlotInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    /// (channel, mapped channel).
    using ChannelMap = std::vector<std::pair<int32_t, int32_t>>;

    EffectSlotInfo();
    ~EffectSlotInfo() override;

    /// Created with the slot.
    boost::intrusive_ptr<AudioComponentInfo> component;
    uint32_t slotIndex = 0;
    bool enabled = false;
    /// Channel count of the effect's side-chain input.
    uint32_t sideChainChannels = 0;
    /// The effect's channel maps of directions 0 and 1; empty is the default map.
    ChannelMap channelMap0;
    ChannelMap channelMap1;
};

/// The effects rack of a track or clip.
struct EffectsRackInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    EffectsRackInfo();
    ~EffectsRackInfo() override;

    /// The rack's own component group and its input and output stages, created with the rack.
    boost::intrusive_ptr<AudioComponentInfo> mix;
    boost::intrusive_ptr<AudioComponentInfo> input;
    boost::intrusive_ptr<AudioComponentInfo> output;
    std::vector<boost::intrusive_ptr<EffectSlotInfo>> effects;
    bool preFader = false;
};

} // namespace app::session
