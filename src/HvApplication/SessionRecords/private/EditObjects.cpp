// The edit objects: the write side of a session record, for plug-ins that import a session and
// for the core's own snapshots. Each setter writes one field; adders append a record at once and
// return an editor over it. Plug-in-given numbers never make a record allocate without bound.

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/private/SessionObjects.h"
#include "zvcore/utility/FaderTranslator.h"

namespace app::session {

namespace {

// Turns the calls of a plug-in into writes on one SessionInfo tree. The edit session makes editors
// for files, tracks, markers and clip groups, and these hand out further editors for clips, racks,
// sends, fades and components. Editors hold a counted reference to their record or its owner, so
// one stays usable after the editor it came from is gone. An added record is in the tree before
// its fields are set and shows its defaults until then. Optional records such as racks, send
// lists, fades and stretches are made on first request; later requests open the same record. Text
// and list writes run inside Guarded.
template <class T>
using Ptr = boost::intrusive_ptr<T>;

// Saved state past this comes from a broken plug-in, not from an effect.
constexpr uint32_t kMaxStateBytes = 64u << 20;
// Bounds the whole metronome pattern, not one call: SetPattern appends, so it counts what is
// already there against this.
constexpr uint32_t kMaxPatternLength = 4096;
// The ID written into the metronome's track record when it is first made. That track hangs from
// MetronomeInfo and is not in the session's audio track list, so AddAudioTrack does not compare
// new IDs with it.
constexpr uint32_t kMetronomeTrackID = 40000;

// Gives the GUID to store for a plug-in's text. The result starts out as `unchanged`, so a null
// text keeps the field's present value when the caller assigns the result back to the same field.
zvcore::utility::Guid ParsedGuid(const char16_t* text, const zvcore::utility::Guid& unchanged)
{
    zvcore::utility::Guid guid = unchanged;
    if (text)
        zvcore::utility::Guid::StringToGUID(std::u16string_view(text), guid);
    return guid;
}

/// Mode, type and quality of a stretch: 1 and 2 stay, anything else is 0.
uint32_t StretchChoice(uint32_t value) { return value == 1 || value == 2 ? value : 0; }

hses::IEditAudioComponent* NewEditComponent(HeldRecord<AudioComponentInfo> component);
hses::IEditAudioTrack* NewEditAudioTrack(Ptr<AudioTrackInfo> track);

// --- components

// Does nothing for a missing parameter.
class EditKeyframeList final : public hsdk::InterfaceImpl<hses::IEditKeyframeList, EditKeyframeList> {
public:
    // The list holds the parameter record itself, not the component, so keyframes can still be
    // added after the component's editor has been released.
    explicit EditKeyframeList(Ptr<AudioParameterInfo> parameter) : mRecord(std::move(parameter)) {}

    void SetSplinesEnabled(bool enabled) override
    {
        if (mRecord)
            mRecord->splinesEnabled = enabled;
    }
    // Appends in call order: nothing here sorts by time or replaces a keyframe at the same time.
    // Adding times 500 and then 100 leaves them stored as 500, 100.
    void AddKeyframe(float value, int64_t time, uint8_t flag1, uint8_t flag2) override
    {
        if (!mRecord)
            return;
        Guarded("AddKeyframe", [&] {
            // Envelopes come point by point: room for a few at once saves the first regrowths.
            if (mRecord->keyframes.empty())
                mRecord->keyframes.reserve(8);
            // The aggregate takes its values by position, so a change in the field order of
            // Keyframe would have to be matched here; the two flags share a type and could be
            // swapped without a compile error.
            mRecord->keyframes.push_back(Keyframe{value, time, flag1, flag2});
        });
    }

private:
    Ptr<AudioParameterInfo> mRecord;
};

// Does nothing (and gives null) for a missing component. Parameter numbers above
// kMaxParameterIndex are refused.
class EditAudioComponent final : public hsdk::InterfaceImpl<hses::IEditAudioComponent, EditAudioComponent> {
public:
    // Takes a component that stands on its own or one that is part of a larger record. The
    // component may be null, which is why the methods below test mRecord or go through
    // Parameter().
    explicit EditAudioComponent(HeldRecord<AudioComponentInfo> component) : mRecord(std::move(component)) {}

    void SetComponentID(const char16_t* identifier) override
    {
        if (mRecord)
            Guarded("SetComponentID", [&] { mRecord->identifier = TextArgument(identifier); });
    }
    void SetDisplayName(const char16_t* name) override
    {
        if (mRecord)
            Guarded("SetDisplayName", [&] { mRecord->displayName = TextArgument(name); });
    }
    // Goes through Parameter(), so setting a value is enough to make the parameter record. The
    // same holds for the name, the keyframes and the safe flag, which may therefore arrive in any
    // order for one index.
    void SetParameterValue(uint32_t index, float value) override
    {
        if (const Ptr<AudioParameterInfo> parameter = Parameter(index))
            parameter->value = value;
    }
    void SetParameterName(uint32_t index, const char16_t* name) override
    {
        if (const Ptr<AudioParameterInfo> parameter = Parameter(index))
            Guarded("SetParameterName", [&] { parameter->name = TextArgument(name); });
    }
    // Asking for the list already makes the parameter record, even if no keyframe follows. A
    // refused index gives null rather than an editor that does nothing.
    hses::IEditKeyframeList* GetParameterKeyframes(uint32_t index) override
    {
        Ptr<AudioParameterInfo> parameter = Parameter(index);
        return parameter ? NewObject<EditKeyframeList>(std::move(parameter)) : nullptr;
    }
    // Replaces the saved state as a whole. A null pointer is accepted with length 0, which empties
    // the state; null with any other length is ignored. The limit is 64 * 1024 * 1024 = 67,108,864
    // bytes: a block of exactly that size is stored, one byte more is refused and the old state
    // stays.
    void SetState(const uint8_t* bytes, uint32_t length) override
    {
        if (!mRecord || length > kMaxStateBytes || (!bytes && length > 0))
            return;
        Guarded("SetState", [&] { mRecord->presetData.assign(bytes, bytes + length); });
    }
    void SetEditorVisible(bool visible) override
    {
        if (mRecord)
            mRecord->editorVisible = visible;
    }
    void SetEditorRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        if (mRecord)
            mRecord->editorRect = {left, top, right, bottom};
    }
    void SetEnabled(bool enabled) override
    {
        if (mRecord)
            mRecord->enabled = enabled;
    }
    void SetParameterSafeDuringWrite(uint32_t index, bool safe) override
    {
        if (const Ptr<AudioParameterInfo> parameter = Parameter(index))
            parameter->safeDuringWrite = safe;
    }
    // The present GUID is passed in as the fallback, so a null text leaves the component's GUID as
    // it was.
    void SetComponentGuid(const char16_t* guid) override
    {
        if (mRecord)
            mRecord->componentGuid = ParsedGuid(guid, mRecord->componentGuid);
    }

private:
    /// The parameter record at `index`, made on first use; null for a missing component or an
    /// index past the bound.
    Ptr<AudioParameterInfo> Parameter(uint32_t index)
    {
        if (!mRecord)
            return nullptr;
        // The empty pointer is the fallback result, so running out of memory looks the same to the
        // callers as a refused index: they skip the write.
        return Guarded("parameter", Ptr<AudioParameterInfo>(), [&] { return GetOrCreateParameter(*mRecord, index); });
    }

