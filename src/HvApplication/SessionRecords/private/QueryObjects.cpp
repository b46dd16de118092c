// The query objects: read-only views of a session record for plug-ins and the opener. Each holds
// a counted reference to the record it presents (or to the clip that holds it as a part), so a
// plug-in may keep a sub-object after the session object is gone. Getters that make objects or strings return them without a reference
// for the receiver (null when making them fails).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/private/SessionObjects.h"
#include "zvcore/utility/FaderTranslator.h"

namespace app::session {

namespace {

// Copying a Ptr adds a reference to the record and moving one hands its reference over. The
// constructors below take it by value and move it into their member, so a caller that is done with
// its pointer pays for no extra count.
template <class T>
using Ptr = boost::intrusive_ptr<T>;

/// The entry at `index` of a list of records, or null.
template <class List>
auto EntryAt(const List& list, uint32_t index) -> typename List::value_type
{
    // The size is tested first, so an index past the end, or any index into an empty list, gives a
    // null entry instead of an out-of-range read. With 3 entries, index 2 gives the last one and
    // index 3 gives null. A null stored in the list looks the same to the caller.
    return index < list.size() ? list[index] : typename List::value_type();
}

// Writes an optional output: a null `out` means that the caller does not want this value, and its
// other outputs are still filled. `Out` is deduced from both arguments, so the value must have
// exactly the type pointed to. That is why some calls cast, as in `uint32_t(1)`.
template <class Out>
void Put(Out* out, Out value)
{
    if (out)
        *out = value;
}

// A nil identifier becomes an empty string, so the receiver need not recognise a text made of
// zeros. A null result therefore means that making the string failed, not that there is no
// identifier.
hsdk::IString* GuidString(const zvcore::utility::Guid& guid)
{
    if (guid.IsNil())
        return NewString({});
    // The text is made in place: a session hands out one per component.
    const std::array<char16_t, 37> text = guid.AsText();
    // The last of the 37 units is left out of the view, which leaves the 36 units of the
    // identifier's text.
    return NewString(std::u16string_view(text.data(), text.size() - 1));
}

hsdk::IString* Utf8String(const std::string& text)
{
    // The conversion allocates and can throw, so it has to run inside the lambda. Converted
    // outside and passed in, a throw would go round the guard and its null answer.
    return Guarded("UTF-8 text", static_cast<hsdk::IString*>(nullptr),
                   [&] { return NewString(zvcore::UTF8to16(text)); });
}

/// The index-th port of a map, in ascending identifier order.
const DeviceInfo::PortMap::value_type* PortAt(const DeviceInfo::PortMap& ports, uint32_t index)
{
    // The iterator is stepped from the beginning, so a call costs time in proportion to `index`.
    // The range test must come first, because stepping past the end is undefined. The result
    // points into the map, so it is good only while that entry stays there; PortID and PortName
    // use it at once and do not keep it.
    return index < ports.size() ? &*std::next(ports.begin(), index) : nullptr;
}

hses::IQueryAudioComponent* NewQueryComponent(HeldRecord<AudioComponentInfo> component);
hses::IQueryAudioTrack* NewQueryAudioTrack(Ptr<AudioTrackInfo> track);

// --- components

class QueryKeyframeList final : public hsdk::InterfaceImpl<hses::IQueryKeyframeList, QueryKeyframeList> {
public:
    // The parameter must not be null, as the getters follow it without a test.
    // GetParameterKeyframes makes a list only for a parameter it has found.
    explicit QueryKeyframeList(Ptr<AudioParameterInfo> parameter) : mRecord(std::move(parameter)) {}

    uint32_t GetKeyframeCount() override { return uint32_t(mRecord->keyframes.size()); }
    bool AreSplinesEnabled() override { return mRecord->splinesEnabled; }
    void GetKeyframe(uint32_t index, float* value, int64_t* time, uint8_t* flag1, uint8_t* flag2) override
    {
        // An index past the last keyframe leaves all four outputs as they were and reports
        // nothing. The caller has to stay below GetKeyframeCount or set its variables beforehand.
        if (index >= mRecord->keyframes.size())
            return;
        const Keyframe& keyframe = mRecord->keyframes[index];
        Put(value, keyframe.value);
        Put(time, keyframe.time);
        Put(flag1, keyframe.flag1);
        Put(flag2, keyframe.flag2);
    }

private:
    Ptr<AudioParameterInfo> mRecord;
};

// Answers as a missing component when the record is null: counts 0, strings empty, enabled.
class QueryAudioComponent final : public hsdk::InterfaceImpl<hses::IQueryAudioComponent, QueryAudioComponent> {
public:
    // Null is allowed here, unlike in most classes of this kind, so a new getter must test
    // `mRecord` or go through Parameter before it reads the record.
    explicit QueryAudioComponent(HeldRecord<AudioComponentInfo> component) : mRecord(std::move(component)) {}