    // May be null for the whole life of the editor. Code added here that reads the record directly
    // needs the same null test as the setters above.
    HeldRecord<AudioComponentInfo> mRecord;
};

// Wraps a component even when the record is null: the caller then gets an editor whose setters do
// nothing, so a chain of plug-in calls needs no null test at this step. The rack's three component
// getters rely on this for a missing rack.
hses::IEditAudioComponent* NewEditComponent(HeldRecord<AudioComponentInfo> component)
{
    return NewObject<EditAudioComponent>(std::move(component));
}

// Edits one slot of a rack. It has no null tests because AddEffect, which makes it, passes a slot
// it has just allocated.
class EditEffect final : public hsdk::InterfaceImpl<hses::IEditEffect, EditEffect> {
public:
    explicit EditEffect(Ptr<EffectSlotInfo> slot) : mRecord(std::move(slot)) {}

    // Writes the slot number only; the record keeps its place in the rack's list. A reader that
    // wants slot order has to go by slotIndex and not by the position in `effects`.
    void SetSlot(uint32_t slot) override { mRecord->slotIndex = slot; }
    void SetSlotFlag(bool flag) override { mRecord->enabled = flag; }
    hses::IEditAudioComponent* GetComponent() override { return NewEditComponent(mRecord->component); }
    // The input map is kept as channelMap0 and the output map as channelMap1. Both grow by one
    // pair a call, in call order, without a check for a repeated pair.
    void AddInputMapEntry(int32_t first, int32_t second) override
    {
        Guarded("AddInputMapEntry", [&] { mRecord->channelMap0.emplace_back(first, second); });
    }
    void AddOutputMapEntry(int32_t first, int32_t second) override
    {
        Guarded("AddOutputMapEntry", [&] { mRecord->channelMap1.emplace_back(first, second); });
    }
    void SetChannelValue(uint32_t value) override { mRecord->sideChainChannels = value; }

private:
    Ptr<EffectSlotInfo> mRecord;
};

// A missing rack ignores SetPreFader and adds no effect.
class EditEffectsRack final : public hsdk::InterfaceImpl<hses::IEditEffectsRack, EditEffectsRack> {
public:
    // Unlike the slot editor, this one accepts a null rack, so the methods below have to test
    // mRecord before they use it.
    explicit EditEffectsRack(Ptr<EffectsRackInfo> rack) : mRecord(std::move(rack)) {}

    // The group component is the rack's `mix` stage; the next two getters open `input` and
    // `output`. With no rack, null goes on to NewEditComponent and the caller gets an editor
    // without a record.
    hses::IEditAudioComponent* GetGroupComponent() override { return NewEditComponent(mRecord ? mRecord->mix : nullptr); }
    hses::IEditAudioComponent* GetGroupInputComponent() override
    {
        return NewEditComponent(mRecord ? mRecord->input : nullptr);
    }
    hses::IEditAudioComponent* GetGroupOutputComponent() override
    {
        return NewEditComponent(mRecord ? mRecord->output : nullptr);
    }
    void SetPreFader(bool preFader) override
    {
        if (mRecord)
            mRecord->preFader = preFader;
    }
    hses::IEditEffect* AddEffect() override
    {
        if (!mRecord)
            return nullptr;
        return Guarded("AddEffect", static_cast<hses::IEditEffect*>(nullptr), [&] {
            Ptr<EffectSlotInfo> slot(new EffectSlotInfo);
            // The list copies the pointer, which makes a second reference to the slot; only then
            // is the local one moved into the editor. In the other order the list would be given
            // the emptied pointer.
            mRecord->effects.push_back(slot);
            return NewObject<EditEffect>(std::move(slot));
        });
    }

private:
    Ptr<EffectsRackInfo> mRecord;
};

/// The rack of a track or clip, made on first use.
hses::IEditEffectsRack* RackOf(Ptr<EffectsRackInfo>& rack)
{
    // The parameter is a reference to the owner's field, so a rack made here is at once part of
    // the track or clip. A second call finds it and returns a new editor over the same rack, with
    // the effects added so far.
    return Guarded("GetEffectsRack", static_cast<hses::IEditEffectsRack*>(nullptr), [&] {
        if (!rack)
            rack = new EffectsRackInfo;
        return NewObject<EditEffectsRack>(rack);
    });
}

// Edits one send of a track. The record comes from AddSend and is never null here, so the setters
// write without a test.
class EditSend final : public hsdk::InterfaceImpl<hses::IEditSend, EditSend> {
public:
    explicit EditSend(Ptr<AudioSendComponentInfo> send) : mRecord(std::move(send)) {}

    void SetSendIndex(uint32_t index) override { mRecord->sendIndex = index; }
    // The track ID is stored without looking it up, so a send may name a bus that the plug-in adds
    // later.
    void SetDestinationTrackID(uint32_t trackID) override { mRecord->destinationTrackId = trackID; }
    void SetPreFader(bool preFader) override { mRecord->preFader = preFader; }
    // The send record is itself a component and is passed on as one, so the ID, parameters and
    // keyframes set through this editor land in the send. Its output is a separate component,
    // reached through the next getter.
    hses::IEditAudioComponent* GetSendComponent() override { return NewEditComponent(mRecord); }
    hses::IEditAudioComponent* GetOutputComponent() override { return NewEditComponent(mRecord->output); }
    void SetSendChannel(uint32_t channel) override { mRecord->sideChainSlot = channel; }
    /// Slot 9, past the interface's own slots.
    virtual hses::IEditAudioComponent* GetSecondComponent() { return NewEditComponent(mRecord->extraComponent); }

private:
    Ptr<AudioSendComponentInfo> mRecord;
};

// Made only by GetSendList, which creates the list first if the track has none, so AddSend can use
// mRecord without a null test.
class EditSendList final : public hsdk::InterfaceImpl<hses::IEditSendList, EditSendList> {
public:
    explicit EditSendList(Ptr<SendListInfo> list) : mRecord(std::move(list)) {}

    hses::IEditSend* AddSend() override
    {
        return Guarded("AddSend", static_cast<hses::IEditSend*>(nullptr), [&] {
            Ptr<AudioSendComponentInfo> send(new AudioSendComponentInfo);
            mRecord->sends.push_back(send);
            return NewObject<EditSend>(std::move(send));
        });
    }

private:
    Ptr<SendListInfo> mRecord;
};

// --- clips

class EditFade final : public hsdk::InterfaceImpl<hses::IEditFade, EditFade> {
public:
    // The clip's fade getters create the record before they make this editor, so mRecord is not
    // null.
    explicit EditFade(Ptr<FadeInfo> fade) : mRecord(std::move(fade)) {}

    void SetStartTime(int64_t start) override { mRecord->beginOffset = start; }
    void SetEndTime(int64_t end) override { mRecord->endOffset = end; }
    // Turns a number into a flag: 0 sets `logarithmic`, any other value clears it.
    // SetSecondCurveFlag has the same inverted sense, so a flag of 0 sets `symmetricLink` and 1
    // clears it.
    void SetCurveType(int32_t curveType) override { mRecord->logarithmic = curveType == 0; }
    void SetShape(int32_t shape) override { mRecord->shape = shape; }
    void SetSecondCurveFlag(int32_t flag) override { mRecord->symmetricLink = flag == 0; }

private:
    Ptr<FadeInfo> mRecord;
};

class EditStretch final : public hsdk::InterfaceImpl<hses::IEditStretch, EditStretch> {
public:
    explicit EditStretch(Ptr<StretchInfo> stretch) : mRecord(std::move(stretch)) {}

    // Passes through StretchChoice, as type and quality do: 2 is stored as 2, while 3 or 7 becomes
    // 0. Ratio, pitch, sensitivity and window size are stored exactly as given.
    void SetMode(uint32_t mode) override { mRecord->parameters.stretchMode = StretchChoice(mode); }
    void SetType(uint32_t type) override { mRecord->parameters.stretchType = StretchChoice(type); }
    void SetRatio(double ratio) override { mRecord->parameters.stretchRatio = ratio; }
    void SetPitchAdjustment(double semitones) override { mRecord->parameters.pitchAdjustment = semitones; }
    void SetQuality(uint32_t quality) override { mRecord->parameters.stretchQuality = StretchChoice(quality); }
    void SetTransientSensitivity(uint32_t sensitivity) override
    {
        mRecord->parameters.transientSensitivity = sensitivity;
    }
    void SetWindowSize(uint32_t windowSize) override { mRecord->parameters.adaptiveWindowSize = windowSize; }
    void SetPreserveFormants(bool preserve) override { mRecord->parameters.preserveFormants = preserve; }

private:
    Ptr<StretchInfo> mRecord;
};

class EditVideoFormat final : public hsdk::InterfaceImpl<hses::IEditVideoFormat, EditVideoFormat> {
public:
    // The format belongs to a video clip, so GetVideoFormat passes the clip along with it; the
    // holder needs both to keep the format valid.
    explicit EditVideoFormat(HeldRecord<VideoFormatInfo> format) : mRecord(std::move(format)) {}

    void SetFrameRate(int64_t numerator, int64_t denominator) override
    {
        mRecord->format.SetFrameRate(numerator, denominator);
    }
    void SetPixelType(int32_t pixelType) override { mRecord->format.SetPixelType(pixelType); }
    void SetSize(int32_t width, int32_t height) override { mRecord->format.SetSize(width, height); }

private:
    HeldRecord<VideoFormatInfo> mRecord;
};

// Writes a clip's properties as one text: a second call replaces the first, nothing is merged.
class EditClipProperties final : public hsdk::InterfaceImpl<hses::IEditClipProperties, EditClipProperties> {
public:
    explicit EditClipProperties(HeldRecord<PropertiesInfo> properties) : mRecord(std::move(properties)) {}

    void SetPropertiesText(const char16_t* text) override
    {
        Guarded("SetPropertiesText", [&] { mRecord->serializedProperties = TextArgument(text); });
    }

private:
    HeldRecord<PropertiesInfo> mRecord;
};

/// The fields audio and video clips share; `Interface` is the clip's editor interface.
template <class Interface, class Self>
class EditClipBase : public hsdk::InterfaceImpl<Interface, Self> {
public:
    explicit EditClipBase(Ptr<ClipInfo> clip) : mRecord(std::move(clip)) {}

    // Stores the number without checking it against the session's files, so clips may be added
    // before the file they play.
    void SetFileID(uint32_t fileID) override { mRecord->fileId = fileID; }
    // The three times are independent fields: moving the in-point changes neither the start on the
    // track nor the duration, and no setter here compares them with the file's length.
    void SetContentInPoint(int64_t inPoint) override { mRecord->sourceStart = inPoint; }
    void SetDuration(int64_t duration) override { mRecord->duration = duration; }
    void SetStartTime(int64_t start) override { mRecord->startTime = start; }
    void SetLooped(bool looped) override { mRecord->looping = looped; }
    void SetName(const char16_t* name) override
    {
        Guarded("SetName", [&] { mRecord->name = TextArgument(name); });
    }
    void SetOffline(bool offline) override { mRecord->offline = offline; }
    void SetSelected(bool selected) override { mRecord->selected = selected; }
    void SetZOrder(uint32_t zOrder) override { mRecord->zOrder = zOrder; }
    void SetLockedInTime(bool locked) override { mRecord->lockedInTime = locked; }

protected:
    // Protected and not virtual: outside code cannot destroy a clip editor through this base,
    // which would run only the base's part of the destruction. The two classes derived from it are
    // final.
    ~EditClipBase() = default;