    hsdk::IString* GetComponentID() override { return mRecord ? NewString(mRecord->identifier) : NewString({}); }
    hsdk::IString* GetDisplayName() override { return mRecord ? NewString(mRecord->displayName) : NewString({}); }
    uint32_t GetParameterCount() override { return mRecord ? uint32_t(mRecord->parameters.size()) : 0; }
    // The result tells whether the parameter exists, not whether a value was written. A null
    // `value` with a valid index still gives true.
    bool GetParameterValue(uint32_t index, float* value) override
    {
        const Ptr<AudioParameterInfo> parameter = Parameter(index);
        if (!parameter)
            return false;
        Put(value, parameter->value);
        return true;
    }
    // An index without a parameter gives null here, while GetComponentID and GetDisplayName answer
    // a missing record with an empty string. The receiver has to test the pointer.
    hsdk::IString* GetParameterName(uint32_t index) override
    {
        const Ptr<AudioParameterInfo> parameter = Parameter(index);
        return parameter ? NewString(parameter->name) : nullptr;
    }
    hses::IQueryKeyframeList* GetParameterKeyframes(uint32_t index) override
    {
        // Left non-const so that the reference can be moved into the list; from a const pointer
        // std::move would quietly copy. The list holds the parameter itself, so it can outlive
        // this component object.
        Ptr<AudioParameterInfo> parameter = Parameter(index);
        return parameter ? NewObject<QueryKeyframeList>(std::move(parameter)) : nullptr;
    }
    uint32_t GetStateSize() override { return mRecord ? uint32_t(mRecord->presetData.size()) : 0; }
    // No length is passed, so the buffer must have room for the number of bytes GetStateSize
    // gives. The two calls belong together, with the size asked for first.
    bool GetState(uint8_t* buffer) override
    {
        // A null buffer is refused only when there are bytes to copy. A component with empty
        // preset data answers true and writes nothing, while a missing record answers false.
        if (!mRecord || (!buffer && !mRecord->presetData.empty()))
            return false;
        // With empty data either pointer may be null, and memcpy must not be given a null pointer
        // even for zero bytes.
        if (!mRecord->presetData.empty())
            std::memcpy(buffer, mRecord->presetData.data(), mRecord->presetData.size());
        return true;
    }
    bool IsEditorVisible() override { return mRecord && mRecord->editorVisible; }
    void GetEditorRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override
    {
        // A missing record supplies a default-made rectangle, so the four outputs are written in
        // both cases and the caller never reads stale edges.
        const AudioComponentInfo::EditorRect rect = mRecord ? mRecord->editorRect : AudioComponentInfo::EditorRect();
        Put(left, rect.left);
        Put(top, rect.top);
        Put(right, rect.right);
        Put(bottom, rect.bottom);
    }
    bool IsEnabled() override { return !mRecord || mRecord->enabled; }
    // An unknown index gives false, the same answer as for a parameter whose flag is off. The
    // caller cannot tell the two apart from this result.
    bool IsParameterSafeDuringWrite(uint32_t index) override
    {
        const Ptr<AudioParameterInfo> parameter = Parameter(index);
        return parameter && parameter->safeDuringWrite;
    }
    hsdk::IString* GetComponentGuid() override
    {
        return GuidString(mRecord ? mRecord->componentGuid : zvcore::utility::Guid());
    }

private:
    // The getters that take an index go through here, so a missing record and an index out of
    // range both reach them as one null to test.
    Ptr<AudioParameterInfo> Parameter(uint32_t index) const
    {
        return mRecord ? EntryAt(mRecord->parameters, index) : nullptr;
    }

    HeldRecord<AudioComponentInfo> mRecord;
};

// An object is made even for a null component, and it then answers as a missing one. NewQueryRack
// and NewQueryAudioTrack differ in that they return null for a null record. Code that gets a
// component through here therefore sees null only when making the object fails.
hses::IQueryAudioComponent* NewQueryComponent(HeldRecord<AudioComponentInfo> component)
{
    return NewObject<QueryAudioComponent>(std::move(component));
}

class QueryEffect final : public hsdk::InterfaceImpl<hses::IQueryEffect, QueryEffect> {
public:
    // The slot must not be null. GetEffect in the rack object tests the entry before it makes one
    // of these.
    explicit QueryEffect(Ptr<EffectSlotInfo> slot) : mRecord(std::move(slot)) {}

    uint32_t GetSlot() override { return mRecord->slotIndex; }
    bool GetSlotFlag() override { return mRecord->enabled; }
    // A slot without a component still yields an object, which reports empty strings and counts of
    // 0.
    hses::IQueryAudioComponent* GetComponent() override { return NewQueryComponent(mRecord->component); }
    uint32_t GetInputMapCount() override { return uint32_t(mRecord->channelMap0.size()); }
    void GetInputMapEntry(uint32_t index, int32_t* first, int32_t* second) override
    {
        Entry(mRecord->channelMap0, index, first, second);
    }
    uint32_t GetOutputMapCount() override { return uint32_t(mRecord->channelMap1.size()); }
    void GetOutputMapEntry(uint32_t index, int32_t* first, int32_t* second) override
    {
        Entry(mRecord->channelMap1, index, first, second);
    }
    uint32_t GetChannelValue() override { return mRecord->sideChainChannels; }

private:
    // Serves both the input and the output map. An index out of range leaves the two outputs
    // untouched. For a map holding (0, 2) and (1, 3), index 1 writes 1 and 3, and index 2 writes
    // nothing.
    static void Entry(const EffectSlotInfo::ChannelMap& map, uint32_t index, int32_t* first, int32_t* second)
    {
        if (index >= map.size())
            return;
        Put(first, map[index].first);
        Put(second, map[index].second);
    }

    Ptr<EffectSlotInfo> mRecord;
};

// Answers as an empty rack when the record is null.
class QueryEffectsRack final : public hsdk::InterfaceImpl<hses::IQueryEffectsRack, QueryEffectsRack> {
public:
    explicit QueryEffectsRack(Ptr<EffectsRackInfo> rack) : mRecord(std::move(rack)) {}

    // The rack's `mix` is what is presented as the group component. As with the input and output
    // components, one that is absent is answered with an object that reports itself missing, not
    // with null.
    hses::IQueryAudioComponent* GetGroupComponent() override { return NewQueryComponent(mRecord ? mRecord->mix : nullptr); }
    hses::IQueryAudioComponent* GetGroupInputComponent() override
    {
        return NewQueryComponent(mRecord ? mRecord->input : nullptr);
    }
    hses::IQueryAudioComponent* GetGroupOutputComponent() override
    {
        return NewQueryComponent(mRecord ? mRecord->output : nullptr);
    }
    bool IsPreFader() override { return mRecord && mRecord->preFader; }
    uint32_t GetEffectCount() override { return mRecord ? uint32_t(mRecord->effects.size()) : 0; }
    // `index` is the place in the list of effects, while the result is the slot number stored in
    // that entry. With effects in slots 0 and 3, index 1 gives 3. An index out of range gives 0,
    // which can also be a real slot, so check against GetEffectCount first.
    uint32_t GetEffectSlot(uint32_t index) override
    {
        const Ptr<EffectSlotInfo> slot = Slot(index);
        return slot ? slot->slotIndex : 0;
    }
    hses::IQueryEffect* GetEffect(uint32_t index) override
    {
        Ptr<EffectSlotInfo> slot = Slot(index);
        return slot ? NewObject<QueryEffect>(std::move(slot)) : nullptr;
    }

private:
    Ptr<EffectSlotInfo> Slot(uint32_t index) const { return mRecord ? EntryAt(mRecord->effects, index) : nullptr; }