    Ptr<ClipInfo> mRecord;
};

// Adds to the shared clip fields what only audio has: fades, stretch, crossfades, channel mapping,
// effects and mix components. Fades, stretch and rack are records made on demand, while the
// volume, mute and output components and the properties are parts of the clip record.
class EditAudioClip final : public EditClipBase<hses::IEditAudioClip, EditAudioClip> {
public:
    using EditClipBase::EditClipBase;

    void SetHue(double hue) override { mRecord->hue = hue; }
    void SetChannelMapping(uint32_t clipChannel, uint32_t sourceChannel) override
    {
        // Writes one entry by clip channel, so a second call for the same clip channel replaces
        // its source channel.
        Guarded("SetChannelMapping", [&] { mRecord->channelMap[clipChannel] = sourceChannel; });
    }
    // The two getters differ in the field they pass and in the mark for a new record: true for a
    // fade in, false for a fade out.
    hses::IEditFade* GetFadeIn() override { return FadeOf(mRecord->fadeIn, true); }
    hses::IEditFade* GetFadeOut() override { return FadeOf(mRecord->fadeOut, false); }
    hses::IEditStretch* GetStretch() override
    {
        return Guarded("GetStretch", static_cast<hses::IEditStretch*>(nullptr), [&] {
            // Made on first request. A clip whose stretch was never asked for keeps a null pointer
            // here, so readers of the record have to allow for that.
            if (!mRecord->stretch)
                mRecord->stretch = new StretchInfo;
            return NewObject<EditStretch>(mRecord->stretch);
        });
    }
    void SetAutoCrossfadeAllowed(bool allowed) override { mRecord->autoCrossfadeAllowed = allowed; }
    // Crossfade partners are named by the clip ID given to AddClip, which is stored in the clip's
    // `index`. The ID is not looked up, so a partner may be added afterwards.
    void SetHeadCrossfadePartnerID(uint32_t clipID) override { mRecord->headCrossfadeClip = clipID; }
    void SetTailCrossfadePartnerID(uint32_t clipID) override { mRecord->tailCrossfadeClip = clipID; }
    void AddCrossfadeEntry(int64_t entry) override
    {
        // Appends without looking for the same entry, so calling twice with one value stores it
        // twice.
        Guarded("AddCrossfadeEntry", [&] { mRecord->clipItems.push_back(entry); });
    }
    void AddPair(uint32_t first, uint32_t second) override
    {
        Guarded("AddPair", [&] { mRecord->editParameters.emplace_back(first, second); });
    }
    hses::IEditEffectsRack* GetEffectsRack() override { return RackOf(mRecord->effectsRack); }
    // The clip is passed together with its component, so the new editor refers to the clip as the
    // owner. A track's components are counted records of their own and are passed alone, as in
    // GetFaderComponent.
    hses::IEditAudioComponent* GetVolumeComponent() override { return NewEditComponent({mRecord, mRecord->volume}); }
    hses::IEditAudioComponent* GetMuteComponent() override { return NewEditComponent({mRecord, mRecord->mute}); }
    hses::IEditAudioComponent* GetOutputComponent() override { return NewEditComponent({mRecord, mRecord->output}); }
    hses::IEditClipProperties* GetClipProperties() override
    {
        return NewObject<EditClipProperties>(HeldRecord<PropertiesInfo>(mRecord, mRecord->properties));
    }

private:
    /// The fade record, made the first time and marked as a fade in or out.
    static hses::IEditFade* FadeOf(Ptr<FadeInfo>& fade, bool fadeIn)
    {
        return Guarded("fade", static_cast<hses::IEditFade*>(nullptr), [&] {
            if (!fade) {
                fade = new FadeInfo;
                // Set only when the record is made. Opening an existing fade leaves its mark and
                // its other fields alone.
                fade->flag0 = fadeIn;
            }
            return NewObject<EditFade>(fade);
        });
    }
};

class EditVideoClip final : public EditClipBase<hses::IEditVideoClip, EditVideoClip> {
public:
    using EditClipBase::EditClipBase;

    // Video hues are kept as whole numbers, halves going away from zero: 12.4 becomes 12, 12.5
    // becomes 13 and -0.5 becomes -1. Audio clips keep the fraction.
    void SetHue(double hue) override { mRecord->hue = std::round(hue); }
    hses::IEditVideoFormat* GetVideoFormat() override
    {
        return NewObject<EditVideoFormat>(HeldRecord<VideoFormatInfo>(mRecord, mRecord->videoFormat));
    }
};

/// The IDs of one list of records, so that adding a record looks for its ID without walking the
/// list (a session of 30,000 tracks, files or clips adds each in turn). Takes in the records
/// appended since it last looked, and looks afresh when the list got shorter.
class RecordIDs {
public:
    // Tells whether a record with `id` is in the list. `key` selects the field that holds the ID:
    // `index` for clips, `id` for tracks, `fileId` for files. It depends on the records already
    // counted keeping their ID and place, since they are not read again.
    template <class Record, class Owner, class ID>
    bool Has(const std::vector<Ptr<Record>>& records, ID Owner::*key, uint32_t id)
    {
        // A list shorter than at the last look has lost records, and the set cannot tell which, so
        // it is thrown away and the loop below reads the list from the start.
        if (known_ > records.size()) {
            ids_.clear();
            known_ = 0;
        }
        // Reads only the new tail: with known_ at 2 and three records in the list, just the third
        // is inserted. Null entries are counted but add no ID. Over a run of additions each record
        // is read once, which keeps the total work in step with the list's length.
        for (; known_ < records.size(); ++known_)
            if (records[known_])
                ids_.insert(uint32_t((*records[known_]).*key));
        return ids_.count(id) != 0;
    }

private:
    std::unordered_set<uint32_t> ids_;
    // How many records from the front of the list are already in ids_. It moves together with the
    // set: clearing one without the other would miss IDs or report ones that are gone.
    size_t known_ = 0;
};

/// Appends a clip record with `clipID` to `clips` and returns an editor of type `Editor` over it;
/// null when the track has a clip with that ID.
template <class Editor>
Editor* AddClipTo(std::vector<Ptr<ClipInfo>>& clips, RecordIDs& known, uint32_t clipID)
{
    return Guarded("AddClip", static_cast<Editor*>(nullptr), [&]() -> Editor* {
        // Has to run before the append: afterwards the new record would be found as its own
        // duplicate. The ID is not entered by hand, as the next call takes it in from the grown
        // list.
        if (known.Has(clips, &ClipInfo::index, clipID))
            return nullptr;
        Ptr<ClipInfo> clip(new ClipInfo);
        // Set before the record joins the list, so a later look by RecordIDs finds the final ID
        // and not a default one.
        clip->index = clipID;
        clips.push_back(clip);
        return NewObject<Editor>(std::move(clip));
    });
}

// --- tracks

class EditAudioTrack final : public hsdk::InterfaceImpl<hses::IEditAudioTrack, EditAudioTrack> {
public:
    explicit EditAudioTrack(Ptr<AudioTrackInfo> track) : mRecord(std::move(track)) {}