    Ptr<EffectsRackInfo> mRecord;
};

// No rack and an empty rack are told apart: the first gives null, the second an object whose
// effect count is 0. The pointer is copied into the new object, so the clip or track keeps its own
// reference.
hses::IQueryEffectsRack* NewQueryRack(const Ptr<EffectsRackInfo>& rack)
{
    return rack ? NewObject<QueryEffectsRack>(rack) : nullptr;
}

class QuerySend final : public hsdk::InterfaceImpl<hses::IQuerySend, QuerySend> {
public:
    explicit QuerySend(Ptr<AudioSendComponentInfo> send) : mRecord(std::move(send)) {}

    uint32_t GetSendIndex() override { return mRecord->sendIndex; }
    uint32_t GetDestinationTrackID() override { return mRecord->destinationTrackId; }
    bool IsPreFader() override { return mRecord->preFader; }
    // The send record itself serves as the component, so this object and the new one present the
    // same record, each with a reference of its own. GetOutputComponent presents a separate record
    // held by the send.
    hses::IQueryAudioComponent* GetSendComponent() override { return NewQueryComponent(mRecord); }
    hses::IQueryAudioComponent* GetOutputComponent() override { return NewQueryComponent(mRecord->output); }
    uint32_t GetSendChannel() override { return mRecord->sideChainSlot; }
    /// Slot 9, past the interface's own slots.
    virtual hses::IQueryAudioComponent* GetSecondComponent() { return NewQueryComponent(mRecord->extraComponent); }

private:
    Ptr<AudioSendComponentInfo> mRecord;
};

class QuerySendList final : public hsdk::InterfaceImpl<hses::IQuerySendList, QuerySendList> {
public:
    // The list must not be null; GetSendList in the track object tests for it before it makes this
    // object.
    explicit QuerySendList(Ptr<SendListInfo> list) : mRecord(std::move(list)) {}

    uint32_t GetSendCount() override { return uint32_t(mRecord->sends.size()); }
    hses::IQuerySend* GetSend(uint32_t index) override
    {
        Ptr<AudioSendComponentInfo> send = EntryAt(mRecord->sends, index);
        return send ? NewObject<QuerySend>(std::move(send)) : nullptr;
    }

private:
    Ptr<SendListInfo> mRecord;
};

// --- clips

class QueryFade final : public hsdk::InterfaceImpl<hses::IQueryFade, QueryFade> {
public:
    explicit QueryFade(Ptr<FadeInfo> fade) : mRecord(std::move(fade)) {}

    // The start and end times are the fade's stored offsets, passed on unchanged. This object does
    // not add the clip's position to them.
    int64_t GetStartTime() override { return mRecord->beginOffset; }
    int64_t GetEndTime() override { return mRecord->endOffset; }
    // The stored flag is turned into a number the other way round: a logarithmic fade gives 0 and
    // any other gives 1.
    int32_t GetCurveType() override { return mRecord->logarithmic ? 0 : 1; }
    int32_t GetShape() override { return mRecord->shape; }
    // Inverted like the curve type: a fade with the symmetric link set gives 0, and one without it
    // gives 1.
    int32_t GetSecondCurveFlag() override { return mRecord->symmetricLink ? 0 : 1; }

private:
    Ptr<FadeInfo> mRecord;
};

// Readers get values within the ranges the stretch settings allow, whatever a file held.
class QueryStretch final : public hsdk::InterfaceImpl<hses::IQueryStretch, QueryStretch> {
public:
    explicit QueryStretch(Ptr<StretchInfo> stretch) : mRecord(std::move(stretch)) {}

    uint32_t GetMode() override { return Choice(mRecord->parameters.stretchMode); }
    uint32_t GetType() override { return Choice(mRecord->parameters.stretchType); }
    // A stored 10.0 reads as 8.0, a stored 0.0 as 0.125, and a value that is not a number as 1.0,
    // which leaves the length unchanged. The record itself is not altered, so it may still hold a
    // value other than the one given here.
    double GetRatio() override { return Within(mRecord->parameters.stretchRatio, 0.125, 8.0, 1.0); }
    // Limited in the same way to 36 either side of zero; a value that is not a number reads as
    // 0.0, no adjustment.
    double GetPitchAdjustment() override { return Within(mRecord->parameters.pitchAdjustment, -36.0, 36.0, 0.0); }
    uint32_t GetQuality() override { return Choice(mRecord->parameters.stretchQuality); }
    uint32_t GetTransientSensitivity() override
    {
        // Naming uint32_t gives the value and both bounds one type, which std::clamp requires. A
        // stored 0 reads as 1 and a stored 250 as 100.
        return std::clamp<uint32_t>(mRecord->parameters.transientSensitivity, 1, 100);
    }
    uint32_t GetWindowSize() override { return std::clamp<uint32_t>(mRecord->parameters.adaptiveWindowSize, 10, 100); }
    bool GetPreserveFormants() override { return mRecord->parameters.preserveFormants; }

private:
    // The valid choices are 0, 1 and 2. Anything above falls back to 0 and not to the nearest
    // bound, so 3 gives 0 and not 2, since these numbers select a kind and do not measure an
    // amount.
    static uint32_t Choice(uint32_t value) { return value <= 2 ? value : 0; }
    static double Within(double value, double low, double high, double unset)
    {
        // The test for a value that is not a number has to come before the clamp: comparisons with
        // it are false, so std::clamp would hand it through. Infinities need no case of their own,
        // as they end up at one of the bounds.
        return std::isnan(value) ? unset : std::clamp(value, low, high);
    }

    Ptr<StretchInfo> mRecord;
};

class QueryVideoFormat final : public hsdk::InterfaceImpl<hses::IQueryVideoFormat, QueryVideoFormat> {
public:
    // The format may be null. The getters then read from the default-made format that Format
    // supplies.
    explicit QueryVideoFormat(HeldRecord<const VideoFormatInfo> format) : mRecord(std::move(format)) {}