    // The position is separate from the track's `id`. Changing it does not disturb the duplicate
    // test of AddAudioTrack, which goes by `id`.
    void SetIndex(uint32_t index) override { mRecord->index = index; }
    void SetTrackType(uint32_t trackType) override { mRecord->trackType = TrackType(trackType); }
    void SetSelected(bool selected) override { mRecord->selected = selected; }
    void SetHue(double hue) override { mRecord->parameter.hue = hue; }
    void SetMinimized(bool minimized) override { mRecord->parameter.minimized = minimized; }
    void SetName(const char16_t* name) override
    {
        Guarded("SetName", [&] { mRecord->parameter.name = TextArgument(name); });
    }
    void SetHeight(uint32_t height) override { mRecord->parameter.height = height; }
    void SetChannelCount(uint32_t channelCount) override { mRecord->audio.channelCount = channelCount; }
    void SetSolo(bool solo) override { mRecord->audio.solo = solo; }
    void SetArmedForRecord(bool armed) override { mRecord->audio.armedForRecord = armed; }
    void SetInputMonitoring(bool monitoring) override { mRecord->audio.inputMonitoring = monitoring; }
    void SetSoloSafe(bool soloSafe) override { mRecord->audio.soloSafe = soloSafe; }
    // The ID is stored as given and the bus need not exist yet, so tracks can be added in any
    // order. 0xFFFFFFFF stands for no output.
    void SetOutputTrackID(uint32_t trackID) override { mRecord->audio.outputTrackId = trackID; }
    void SetInputPortID(uint32_t portID) override { mRecord->audio.inputPortId = portID; }
    void SetOutputPortID(uint32_t portID) override { mRecord->audio.outputPortId = portID; }
    void SetPhaseInverted(bool inverted) override { mRecord->phaseInvert = inverted; }
    // The record keeps a small number instead of a flag; this setter gives it only 0 or 1.
    void SetPreRendered(bool preRendered) override { mRecord->preRenderMode = preRendered ? 1 : 0; }
    void SetSumToMono(bool sumToMono) override { mRecord->sumToMono = sumToMono; }
    void SetPreRenderFileName(const char16_t* fileName) override
    {
        Guarded("SetPreRenderFileName", [&] { mRecord->preRenderedFileName = TextArgument(fileName); });
    }
    // Clip IDs are compared within this track alone: clip 0 may exist on every track, but a second
    // clip 0 on the same one gives null.
    hses::IEditAudioClip* AddClip(uint32_t clipID) override { return AddClipTo<EditAudioClip>(mRecord->clips, mClipIDs, clipID); }
    hses::IEditEffectsRack* GetEffectsRack() override { return RackOf(mRecord->effectsRack); }
    // The four mix components are created with the track record, so these getters only open them
    // and, unlike the rack and the send list, create nothing in the record.
    hses::IEditAudioComponent* GetFaderComponent() override { return NewEditComponent(mRecord->audio.volume); }
    hses::IEditAudioComponent* GetMuteComponent() override { return NewEditComponent(mRecord->audio.mute); }
    hses::IEditAudioComponent* GetOutputComponent() override { return NewEditComponent(mRecord->audio.output); }
    hses::IEditAudioComponent* GetEQComponent() override { return NewEditComponent(mRecord->audio.eq); }
    void AddChannelPair(uint32_t first, uint32_t second) override
    {
        Guarded("AddChannelPair", [&] { mRecord->editParameters.emplace_back(first, second); });
    }
    void SetAutomationVisible(bool visible) override { mRecord->automationVisibility = visible ? 1 : 0; }
    void SetAutomationMode(uint32_t mode) override { mRecord->automationMode = mode; }
    hses::IEditSendList* GetSendList() override
    {
        return Guarded("GetSendList", static_cast<hses::IEditSendList*>(nullptr), [&] {
            // Made on the first request; later calls open the same list, so sends added through
            // two editors end up in one list in call order.
            if (!mRecord->sendList)
                mRecord->sendList = new SendListInfo;
            return NewObject<EditSendList>(mRecord->sendList);
        });
    }
    void SetVisible(bool visible) override { mRecord->visible = visible; }

private:
    Ptr<AudioTrackInfo> mRecord;
    // Belongs to this editor, not to the track. A new editor over a track that already has clips
    // starts empty and reads them all on its first AddClip, so duplicates are still found.
    RecordIDs mClipIDs;
};

hses::IEditAudioTrack* NewEditAudioTrack(Ptr<AudioTrackInfo> track)
{
    return NewObject<EditAudioTrack>(std::move(track));
}

// Holds the view fields and clips of a video track. It shares AddClipTo with audio tracks but asks
// for the video clip editor; both kinds are stored as the same ClipInfo record.
class EditVideoTrack final : public hsdk::InterfaceImpl<hses::IEditVideoTrack, EditVideoTrack> {
public:
    explicit EditVideoTrack(Ptr<VideoTrackInfo> track) : mRecord(std::move(track)) {}

    void SetIndex(uint32_t index) override { mRecord->index = index; }
    void SetSelected(bool selected) override { mRecord->selected = selected; }
    void SetHue(double hue) override { mRecord->parameter.hue = hue; }
    void SetMinimized(bool minimized) override { mRecord->parameter.minimized = minimized; }
    void SetName(const char16_t* name) override
    {
        Guarded("SetName", [&] { mRecord->parameter.name = TextArgument(name); });
    }
    void SetHeight(uint32_t height) override { mRecord->parameter.height = height; }
    hses::IEditVideoClip* AddClip(uint32_t clipID) override { return AddClipTo<EditVideoClip>(mRecord->clips, mClipIDs, clipID); }

private:
    Ptr<VideoTrackInfo> mRecord;
    RecordIDs mClipIDs;
};

/// Appends a track record with `trackID` to `tracks`; null when the list has one with that ID.
template <class Record, class Editor>
Editor* AddTrackTo(std::vector<Ptr<Record>>& tracks, RecordIDs& known, uint32_t trackID)
{
    return Guarded("AddTrack", static_cast<Editor*>(nullptr), [&]() -> Editor* {
        // Compares within the list passed in, so a video track and an audio track may have the
        // same ID.
        if (known.Has(tracks, &Record::id, trackID))
            return nullptr;
        Ptr<Record> track(new Record);
        track->id = trackID;
        tracks.push_back(track);
        return NewObject<Editor>(std::move(track));
    });
}

// --- the session's other records

class EditFileInfo final : public hsdk::InterfaceImpl<hses::IEditFileInfo, EditFileInfo> {
public:
    // The file's ID is set by AddFile before this editor exists and has no setter here, so the
    // session's set of file IDs stays right.
    explicit EditFileInfo(Ptr<WaveFileInfo> file) : mRecord(std::move(file)) {}

    void SetPath(const char16_t* path) override
    {
        Guarded("SetPath", [&] { mRecord->path = TextArgument(path); });
    }
    // Both GUID setters hand in the field's own value as the fallback, so a null text changes
    // nothing.
    void SetDocumentID(const char16_t* guid) override { mRecord->documentId = ParsedGuid(guid, mRecord->documentId); }
    void SetDuration(int64_t duration) override { mRecord->duration = duration; }
    void SetImportHandlerID(const char16_t* guid) override
    {
        mRecord->importHandlerId = ParsedGuid(guid, mRecord->importHandlerId);
    }
    void SetImportSettings(const char16_t* settings) override
    {
        Guarded("SetImportSettings", [&] { mRecord->privateSettings = TextArgument(settings); });
    }

private:
    Ptr<WaveFileInfo> mRecord;
};

class EditMarkerInfo final : public hsdk::InterfaceImpl<hses::IEditMarkerInfo, EditMarkerInfo> {
public:
    explicit EditMarkerInfo(Ptr<hbe::Marker> marker) : mRecord(std::move(marker)) {}

    // The marker takes start and length in one call, so each setter reads the other value back and
    // passes it along. With start 100 and length 50, SetStart(300) asks for 300 and 50, which
    // moves the marker without resizing it.
    void SetStart(int64_t start) override { mRecord->SetStartAndLength(start, mRecord->GetLength(), false); }
    void SetLength(int64_t length) override { mRecord->SetStartAndLength(mRecord->GetStart(), length, false); }
    void SetName(const char16_t* name) override
    {
        Guarded("SetName", [&] { mRecord->SetName(TextArgument(name)); });
    }
    void SetDescription(const char16_t* description) override
    {
        Guarded("SetDescription", [&] { mRecord->SetDescription(TextArgument(description)); });
    }
    void SetType(uint32_t type) override
    {
        // Only 1 makes a track marker. 0, 2 and any other number make a cue marker, so an unknown
        // type still gives a usable one.
        mRecord->SetMarkerType(type == 1 ? hbe::kMarkerType_Track : hbe::kMarkerType_Cue);
    }

private:
    Ptr<hbe::Marker> mRecord;
};

class EditClipGroup final : public hsdk::InterfaceImpl<hses::IEditClipGroup, EditClipGroup> {
public:
    explicit EditClipGroup(Ptr<ClipGroupInfo> group) : mRecord(std::move(group)) {}

    // The first number is the track's ID and the second the clip's index in that track. Neither is
    // looked up, so a group may be filled before its clips exist.
    void AddMember(uint32_t first, uint32_t second) override
    {
        Guarded("AddMember", [&] {
            ClipGroupItem item;
            item.trackId = first;
            item.clipIndex = second;
            mRecord->items.push_back(item);
        });
    }
    void SetHue(double hue) override { mRecord->hue = hue; }
    void SetName(const char16_t* name) override
    {
        Guarded("SetName", [&] { mRecord->name = TextArgument(name); });
    }

private:
    Ptr<ClipGroupInfo> mRecord;
};

class EditMetronomeInfo final : public hsdk::InterfaceImpl<hses::IEditMetronomeInfo, EditMetronomeInfo> {
public:
    // The metronome settings are a member of the session record, so the editor holds the whole
    // session to keep them alive.
    explicit EditMetronomeInfo(Ptr<SessionInfo> session) : mSession(std::move(session)) {}

    void SetEnabled(bool enabled) override { mSession->metronome.enabled = enabled; }
    void SetSoundType(int32_t soundType) override
    {
        // The range is tested before the cast, so no number outside the enumeration is stored: -1
        // or a value equal to the count gives the default sound.
        const bool known = soundType >= 0 && soundType < hbe::kMetronomeSoundTypeCount;
        mSession->metronome.soundType = known ? hbe::MetronomeSoundType(soundType) : hbe::kMetronomeSoundType_Default;
    }
    void SetPattern(const int32_t* beatTypes, uint32_t count) override
    {
        std::vector<hbe::MetronomeBeatType>& pattern = mSession->metronome.pattern;
        // Measures the room left, not just `count`: with 4,090 beats stored, 6 more fit and a call
        // with 10 is refused whole. A record may come in with a longer pattern, and the minimum
        // then makes the room 0; without it the unsigned subtraction would wrap to a huge number.
        if (!beatTypes || count > kMaxPatternLength - std::min<size_t>(pattern.size(), kMaxPatternLength))
            return;
        Guarded("SetPattern", [&] {
            // The only step that can allocate comes first. If it throws, the pattern is as it was;
            // once it succeeds, the loop cannot stop halfway with part of the beats added.
            pattern.reserve(pattern.size() + count);
            for (uint32_t i = 0; i < count; ++i)
                pattern.push_back(hbe::MetronomeBeatType(beatTypes[i]));
        });
    }
    hses::IEditAudioTrack* GetMetronomeTrack() override
    {
        return Guarded("GetMetronomeTrack", static_cast<hses::IEditAudioTrack*>(nullptr), [&] {
            Ptr<AudioTrackInfo>& track = mSession->metronome.track;
            if (!track) {
                track = new AudioTrackInfo;
                // The ID is given only to a track made here. A track already in the record keeps
                // its own ID and contents, and each call returns a new editor over it.
                track->id = kMetronomeTrackID;
            }
            return NewEditAudioTrack(track);
        });
    }

private:
    Ptr<SessionInfo> mSession;
};

// Holds the session record itself, not only its map, so it stays valid however long it is kept.
class EditProperties final : public hsdk::InterfaceImpl<hses::IEditProperties, EditProperties> {
public:
    explicit EditProperties(Ptr<SessionInfo> session) : mSession(std::move(session)) {}