    int64_t GetFrameRateNumerator() override { return Format().GetFrameRateNumerator(); }
    int64_t GetFrameRateDenominator() override { return Format().GetFrameRateDenominator(); }
    int32_t GetPixelType() override { return Format().GetPlioxPixelType(); }
    int32_t GetWidth() override { return Format().GetWidth(); }
    int32_t GetHeight() override { return Format().GetHeight(); }
    uint32_t GetPixelAspectNumerator() override { return uint32_t(Format().GetPixelAspectRatio().GetNumerator()); }
    uint32_t GetPixelAspectDenominator() override { return uint32_t(Format().GetPixelAspectRatio().GetDenominator()); }
    int32_t GetFieldType() override
    {
        // The code is signed, so both ends are tested: -1 and 3 each read as 0, while 0, 1 and 2
        // pass unchanged.
        const int32_t type = Format().GetFieldType();
        return type >= 0 && type <= 2 ? type : 0;
    }

private:
    // The getters read through this method, which keeps the test for a missing record in one
    // place. The reference it returns points either into the held record or to the shared `none`,
    // so it must not be kept longer than this object.
    const hbe::VideoFormat& Format() const
    {
        // Static because it is returned by reference and has to outlive the call. It is made once,
        // on the first call that gets here, and being const it can be shared by all objects of
        // this class.
        static const hbe::VideoFormat none;
        return mRecord ? mRecord->format : none;
    }

    HeldRecord<const VideoFormatInfo> mRecord;
};

class QueryClipProperties final : public hsdk::InterfaceImpl<hses::IQueryClipProperties, QueryClipProperties> {
public:
    explicit QueryClipProperties(HeldRecord<const PropertiesInfo> properties) : mRecord(std::move(properties)) {}

    hsdk::IString* GetPropertiesText() override
    {
        return mRecord ? NewString(mRecord->serializedProperties) : NewString({});
    }
    // A missing record and a record with an empty text both count as empty. This agrees with
    // GetPropertiesText, which gives an empty string in both cases.
    bool IsEmpty() override { return !mRecord || mRecord->serializedProperties.empty(); }

private:
    HeldRecord<const PropertiesInfo> mRecord;
};

class QueryAudioClip final : public hsdk::InterfaceImpl<hses::IQueryAudioClip, QueryAudioClip> {
public:
    // The clip must not be null. GetClip in the audio track object tests the list entry before it
    // makes one of these.
    explicit QueryAudioClip(Ptr<ClipInfo> clip) : mRecord(std::move(clip)) {}

    // The ID is the `index` stored in the record, not the list position that the track's GetClip
    // takes.
    uint32_t GetID() override { return mRecord->index; }
    uint32_t GetFileID() override { return mRecord->fileId; }
    int64_t GetContentInPoint() override { return mRecord->sourceStart; }
    int64_t GetDuration() override { return mRecord->duration; }
    int64_t GetStartTime() override { return mRecord->startTime; }
    double GetHue() override { return mRecord->hue; }
    bool IsLooped() override { return mRecord->looping; }
    hsdk::IString* GetName() override { return NewString(mRecord->name); }
    bool IsOffline() override { return mRecord->offline; }
    bool IsSelected() override { return mRecord->selected; }
    uint32_t GetZOrder() override { return mRecord->zOrder; }
    uint32_t GetChannelMapCount() override { return uint32_t(mRecord->channelMap.size()); }
    // `clipChannel` is a key, not a position, so the keys need not run from 0 to
    // GetChannelMapCount - 1. With the entries 0 to 1 and 2 to 0, the count is 2, channel 2 gives
    // 0, and channel 1 gives 0xFFFFFFFF. That value marks an unmapped channel, because 0 is a
    // valid answer.
    uint32_t GetChannelMapping(uint32_t clipChannel) override
    {
        const auto found = mRecord->channelMap.find(clipChannel);
        return found != mRecord->channelMap.end() ? found->second : 0xFFFFFFFF;
    }
    bool IsLockedInTime() override { return mRecord->lockedInTime; }
    // Null means that the clip has no such fade. The object holds the fade's own record, so it
    // does not depend on this clip object being kept.
    hses::IQueryFade* GetFadeIn() override { return mRecord->fadeIn ? NewObject<QueryFade>(mRecord->fadeIn) : nullptr; }
    hses::IQueryFade* GetFadeOut() override { return mRecord->fadeOut ? NewObject<QueryFade>(mRecord->fadeOut) : nullptr; }
    hses::IQueryStretch* GetStretch() override
    {
        return mRecord->stretch ? NewObject<QueryStretch>(mRecord->stretch) : nullptr;
    }
    uint32_t GetHeadCrossfadePartnerID() override { return mRecord->headCrossfadeClip; }
    uint32_t GetTailCrossfadePartnerID() override { return mRecord->tailCrossfadeClip; }
    bool IsAutoCrossfadeAllowed() override { return mRecord->autoCrossfadeAllowed; }
    // An index out of range gives 0, which a stored entry may hold as well, so the caller should
    // stay below GetCrossfadeEntryCount.
    int64_t GetCrossfadeEntry(uint32_t index) override
    {
        return index < mRecord->clipItems.size() ? mRecord->clipItems[index] : 0;
    }
    uint32_t GetCrossfadeEntryCount() override { return uint32_t(mRecord->clipItems.size()); }
    uint32_t GetPairCount() override { return uint32_t(mRecord->editParameters.size()); }
    void GetPair(uint32_t index, uint32_t* first, uint32_t* second) override
    {
        // Past the last pair both outputs keep their old contents, so the loop over pairs has to
        // be bounded by GetPairCount.
        if (index >= mRecord->editParameters.size())
            return;
        Put(first, mRecord->editParameters[index].first);
        Put(second, mRecord->editParameters[index].second);
    }
    hses::IQueryEffectsRack* GetEffectsRack() override { return NewQueryRack(mRecord->effectsRack); }
    // Volume, mute and output are parts of the clip, so each is passed as a pair: the clip, whose
    // reference keeps the part alive, and then the part to present. Passing the part alone would
    // leave the component object with nothing to hold the clip once this object is gone.
    hses::IQueryAudioComponent* GetVolumeComponent() override { return NewQueryComponent({mRecord, mRecord->volume}); }
    hses::IQueryAudioComponent* GetMuteComponent() override { return NewQueryComponent({mRecord, mRecord->mute}); }
    hses::IQueryAudioComponent* GetOutputComponent() override { return NewQueryComponent({mRecord, mRecord->output}); }
    hses::IQueryClipProperties* GetClipProperties() override
    {
        // The properties are held through the clip in the same way. An object is made in any case,
        // and it reports itself as empty if there is no properties record.
        return NewObject<QueryClipProperties>(HeldRecord<const PropertiesInfo>(mRecord, mRecord->properties));
    }

private:
    Ptr<ClipInfo> mRecord;
};

class QueryVideoClip final : public hsdk::InterfaceImpl<hses::IQueryVideoClip, QueryVideoClip> {
public:
    // Presents the same record type as QueryAudioClip, and the getters that both classes have read
    // the same fields. A change in how such a field is presented has to be made in both.
    explicit QueryVideoClip(Ptr<ClipInfo> clip) : mRecord(std::move(clip)) {}