    void SetProperty(const char16_t* key, const char16_t* value) override
    {
        // A null key names no property, so the call is ignored before any text is converted.
        if (!key)
            return;
        Guarded("SetProperty", [&] {
            // Setting a key again replaces its value, so the last call wins. Both texts are
            // converted to UTF-8, the form the property map keeps.
            mSession->properties.insert_or_assign(zvcore::UTF16to8(key), zvcore::UTF16to8(TextArgument(value)));
        });
    }

private:
    Ptr<SessionInfo> mSession;
};

class EditSession final : public hsdk::InterfaceImpl<hses::IEditSession, EditSession> {
public:
    // The metronome editor is built from mSession and not from the parameter, which has been moved
    // from by then. This works because members are initialised in declaration order and mSession
    // is declared first.
    EditSession(Ptr<SessionInfo> session, SessionProgressCallback progress, SessionAssetFolderCallback assetFolder)
        : mSession(std::move(session)), mProgress(std::move(progress)), mAssetFolder(std::move(assetFolder)),
          mError(new SessionError), mMetronome(new EditMetronomeInfo(mSession))
    {
    }

    // Returns the collector the session itself holds, the same one at each call and without adding
    // a reference. The metronome editor is handed out in the same way.
    hses::ISessionError* GetSessionError() override { return mError.Get(); }
    bool ReportProgress(int32_t current, int32_t count, int32_t messageCode, const char16_t* text) override
    {
        // The namespace has to be written out: inside this method the plain name would find the
        // member function, not the free function that calls the progress callback.
        return session::ReportProgress(mProgress, current, count, messageCode, text);
    }
    void SetSequenceName(const char16_t* name) override
    {
        Guarded("SetSequenceName", [&] { mSession->name = TextArgument(name); });
    }
    void SetFormatDescription(const char16_t* description) override
    {
        Guarded("SetFormatDescription", [&] { mSession->formatDescription = TextArgument(description); });
    }
    void SetSampleRate(uint32_t sampleRate) override { mSession->sampleRate = sampleRate; }
    void SetChannelCount(uint32_t channelCount) override
    {
        // The layout is replaced, not extended. Calling with 2 and then 6 leaves the 5.1 layout,
        // and a count without a layout here, such as 4, leaves the list empty instead of keeping
        // the old channels.
        Guarded("SetChannelCount", [&] {
            switch (channelCount) {
            case 1:
                mSession->masterChannels = zvmediatypes::CreateMonoChannelLayout();
                break;
            case 2:
                mSession->masterChannels = zvmediatypes::CreateStereoChannelLayout();
                break;
            case 6:
                mSession->masterChannels = zvmediatypes::CreateBroadcast51ChannelLayout();
                break;
            default:
                mSession->masterChannels.clear();
            }
        });
    }
    void SetDuration(int64_t duration) override { mSession->duration = duration; }
    void SetBitDepth(uint32_t bitDepth) override { mSession->bitDepth = bitDepth; }
    hses::IEditFileInfo* AddFile(uint32_t fileID) override
    {
        return Guarded("AddFile", static_cast<hses::IEditFileInfo*>(nullptr), [&]() -> hses::IEditFileInfo* {
            std::vector<Ptr<WaveFileInfo>>& files = mSession->files;
            // Files follow the same rule as tracks and clips: an ID already in the list gives null
            // and adds nothing, so a clip's fileId points to one record at most among those added
            // here.
            if (mFileIDs.Has(files, &WaveFileInfo::fileId, fileID))
                return nullptr;
            Ptr<WaveFileInfo> file(new WaveFileInfo);
            file->fileId = fileID;
            files.push_back(file);
            return NewObject<EditFileInfo>(std::move(file));
        });
    }
    void SetInputDeviceName(const char16_t* name) override
    {
        Guarded("SetInputDeviceName", [&] { mSession->device.inputDeviceId = TextArgument(name); });
    }
    void SetInputPort(uint32_t portID, const char16_t* name) override
    {
        // Port names are kept by port ID, so naming a port again replaces its name. Input and
        // output ports are separate maps, and the same ID may be in both.
        Guarded("SetInputPort", [&] { mSession->device.inputPorts[portID] = TextArgument(name); });
    }
    void SetOutputDeviceName(const char16_t* name) override
    {
        Guarded("SetOutputDeviceName", [&] { mSession->device.outputDeviceId = TextArgument(name); });
    }
    void SetOutputPort(uint32_t portID, const char16_t* name) override
    {
        Guarded("SetOutputPort", [&] { mSession->device.outputPorts[portID] = TextArgument(name); });
    }
    hses::IEditVideoTrack* AddVideoTrack(uint32_t trackID) override
    {
        return AddTrackTo<VideoTrackInfo, EditVideoTrack>(mSession->videoTracks, mVideoTrackIDs, trackID);
    }
    hses::IEditAudioTrack* AddAudioTrack(uint32_t trackID) override
    {
        return AddTrackTo<AudioTrackInfo, EditAudioTrack>(mSession->audioTracks, mAudioTrackIDs, trackID);
    }
    void SetTimeSelection(int64_t start, int64_t end) override
    {
        mSession->state.selectionStart = start;
        mSession->state.selectionLength = end;
    }
    void SetPlayPosition(int64_t position) override { mSession->state.playPosition = position; }
    void SetViewState(int64_t viewStart, int64_t viewLength, int32_t trackControlsWidth,
                      int32_t verticalScrollOffset) override
    {
        SessionState& state = mSession->state;
        state.viewStart = viewStart;
        state.viewLength = viewLength;
        state.trackControlsWidth = trackControlsWidth;
        state.verticalScrollOffset = verticalScrollOffset;
    }
    void SetTimeDisplay(int32_t timecodeFormat, int32_t framesPerSecond, bool flag1, bool flag2,
                        int32_t customFramesPerSecond) override
    {
        SessionState& state = mSession->state;
        state.timecodeFormat = zvmediatypes::utility::TimecodeFormat(timecodeFormat);
        state.timeValue1 = framesPerSecond;
        state.timeFlag1 = flag1;
        state.timeFlag2 = flag2;
        state.timeValue2 = customFramesPerSecond;
    }
    void SetMixingOptions(bool stereoPanModeLogarithmic, double panPower) override
    {
        // Both options are written together. Passing -10000.0 as the pan power stores the value
        // that the session state uses for not set.
        mSession->state.stereoPanModeLogarithmic = stereoPanModeLogarithmic;
        mSession->state.panPower = panPower;
    }
    void SetFollowTimeDefaults(bool follows) override { mSession->state.followsTimeDefaults = follows; }
    void SetTempo(double beatsPerMinute, int32_t beatsPerBar, int32_t noteLength, int32_t ticksPerBeat) override
    {
        SessionState& state = mSession->state;
        state.beatTempo = beatsPerMinute;
        state.beatValue1 = beatsPerBar;
        state.beatValue2 = noteLength;
        state.beatValue3 = ticksPerBeat;
    }
    void SetSMPTEStart(int64_t start) override { mSession->state.smpteStart = start; }
    void SetXMPMetadata(const char16_t* packet) override
    {
        // The packet is stored as text and not parsed here. Markers inside it are not added to the
        // session's marker list; those come from AddMarker.
        Guarded("SetXMPMetadata", [&] { mSession->metadata.xmpPacket = TextArgument(packet); });
    }
    hses::IEditMarkerInfo* AddMarker() override
    {
        return Guarded("AddMarker", static_cast<hses::IEditMarkerInfo*>(nullptr), [&] {
            Ptr<hbe::Marker> marker(new hbe::Marker);
            // Appended without an ID or a duplicate test, so markers stay in call order, and two
            // with the same start and name are both kept.
            mSession->markers.push_back(marker);
            return NewObject<EditMarkerInfo>(std::move(marker));
        });
    }
    hsdk::IString* GetAssetFolderPath() override
    {
        const zvcore::UTF16String path = Guarded("asset folder", zvcore::UTF16String(), [&] {
            // An empty boost::function throws when called, so it is tested first. A callback that
            // throws ends in the empty text too, through the fallback.
            return mAssetFolder.empty() ? zvcore::UTF16String() : mAssetFolder();
        });
        // An empty answer is not written, so the folder stored earlier in the settings survives.
        // The write has a guard of its own: if it fails, the plug-in still gets the path.
        if (!path.empty())
            Guarded("asset folder setting", [&] {
                ApplicationSettings::Get().SetValue(kSection_RootAssetFolderLocations, u"AssetFolderPath", path, this,
                                                    ApplicationSettings::NonExportableSettingsFile);
            });
        return NewString(path);
    }
    float GainToFaderPosition(float gain) override
    {
        // Keeps the logarithm finite. Silence, negative gains and NaN, for which the comparison is
        // false, all become 1e-15, which is 20 * -15 = -300 dB. A gain of 1.0 gives 0 dB and 0.5
        // about -6.02 dB; the translator then turns the level into a fader position.
        const double level = gain > 1e-15f ? double(gain) : 1e-15;
        const zvcore::utility::FaderTranslator<float> fader(0.65f, 15.0f);
        return fader.GetNormalizedValue(float(20.0 * std::log10(level)));
    }
    hsdk::IString* FileURLToPath(const char16_t* url) override
    {
        return Guarded("FileURLToPath", static_cast<hsdk::IString*>(nullptr), [&] {
            // The free function works on UTF-8 while plug-ins use UTF-16, hence the conversion on
            // both sides. As in ReportProgress, the namespace is needed because the member has the
            // same name.
            return NewString(zvcore::UTF8to16(session::FileURLToPath(zvcore::UTF16to8(TextArgument(url)))));
        });
    }
    hsdk::IString* PathToFileURL(const char16_t* path) override
    {
        return Guarded("PathToFileURL", static_cast<hsdk::IString*>(nullptr), [&] {
            return NewString(zvcore::UTF8to16(session::PathToFileURL(zvcore::UTF16to8(TextArgument(path)))));
        });
    }
    hses::IEditClipGroup* AddClipGroup(uint32_t groupID) override
    {
        return Guarded("AddClipGroup", static_cast<hses::IEditClipGroup*>(nullptr), [&] {
            Ptr<ClipGroupInfo> group(new ClipGroupInfo);
            group->id = groupID;
            // Groups are kept in call order and the pointer is copied into the list before the
            // local one moves into the editor, as for the other added records.
            mSession->clipGroups.push_back(group);
            return NewObject<EditClipGroup>(std::move(group));
        });
    }
    hses::IEditMetronomeInfo* GetMetronomeInfo() override { return mMetronome.Get(); }
    // Makes a new editor at each call, unlike the metronome's. They all write to the same map, so
    // it does not matter which one a property is set through.
    hses::IEditProperties* GetProperties() override { return NewObject<EditProperties>(mSession); }

private:
    // Released in reverse: the metronome and the error collector before the callbacks and the record.
    Ptr<SessionInfo> mSession;
    SessionProgressCallback mProgress;
    SessionAssetFolderCallback mAssetFolder;
    hsdk::InterfacePtr<SessionError> mError;
    hsdk::InterfacePtr<EditMetronomeInfo> mMetronome;
    // One set for each list, so IDs of audio tracks, video tracks and files never clash with one
    // another. Each starts empty and takes in records already present in the session at its first
    // use.
    RecordIDs mAudioTrackIDs, mVideoTrackIDs, mFileIDs;
};

} // namespace

} // namespace app::session

namespace app {

hsdk::InterfacePtr<hses::IEditSession> CreateEditSession(boost::intrusive_ptr<session::SessionInfo> info,
                                                         SessionProgressCallback progress,
                                                         SessionAssetFolderCallback assetFolder)
{
    // The edit session and its metronome and property editors use the record without null tests;
    // this check is what lets them do so.
    if (!info)
        return {};
    // The session takes over the reference passed in. Edits go straight into that record, so a
    // caller that holds its own reference sees each one at once, and there is no step that commits
    // or undoes them.
    return session::NewObject<session::EditSession>(std::move(info), std::move(progress), std::move(assetFolder));
}

} // namespace app