    uint32_t GetID() override { return mRecord->index; }
    uint32_t GetFileID() override { return mRecord->fileId; }
    int64_t GetContentInPoint() override { return mRecord->sourceStart; }
    int64_t GetDuration() override { return mRecord->duration; }
    int64_t GetStartTime() override { return mRecord->startTime; }
    double GetHue() override { return mRecord->hue; }
    bool IsLooped() override { return mRecord->looping; }
    hsdk::IString* GetName() override { return NewString(mRecord->name); }
    bool IsOffline() override { return mRecord->offline; }
    bool IsSelected() override { return mRecord->selected; }
    uint32_t GetZOrder() override { return mRecord->zOrder; }
    bool IsLockedInTime() override { return mRecord->lockedInTime; }
    hses::IQueryVideoFormat* GetVideoFormat() override
    {
        return NewObject<QueryVideoFormat>(HeldRecord<const VideoFormatInfo>(mRecord, mRecord->videoFormat));
    }

private:
    Ptr<ClipInfo> mRecord;
};

// --- tracks

class QueryAudioChannelAssignmentInfo final
    : public hsdk::InterfaceImpl<hses::IQueryAudioChannelAssignmentInfo, QueryAudioChannelAssignmentInfo> {
public:
    // Holds plain numbers taken when the object is made and no record, so a later change to the
    // track does not show in an object already handed out.
    QueryAudioChannelAssignmentInfo(uint32_t channelCount, int64_t firstChannel)
        : mChannelCount(channelCount), mFirstChannel(firstChannel)
    {
    }

    uint32_t GetChannel(uint32_t index) override
    {
        // The sum is made in unsigned 64-bit arithmetic, where overflow wraps; in signed
        // arithmetic it would be undefined. It is then cut to its lower 32 bits. With 2 channels
        // starting at 4, indices 0 and 1 give 4 and 5, and index 2 gives 0xFFFFFFFF for no such
        // channel.
        return index < mChannelCount ? uint32_t(uint64_t(mFirstChannel) + index) : 0xFFFFFFFF;
    }

private:
    uint32_t mChannelCount;
    int64_t mFirstChannel;
};

class QueryAudioTrack final : public hsdk::InterfaceImpl<hses::IQueryAudioTrack, QueryAudioTrack> {
public:
    // The track must not be null, as the getters read it untested. NewQueryAudioTrack is the place
    // that makes sure of this.
    explicit QueryAudioTrack(Ptr<AudioTrackInfo> track) : mRecord(std::move(track)) {}

    uint32_t GetID() override { return mRecord->id; }
    uint32_t GetIndex() override { return mRecord->index; }
    uint32_t GetTrackType() override { return mRecord->trackType; }
    bool IsSelected() override { return mRecord->selected; }
    double GetHue() override { return mRecord->parameter.hue; }
    hsdk::IString* GetName() override { return NewString(mRecord->parameter.name); }
    uint32_t GetHeight() override { return mRecord->parameter.height; }
    bool IsMinimized() override { return mRecord->parameter.minimized; }
    uint32_t GetChannelCount() override { return mRecord->audio.channelCount; }
    bool IsSolo() override { return mRecord->audio.solo; }
    bool IsArmedForRecord() override { return mRecord->audio.armedForRecord; }
    bool IsInputMonitoring() override { return mRecord->audio.inputMonitoring; }
    bool IsSoloSafe() override { return mRecord->audio.soloSafe; }
    uint32_t GetOutputTrackID() override { return mRecord->audio.outputTrackId; }
    uint32_t GetInputPortID() override { return mRecord->audio.inputPortId; }
    uint32_t GetOutputPortID() override { return mRecord->audio.outputPortId; }
    bool IsPhaseInverted() override { return mRecord->phaseInvert; }
    // Any mode other than 0 counts as pre-rendered; which mode it is does not reach the plug-in.
    bool IsPreRendered() override { return mRecord->preRenderMode != 0; }
    bool IsSumToMono() override { return mRecord->sumToMono; }
    hsdk::IString* GetPreRenderFileName() override
    {
        // Having no pre-rendered file is answered with null and not with an empty string as for an
        // unnamed track, so the receiver must test the pointer before reading the text.
        return mRecord->preRenderedFileName.empty() ? nullptr : NewString(mRecord->preRenderedFileName);
    }
    uint32_t GetClipCount() override { return uint32_t(mRecord->clips.size()); }
    hses::IQueryAudioClip* GetClip(uint32_t index) override
    {
        Ptr<ClipInfo> clip = EntryAt(mRecord->clips, index);
        return clip ? NewObject<QueryAudioClip>(std::move(clip)) : nullptr;
    }
    hses::IQueryEffectsRack* GetEffectsRack() override { return NewQueryRack(mRecord->effectsRack); }
    // The fader, mute, output and EQ components are passed without the track beside them, unlike
    // the parts of a clip. Each new object holds the component record directly.
    hses::IQueryAudioComponent* GetFaderComponent() override { return NewQueryComponent(mRecord->audio.volume); }
    hses::IQueryAudioComponent* GetMuteComponent() override { return NewQueryComponent(mRecord->audio.mute); }
    hses::IQueryAudioComponent* GetOutputComponent() override { return NewQueryComponent(mRecord->audio.output); }
    hses::IQueryAudioComponent* GetEQComponent() override { return NewQueryComponent(mRecord->audio.eq); }
    uint32_t GetChannelPairCount() override { return uint32_t(mRecord->editParameters.size()); }
    void GetChannelPair(uint32_t index, uint32_t* first, uint32_t* second) override
    {
        if (index >= mRecord->editParameters.size())
            return;
        Put(first, mRecord->editParameters[index].first);
        Put(second, mRecord->editParameters[index].second);
    }
    bool IsAutomationVisible() override { return mRecord->automationVisibility != 0; }
    uint32_t GetAutomationMode() override { return mRecord->automationMode; }
    hses::IQuerySendList* GetSendList() override
    {
        // A track without a send list gives null, while a list with no sends gives an object whose
        // count is 0.
        return mRecord->sendList ? NewObject<QuerySendList>(mRecord->sendList) : nullptr;
    }
    bool IsVisible() override { return mRecord->visible; }
    hses::IQueryAudioChannelAssignmentInfo* GetChannelAssignment() override
    {
        // The first channel is read from the field named `reserved64`, so that field is in use and
        // must keep its value. Both numbers are passed by value, and the new object does not hold
        // the track.
        return NewObject<QueryAudioChannelAssignmentInfo>(mRecord->audio.channelCount, mRecord->audio.reserved64);
    }

private:
    Ptr<AudioTrackInfo> mRecord;
};

// Null passes straight through. GetAudioTrack relies on this for an index out of range, and
// GetMetronomeTrack for a metronome that has no track, so neither tests for itself.
hses::IQueryAudioTrack* NewQueryAudioTrack(Ptr<AudioTrackInfo> track)
{
    return track ? NewObject<QueryAudioTrack>(std::move(track)) : nullptr;
}

class QueryVideoTrack final : public hsdk::InterfaceImpl<hses::IQueryVideoTrack, QueryVideoTrack> {
public:
    explicit QueryVideoTrack(Ptr<VideoTrackInfo> track) : mRecord(std::move(track)) {}

    uint32_t GetID() override { return mRecord->id; }
    uint32_t GetIndex() override { return mRecord->index; }
    bool IsSelected() override { return mRecord->selected; }
    double GetHue() override { return mRecord->parameter.hue; }
    hsdk::IString* GetName() override { return NewString(mRecord->parameter.name); }
    uint32_t GetHeight() override { return mRecord->parameter.height; }
    bool IsMinimized() override { return mRecord->parameter.minimized; }
    uint32_t GetClipCount() override { return uint32_t(mRecord->clips.size()); }
    hses::IQueryVideoClip* GetClip(uint32_t index) override
    {
        Ptr<ClipInfo> clip = EntryAt(mRecord->clips, index);
        return clip ? NewObject<QueryVideoClip>(std::move(clip)) : nullptr;
    }

private:
    Ptr<VideoTrackInfo> mRecord;
};

// --- the session's other records

class QueryFileInfo final : public hsdk::InterfaceImpl<hses::IQueryFileInfo, QueryFileInfo> {
public:
    explicit QueryFileInfo(Ptr<WaveFileInfo> file) : mRecord(std::move(file)) {}

    uint32_t GetFileID() override { return mRecord->fileId; }
    hsdk::IString* GetPath() override { return NewString(mRecord->path); }
    // A file without a document identifier gives an empty string, by the rule in GuidString. The
    // import handler's identifier is treated alike.
    hsdk::IString* GetDocumentID() override { return GuidString(mRecord->documentId); }
    int64_t GetDuration() override { return mRecord->duration; }
    hsdk::IString* GetImportHandlerID() override { return GuidString(mRecord->importHandlerId); }
    hsdk::IString* GetImportSettings() override { return NewString(mRecord->privateSettings); }

private:
    Ptr<WaveFileInfo> mRecord;
};

class QueryMarkerInfo final : public hsdk::InterfaceImpl<hses::IQueryMarkerInfo, QueryMarkerInfo> {
public:
    explicit QueryMarkerInfo(Ptr<hbe::Marker> marker) : mRecord(std::move(marker)) {}

    int64_t GetStart() override { return mRecord->GetStart(); }
    int64_t GetLength() override { return mRecord->GetLength(); }
    hsdk::IString* GetName() override
    {
        // Other getters read a plain field, but here the name comes from a call on the marker.
        // That call is made inside the guard, so a throw from it is answered with null too.
        return Guarded("marker name", static_cast<hsdk::IString*>(nullptr), [&] { return NewString(mRecord->GetName()); });
    }
    hsdk::IString* GetDescription() override
    {
        return Guarded("marker description", static_cast<hsdk::IString*>(nullptr),
                       [&] { return NewString(mRecord->GetDescription(false)); });
    }
    // Just two kinds are told apart: 1 for a track marker and 0 for every other type. A marker
    // type added later will read as 0 until it is given a number here.
    uint32_t GetType() override { return mRecord->GetMarkerType() == hbe::kMarkerType_Track ? 1 : 0; }

private:
    Ptr<hbe::Marker> mRecord;
};

class QueryClipGroup final : public hsdk::InterfaceImpl<hses::IQueryClipGroup, QueryClipGroup> {
public:
    explicit QueryClipGroup(Ptr<ClipGroupInfo> group) : mRecord(std::move(group)) {}

    uint32_t GetMemberCount() override { return uint32_t(mRecord->items.size()); }
    void GetMember(uint32_t index, uint32_t* first, uint32_t* second) override
    {
        if (index >= mRecord->items.size())
            return;
        // A member is named by two numbers: `first` receives the ID of its track and `second` the
        // index of its clip. An index out of range has already returned with both untouched.
        Put(first, mRecord->items[index].trackId);
        Put(second, mRecord->items[index].clipIndex);
    }
    hsdk::IString* GetName() override { return NewString(mRecord->name); }
    double GetHue() override { return mRecord->hue; }
    uint32_t GetID() override { return mRecord->id; }

private:
    Ptr<ClipGroupInfo> mRecord;
};

class QueryMetronomeInfo final : public hsdk::InterfaceImpl<hses::IQueryMetronomeInfo, QueryMetronomeInfo> {
public:
    // The metronome settings are part of the session record, so the whole session is what this
    // object holds.
    explicit QueryMetronomeInfo(Ptr<SessionInfo> session) : mSession(std::move(session)) {}

    bool IsEnabled() override { return mSession->metronome.enabled; }
    int32_t GetSoundType() override { return mSession->metronome.soundType; }
    uint32_t GetPatternLength() override { return uint32_t(mSession->metronome.pattern.size()); }
    int32_t GetPatternEntry(uint32_t index) override
    {
        // A pattern entry may be 0 itself, so the end of the pattern has to be found with
        // GetPatternLength and not by looking for 0.
        return index < mSession->metronome.pattern.size() ? mSession->metronome.pattern[index] : 0;
    }
    hses::IQueryAudioTrack* GetMetronomeTrack() override { return NewQueryAudioTrack(mSession->metronome.track); }

private:
    Ptr<SessionInfo> mSession;
};

// Holds the session record itself, not only its map, so it stays valid however long it is kept.
class QueryProperties final : public hsdk::InterfaceImpl<hses::IQueryProperties, QueryProperties> {
public:
    explicit QueryProperties(Ptr<SessionInfo> session) : mSession(std::move(session)) {}

    uint32_t GetCount() override { return uint32_t(mSession->properties.size()); }
    // `index` follows the order of the map and is reached by stepping from its beginning, so
    // reading all keys costs more than one pass. An index out of range gives an empty string, not
    // null.
    hsdk::IString* GetKey(uint32_t index) override
    {
        const SessionInfo::PropertyMap& map = mSession->properties;
        return index < map.size() ? Utf8String(std::next(map.begin(), index)->first) : NewString({});
    }
    hsdk::IString* GetValue(const char16_t* key) override
    {
        // The whole lookup runs under the guard, because converting the key to UTF-8 allocates and
        // can throw before any result string is made.
        return Guarded("GetValue", static_cast<hsdk::IString*>(nullptr), [&] {
            // A null key is answered like an unknown one, and this has to happen before the
            // conversion reads the text.
            if (!key)
                return NewString({});
            const auto found = mSession->properties.find(zvcore::UTF16to8(key));
            // A key that is absent and a key stored with an empty value both give an empty string.
            // To tell them apart, a caller has to go through the keys with GetCount and GetKey.
            return found != mSession->properties.end() ? Utf8String(found->second) : NewString({});
        });
    }

private:
    Ptr<SessionInfo> mSession;
};

class QueryAudioChannelLayoutInfo final
    : public hsdk::InterfaceImpl<hses::IQueryAudioChannelLayoutInfo, QueryAudioChannelLayoutInfo> {
public:
    // The channel descriptions are copied as 32-bit codes, so the object needs no hold on the
    // session and does not follow later changes to its layout.
    explicit QueryAudioChannelLayoutInfo(const std::vector<zvmediatypes::AudioChannelDescription>& layout)
        : mChannels(layout.begin(), layout.end())
    {
    }

    uint32_t GetChannelCount() override { return uint32_t(mChannels.size()); }
    uint32_t GetChannelDescription(uint32_t index) override
    {
        if (index >= mChannels.size())
            return 0;
        // Only the codes of the media types' named channels pass.
        const uint32_t code = mChannels[index];
        // The ends of both ranges are included, so 119 passes as 119 while 120 gives 0, as do the
        // other codes from 121 to 126. A channel whose code does not pass still counts in
        // GetChannelCount, so the positions of the channels after it do not shift.
        return (code >= 100 && code <= 119) || (code >= 127 && code <= 142) ? code : 0;
    }

private:
    std::vector<uint32_t> mChannels;
};

class QuerySession final : public hsdk::InterfaceImpl<hses::IQuerySession, QuerySession> {
public:
    // The session must not be null, which CreateQuerySession checks. The metronome object is made
    // from the member `mSession` because the parameter `session` has been moved from by then. This
    // works because `mSession` is declared, and so initialised, before `mMetronome`.
    QuerySession(Ptr<SessionInfo> session, SessionProgressCallback progress)
        : mSession(std::move(session)), mProgress(std::move(progress)), mError(new SessionError),
          mMetronome(new QueryMetronomeInfo(mSession))
    {
    }

    // The collector is made with this object and kept by it, so each call returns the same one.
    hses::ISessionError* GetSessionError() override { return mError.Get(); }
    void GetInterfaceVersion(uint32_t* major, uint32_t* minor) override
    {
        Put(major, uint32_t(1));
        Put(minor, uint32_t(4));
    }
    bool ReportProgress(int32_t current, int32_t count, int32_t messageCode, const char16_t* text) override
    {
        // The `session::` is needed: without it the name would find this method itself and not the
        // free function that takes the callback.
        return session::ReportProgress(mProgress, current, count, messageCode, text);
    }
    hsdk::IString* GetSequenceName() override { return NewString(mSession->name); }
    hsdk::IString* GetFormatDescription() override { return NewString(mSession->formatDescription); }
    uint32_t GetSampleRate() override { return mSession->sampleRate; }
    // Counts the same list that GetChannelLayout copies, so the two agree unless the list changes
    // after a layout object was made.
    uint32_t GetChannelCount() override { return uint32_t(mSession->masterChannels.size()); }
    int64_t GetDuration() override { return mSession->duration; }
    uint32_t GetBitDepth() override { return mSession->bitDepth; }
    uint32_t GetFileCount() override { return uint32_t(mSession->files.size()); }
    hses::IQueryFileInfo* GetFile(uint32_t index) override
    {
        Ptr<WaveFileInfo> file = EntryAt(mSession->files, index);
        return file ? NewObject<QueryFileInfo>(std::move(file)) : nullptr;
    }
    // What is given out as the device's name is the stored device identifier. GetOutputDeviceName
    // does the same.
    hsdk::IString* GetInputDeviceName() override { return NewString(mSession->device.inputDeviceId); }
    uint32_t GetInputPortCount() override { return uint32_t(mSession->device.inputPorts.size()); }
    uint32_t GetInputPortID(uint32_t index) override { return PortID(mSession->device.inputPorts, index); }
    hsdk::IString* GetInputPortName(uint32_t index) override { return PortName(mSession->device.inputPorts, index); }
    hsdk::IString* GetOutputDeviceName() override { return NewString(mSession->device.outputDeviceId); }
    uint32_t GetOutputPortCount() override { return uint32_t(mSession->device.outputPorts.size()); }
    uint32_t GetOutputPortID(uint32_t index) override { return PortID(mSession->device.outputPorts, index); }
    hsdk::IString* GetOutputPortName(uint32_t index) override { return PortName(mSession->device.outputPorts, index); }
    uint32_t GetVideoTrackCount() override { return uint32_t(mSession->videoTracks.size()); }
    hses::IQueryVideoTrack* GetVideoTrack(uint32_t index) override
    {
        Ptr<VideoTrackInfo> track = EntryAt(mSession->videoTracks, index);
        return track ? NewObject<QueryVideoTrack>(std::move(track)) : nullptr;
    }
    uint32_t GetAudioTrackCount() override { return uint32_t(mSession->audioTracks.size()); }
    hses::IQueryAudioTrack* GetAudioTrack(uint32_t index) override
    {
        return NewQueryAudioTrack(EntryAt(mSession->audioTracks, index));
    }
    void GetTimeSelection(int64_t* start, int64_t* end) override
    {
        Put(start, mSession->state.selectionStart);
        Put(end, mSession->state.selectionLength);
    }
    void GetPlayPosition(int64_t* position) override { Put(position, mSession->state.playPosition); }
    void GetViewState(int64_t* viewStart, int64_t* viewLength, int32_t* trackControlsWidth,
                      int32_t* verticalScrollOffset) override
    {
        const SessionState& state = mSession->state;
        Put(viewStart, state.viewStart);
        Put(viewLength, state.viewLength);
        Put(trackControlsWidth, state.trackControlsWidth);
        Put(verticalScrollOffset, state.verticalScrollOffset);
    }
    void GetTimeDisplay(int32_t* timecodeFormat, int32_t* framesPerSecond, bool* flag1, bool* flag2,
                        int32_t* customFramesPerSecond) override
    {
        const SessionState& state = mSession->state;
        // The cast gives Put the type that `timecodeFormat` points to; the other fields are passed
        // as they are, so their types have to match the outputs.
        Put(timecodeFormat, int32_t(state.timecodeFormat));
        Put(framesPerSecond, state.timeValue1);
        Put(flag1, state.timeFlag1);
        Put(flag2, state.timeFlag2);
        Put(customFramesPerSecond, state.timeValue2);
    }
    void GetMixingOptions(bool* stereoPanModeLogarithmic, double* panPower) override
    {
        Put(stereoPanModeLogarithmic, mSession->state.stereoPanModeLogarithmic);
        Put(panPower, mSession->state.panPower);
    }
    bool GetFollowTimeDefaults() override { return mSession->state.followsTimeDefaults; }
    void GetTempo(double* beatsPerMinute, int32_t* beatsPerBar, int32_t* noteLength, int32_t* ticksPerBeat) override
    {
        const SessionState& state = mSession->state;
        Put(beatsPerMinute, state.beatTempo);
        Put(beatsPerBar, state.beatValue1);
        Put(noteLength, state.beatValue2);
        Put(ticksPerBeat, state.beatValue3);
    }
    void GetSMPTEStart(int64_t* start) override { Put(start, mSession->state.smpteStart); }
    hsdk::IString* GetXMPMetadata() override { return NewString(mSession->metadata.xmpPacket); }
    uint32_t GetMarkerCount() override { return uint32_t(mSession->markers.size()); }
    hses::IQueryMarkerInfo* GetMarker(uint32_t index) override
    {
        Ptr<hbe::Marker> marker = EntryAt(mSession->markers, index);
        return marker ? NewObject<QueryMarkerInfo>(std::move(marker)) : nullptr;
    }
    float FaderPositionToGain(float position) override
    {
        const zvcore::utility::FaderTranslator<float> fader(0.65f, 15.0f);
        // The translator turns the position into decibels, and ten to the power of decibels over
        // 20 turns those into a linear gain: 0 dB gives 1.0, 20 dB gives 10.0 and -20 dB gives
        // 0.1. The sum is done in double and narrowed to float at the end. Nothing in the session
        // is read.
        return float(std::pow(10.0, double(fader.GetDecibelValue(position)) / 20.0));
    }
    bool GetEmbedFlag() override { return mSession->reservedFlag; }
    uint32_t GetClipGroupCount() override { return uint32_t(mSession->clipGroups.size()); }
    hses::IQueryClipGroup* GetClipGroup(uint32_t index) override
    {
        Ptr<ClipGroupInfo> group = EntryAt(mSession->clipGroups, index);
        return group ? NewObject<QueryClipGroup>(std::move(group)) : nullptr;
    }
    // Made once in the constructor and kept, so repeated calls return the same object. Getters
    // such as GetFile and GetMarker make a new object at each call.
    hses::IQueryMetronomeInfo* GetMetronomeInfo() override { return mMetronome.Get(); }
    hses::IQueryAudioChannelLayoutInfo* GetChannelLayout() override
    {
        return NewObject<QueryAudioChannelLayoutInfo>(mSession->masterChannels);
    }
    // The new object shares the session record with this one, so it reads the properties as they
    // are at the time of each call and not a copy of them.
    hses::IQueryProperties* GetProperties() override { return NewObject<QueryProperties>(mSession); }

private:
    // `index` is a position in ascending order of identifier, not the identifier itself. With
    // ports 3 and 8, index 1 gives 8 and index 2 gives 0xFFFFFFFF, which stands for no such port.
    static uint32_t PortID(const DeviceInfo::PortMap& ports, uint32_t index)
    {
        const auto* port = PortAt(ports, index);
        return port ? port->first : 0xFFFFFFFF;
    }
    // Walks the map in the same order as PortID, so one index gives the identifier and the name of
    // the same port. Past the last port the name is empty, not null.
    static hsdk::IString* PortName(const DeviceInfo::PortMap& ports, uint32_t index)
    {
        const auto* port = PortAt(ports, index);
        return port ? NewString(port->second) : NewString({});
    }

    // Released in reverse: the metronome and the error collector before the callback and the record.
    Ptr<SessionInfo> mSession;
    SessionProgressCallback mProgress;
    hsdk::InterfacePtr<SessionError> mError;
    hsdk::InterfacePtr<QueryMetronomeInfo> mMetronome;
};

} // namespace

} // namespace app::session

namespace app {

hsdk::InterfacePtr<hses::IQuerySession> CreateQuerySession(boost::intrusive_ptr<session::SessionInfo> info,
                                                           SessionProgressCallback progress)
{
    // The getters of the session object read the record without testing it, so an absent record
    // has to be stopped here. The caller gets an empty pointer and must test for it.
    if (!info)
        return {};
    // Both arguments are moved, so the reference in `info` passes to the new object and `info` is
    // empty afterwards.
    return session::NewObject<session::QuerySession>(std::move(info), std::move(progress));
}

} // namespace app
