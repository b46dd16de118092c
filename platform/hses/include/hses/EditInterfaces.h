/*
 * Declares abstract interfaces only, so the behaviour of each operation is up to the object behind
 * it. A caller starts at IEditSession, adds files, tracks, markers and groups there, and fills
 * each record through the editor it gets back; tracks give clips, audio clips give fades, stretch
 * and components, and components give keyframe lists. Slots 0 to 2 come from the base, so the
 * numbers here start at 3. Declaration order is the binary layout, and an operation must keep its
 * slot once plug-ins are built against it.
 */
#pragma once
// The write side of a session: the interfaces through which a plug-in (or the host) fills a
// session record, reached from IEditSession. Each interface derives from hsdk::InterfaceBase; the
// number after each operation is its slot.
//
// Every setter writes the field that the query of the same name reads back. Adders append a new
// record and return an editor over it (no reference for the receiver), or null when the ID is
// taken. Texts are zero-terminated UTF-16; null stores the empty text.

#include <cstdint>

#include "hsdk/IString.h"
#include "hses/ISessionError.h"

namespace hses {

class IEditAudioClip;
class IEditAudioComponent;
class IEditAudioTrack;
class IEditClipGroup;
class IEditClipProperties;
class IEditEffect;
class IEditEffectsRack;
class IEditFade;
class IEditFileInfo;
class IEditKeyframeList;
class IEditMarkerInfo;
class IEditMetronomeInfo;
class IEditProperties;
class IEditSend;
class IEditSendList;
class IEditStretch;
class IEditVideoClip;
class IEditVideoFormat;
class IEditVideoTrack;

/// 35 slots: the whole session.
class IEditSession : public hsdk::InterfaceBase {
public:
    // The pointer is borrowed, as with the other getters: a caller that keeps it takes a reference
    // first. A Release without an AddRef before it would take a fresh count of 0 to -1 and destroy
    // the object.
    virtual ISessionError* GetSessionError() = 0;                                  // 3
    /// False asks the plug-in to stop.
    virtual bool ReportProgress(int32_t current, int32_t count, int32_t messageCode,
                                const char16_t* text) = 0;                         // 4
    virtual void SetSequenceName(const char16_t* name) = 0;                        // 5
    virtual void SetFormatDescription(const char16_t* description) = 0;           // 6
    virtual void SetSampleRate(uint32_t sampleRate) = 0;                           // 7
    /// 1 mono, 2 stereo, 6 5.1; any other count an empty layout.
    virtual void SetChannelCount(uint32_t channelCount) = 0;                       // 8
    virtual void SetDuration(int64_t duration) = 0;                                // 9
    virtual void SetBitDepth(uint32_t bitDepth) = 0;                               // 10
    // The caller picks the ID, and it must be new: after AddFile(7) gives an editor, a second
    // AddFile(7) gives null. Test the pointer before using it, since the call reports a repeated
    // ID in no other way.
    virtual IEditFileInfo* AddFile(uint32_t fileID) = 0;                           // 11
    virtual void SetInputDeviceName(const char16_t* name) = 0;                     // 12
    virtual void SetInputPort(uint32_t portID, const char16_t* name) = 0;          // 13
    virtual void SetOutputDeviceName(const char16_t* name) = 0;                    // 14
    virtual void SetOutputPort(uint32_t portID, const char16_t* name) = 0;         // 15
    virtual IEditVideoTrack* AddVideoTrack(uint32_t trackID) = 0;                  // 16
    // Only the ID is given here; type, index, name and routing are set afterwards on the returned
    // editor. That editor has no setter for the ID, so it cannot be changed there later.
    virtual IEditAudioTrack* AddAudioTrack(uint32_t trackID) = 0;                  // 17
    // Takes both ends, whereas SetViewState takes a start and a length: the range from 1000 to
    // 1500 is (1000, 1500) here and (1000, 500) there. All of these are int64_t, so the compiler
    // notices no mix-up.
    virtual void SetTimeSelection(int64_t start, int64_t end) = 0;                 // 18
    virtual void SetPlayPosition(int64_t position) = 0;                            // 19
    virtual void SetViewState(int64_t viewStart, int64_t viewLength, int32_t trackControlsWidth,
                              int32_t verticalScrollOffset) = 0;                   // 20
    virtual void SetTimeDisplay(int32_t timecodeFormat, int32_t framesPerSecond, bool flag1, bool flag2,
                                int32_t customFramesPerSecond) = 0;                // 21
    virtual void SetMixingOptions(bool stereoPanModeLogarithmic, double panPower) = 0; // 22
    virtual void SetFollowTimeDefaults(bool follows) = 0;                          // 23
    virtual void SetTempo(double beatsPerMinute, int32_t beatsPerBar, int32_t noteLength,
                          int32_t ticksPerBeat) = 0;                               // 24
    virtual void SetSMPTEStart(int64_t start) = 0;                                 // 25
    virtual void SetXMPMetadata(const char16_t* packet) = 0;                       // 26
    // Takes no ID, so the taken-ID case does not arise and each call appends another marker;
    // start, length, name and type are filled in through the returned editor.
    virtual IEditMarkerInfo* AddMarker() = 0;                                      // 27
    // The result is an object with its own count, not a raw buffer. Holding it in an
    // hsdk::InterfacePtr takes a reference while the text is read and gives it up afterwards; the
    // pointer from GetString must not be used after that, as the release may destroy the string.
    virtual hsdk::IString* GetAssetFolderPath() = 0;                               // 28
    virtual float GainToFaderPosition(float gain) = 0;                             // 29
    virtual hsdk::IString* FileURLToPath(const char16_t* url) = 0;                 // 30
    virtual hsdk::IString* PathToFileURL(const char16_t* path) = 0;                // 31
    /// Repeated IDs add further groups.
    virtual IEditClipGroup* AddClipGroup(uint32_t groupID) = 0;                    // 32
    /// The session's own object.
    virtual IEditMetronomeInfo* GetMetronomeInfo() = 0;                            // 33
    // Slot 34 is the last: 3 base slots and 32 own ones make 35. A new operation goes after it.
    // Inserted before SetSampleRate, for example, it would push that setter from 7 to 8, and a
    // plug-in built earlier would reach the new function through 7.
    virtual IEditProperties* GetProperties() = 0;                                  // 34

protected:
    // Protected and non-virtual: deleting a session through this pointer does not compile, so it
    // ends through Release, and the destructor takes no entry in the table. The interfaces below
    // do the same.
    ~IEditSession() = default;
};

/// 33 slots.
class IEditAudioTrack : public hsdk::InterfaceBase {
public:
    // The index is a value of its own, apart from the ID passed to AddAudioTrack; SetOutputTrackID
    // and the members of a clip group name a track by ID, not by this index.
    virtual void SetIndex(uint32_t index) = 0;                                     // 3
    virtual void SetTrackType(uint32_t trackType) = 0;                             // 4
    virtual void SetSelected(bool selected) = 0;                                   // 5
    virtual void SetHue(double hue) = 0;                                           // 6
    virtual void SetMinimized(bool minimized) = 0;                                 // 7
    virtual void SetName(const char16_t* name) = 0;                                // 8
    virtual void SetHeight(uint32_t height) = 0;                                   // 9
    virtual void SetChannelCount(uint32_t channelCount) = 0;                       // 10
    virtual void SetSolo(bool solo) = 0;                                           // 11
    virtual void SetArmedForRecord(bool armed) = 0;                                // 12
    virtual void SetInputMonitoring(bool monitoring) = 0;                          // 13
    virtual void SetSoloSafe(bool soloSafe) = 0;                                   // 14
    // Routing is by number, not by editor pointer, so the caller needs no editor of the
    // destination track here. The ports in the next two setters are named by ID in the same way.
    virtual void SetOutputTrackID(uint32_t trackID) = 0;                           // 15
    virtual void SetInputPortID(uint32_t portID) = 0;                              // 16
    virtual void SetOutputPortID(uint32_t portID) = 0;                             // 17
    virtual void SetPhaseInverted(bool inverted) = 0;                              // 18
    virtual void SetPreRendered(bool preRendered) = 0;                             // 19
    virtual void SetSumToMono(bool sumToMono) = 0;                                 // 20
    virtual void SetPreRenderFileName(const char16_t* fileName) = 0;               // 21
    virtual IEditAudioClip* AddClip(uint32_t clipID) = 0;                          // 22
    /// Creates the rack the first time.
    virtual IEditEffectsRack* GetEffectsRack() = 0;                                // 23
    // The editor may stand for a component that is missing; writes to it then do nothing and
    // report nothing. The same holds for the mute, output and EQ components.
    virtual IEditAudioComponent* GetFaderComponent() = 0;                          // 24
    virtual IEditAudioComponent* GetMuteComponent() = 0;                           // 25
    virtual IEditAudioComponent* GetOutputComponent() = 0;                         // 26
    virtual IEditAudioComponent* GetEQComponent() = 0;                             // 27
    virtual void AddChannelPair(uint32_t first, uint32_t second) = 0;              // 28
    virtual void SetAutomationVisible(bool visible) = 0;                           // 29
    virtual void SetAutomationMode(uint32_t mode) = 0;                             // 30
    /// Creates the list the first time.
    virtual IEditSendList* GetSendList() = 0;                                      // 31
    virtual void SetVisible(bool visible) = 0;                                     // 32

protected:
    ~IEditAudioTrack() = default;
};

/// 10 slots.
class IEditVideoTrack : public hsdk::InterfaceBase {
public:
    virtual void SetIndex(uint32_t index) = 0;                                     // 3
    // The video track shares names with the audio track but not slots: slot 4 is SetTrackType
    // there, so the setters from SetSelected to SetHeight each sit one lower here. SetHue is 5
    // here and 6 there, so one editor cannot stand in for the other.
    virtual void SetSelected(bool selected) = 0;                                   // 4
    virtual void SetHue(double hue) = 0;                                           // 5
    virtual void SetMinimized(bool minimized) = 0;                                 // 6
    virtual void SetName(const char16_t* name) = 0;                                // 7
    virtual void SetHeight(uint32_t height) = 0;                                   // 8
    virtual IEditVideoClip* AddClip(uint32_t clipID) = 0;                          // 9

protected:
    ~IEditVideoTrack() = default;
};

/// 28 slots.
class IEditAudioClip : public hsdk::InterfaceBase {
public:
    virtual void SetFileID(uint32_t fileID) = 0;                                   // 3
    virtual void SetContentInPoint(int64_t inPoint) = 0;                           // 4
    // There is no setter for the end of the clip; it follows from start and duration, so a start
    // of 8000 and a duration of 500 end at 8500.
    virtual void SetDuration(int64_t duration) = 0;                                // 5
    virtual void SetStartTime(int64_t start) = 0;                                  // 6
    virtual void SetHue(double hue) = 0;                                           // 7
    virtual void SetLooped(bool looped) = 0;                                       // 8
    virtual void SetName(const char16_t* name) = 0;                                // 9
    virtual void SetOffline(bool offline) = 0;                                     // 10
    virtual void SetSelected(bool selected) = 0;                                   // 11
    virtual void SetZOrder(uint32_t zOrder) = 0;                                   // 12
    // One entry per call, clip channel first: swapping channels a and b takes two calls, (a, b)
    // and (b, a). Both arguments are uint32_t, so a reversed order is not caught by the compiler.
    virtual void SetChannelMapping(uint32_t clipChannel, uint32_t sourceChannel) = 0; // 13
    virtual void SetLockedInTime(bool locked) = 0;                                 // 14
    /// The fade records are created the first time.
    virtual IEditFade* GetFadeIn() = 0;                                            // 15
    virtual IEditFade* GetFadeOut() = 0;                                           // 16
    virtual IEditStretch* GetStretch() = 0;                                        // 17
    virtual void SetAutoCrossfadeAllowed(bool allowed) = 0;                        // 18
    // The partner is a clip ID, not a pointer. Head and tail are separate fields, so a clip can
    // have one partner at its start and another at its end.
    virtual void SetHeadCrossfadePartnerID(uint32_t clipID) = 0;                   // 19
    virtual void SetTailCrossfadePartnerID(uint32_t clipID) = 0;                   // 20
    virtual void AddCrossfadeEntry(int64_t entry) = 0;                             // 21
    virtual void AddPair(uint32_t first, uint32_t second) = 0;                     // 22
    virtual IEditEffectsRack* GetEffectsRack() = 0;                                // 23
    virtual IEditAudioComponent* GetVolumeComponent() = 0;                         // 24
    virtual IEditAudioComponent* GetMuteComponent() = 0;                           // 25
    virtual IEditAudioComponent* GetOutputComponent() = 0;                         // 26
    virtual IEditClipProperties* GetClipProperties() = 0;                          // 27

protected:
    ~IEditAudioClip() = default;
};

/// 15 slots.
class IEditVideoClip : public hsdk::InterfaceBase {
public:
    // Slots 3 to 12 match IEditAudioClip operation for operation, then the two part: slot 13 is
    // SetLockedInTime here but SetChannelMapping there. Treating one clip editor as the other
    // would therefore call the wrong function from slot 13 on.
    virtual void SetFileID(uint32_t fileID) = 0;                                   // 3
    virtual void SetContentInPoint(int64_t inPoint) = 0;                           // 4
    virtual void SetDuration(int64_t duration) = 0;                                // 5
    virtual void SetStartTime(int64_t start) = 0;                                  // 6
    /// Stored rounded to a whole number.
    virtual void SetHue(double hue) = 0;                                           // 7
    virtual void SetLooped(bool looped) = 0;                                       // 8
    virtual void SetName(const char16_t* name) = 0;                                // 9
    virtual void SetOffline(bool offline) = 0;                                     // 10
    virtual void SetSelected(bool selected) = 0;                                   // 11
    virtual void SetZOrder(uint32_t zOrder) = 0;                                   // 12
    virtual void SetLockedInTime(bool locked) = 0;                                 // 13
    virtual IEditVideoFormat* GetVideoFormat() = 0;                                // 14

protected:
    ~IEditVideoClip() = default;
};

/// 14 slots. On a missing component the operations do nothing (adders and getters give null).
class IEditAudioComponent : public hsdk::InterfaceBase {
public:
    virtual void SetComponentID(const char16_t* identifier) = 0;                   // 3
    virtual void SetDisplayName(const char16_t* name) = 0;                         // 4
    virtual void SetParameterValue(uint32_t index, float value) = 0;               // 5
    virtual void SetParameterName(uint32_t index, const char16_t* name) = 0;       // 6
    // Gives null on a missing component, so test the result before adding keyframes; the setters
    // around it need no such test, as they then do nothing.
    virtual IEditKeyframeList* GetParameterKeyframes(uint32_t index) = 0;          // 7
    /// Replaces the saved state.
    virtual void SetState(const uint8_t* bytes, uint32_t length) = 0;              // 8
    virtual void SetEditorVisible(bool visible) = 0;                               // 9
    // Takes edges, not a size: a window 400 wide and 300 high at (100, 50) is (100, 50, 500, 350).
    virtual void SetEditorRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0; // 10
    virtual void SetEnabled(bool enabled) = 0;                                     // 11
    virtual void SetParameterSafeDuringWrite(uint32_t index, bool safe) = 0;       // 12
    virtual void SetComponentGuid(const char16_t* guid) = 0;                       // 13

protected:
    ~IEditAudioComponent() = default;
};

/// 11 slots. Mode, type and quality keep 1 and 2 and store any other value as 0.
class IEditStretch : public hsdk::InterfaceBase {
public:
    // A mode out of range is neither refused nor moved to the nearest one: 2 stays 2, but 3
    // becomes 0. The void return gives no sign of it, so a caller has to pass 1 or 2 to get
    // anything other than 0.
    virtual void SetMode(uint32_t mode) = 0;                                       // 3
    virtual void SetType(uint32_t type) = 0;                                       // 4
    virtual void SetRatio(double ratio) = 0;                                       // 5
    virtual void SetPitchAdjustment(double semitones) = 0;                         // 6
    virtual void SetQuality(uint32_t quality) = 0;                                 // 7
    virtual void SetTransientSensitivity(uint32_t sensitivity) = 0;                // 8
    virtual void SetWindowSize(uint32_t windowSize) = 0;                           // 9
    virtual void SetPreserveFormants(bool preserve) = 0;                           // 10

protected:
    ~IEditStretch() = default;
};

/// 9 slots.
class IEditEffect : public hsdk::InterfaceBase {
public:
    // This is the effect's slot in its rack, unrelated to the function table slots counted in the
    // margin. AddEffect takes no position, so the caller gives it here.
    virtual void SetSlot(uint32_t slot) = 0;                                       // 3
    virtual void SetSlotFlag(bool flag) = 0;                                       // 4
    virtual IEditAudioComponent* GetComponent() = 0;                               // 5
    virtual void AddInputMapEntry(int32_t first, int32_t second) = 0;              // 6
    virtual void AddOutputMapEntry(int32_t first, int32_t second) = 0;             // 7
    virtual void SetChannelValue(uint32_t value) = 0;                              // 8

protected:
    ~IEditEffect() = default;
};

/// 9 slots; the host's object answers one operation more, GetSecondComponent at slot 9.
class IEditSend : public hsdk::InterfaceBase {
public:
    virtual void SetSendIndex(uint32_t index) = 0;                                 // 3
    virtual void SetDestinationTrackID(uint32_t trackID) = 0;                      // 4
    virtual void SetPreFader(bool preFader) = 0;                                   // 5
    virtual IEditAudioComponent* GetSendComponent() = 0;                           // 6
    virtual IEditAudioComponent* GetOutputComponent() = 0;                         // 7
    // Slot 8 is the last one declared here, but the host's object already uses slot 9. An
    // operation added after this one would land on slot 9 and run GetSecondComponent instead.
    virtual void SetSendChannel(uint32_t channel) = 0;                             // 8

protected:
    ~IEditSend() = default;
};

/// 8 slots.
class IEditEffectsRack : public hsdk::InterfaceBase {
public:
    virtual IEditAudioComponent* GetGroupComponent() = 0;                          // 3
    virtual IEditAudioComponent* GetGroupInputComponent() = 0;                     // 4
    virtual IEditAudioComponent* GetGroupOutputComponent() = 0;                    // 5
    virtual void SetPreFader(bool preFader) = 0;                                   // 6
    virtual IEditEffect* AddEffect() = 0;                                          // 7

protected:
    ~IEditEffectsRack() = default;
};

/// 8 slots.
class IEditFade : public hsdk::InterfaceBase {
public:
    virtual void SetStartTime(int64_t start) = 0;                                  // 3
    virtual void SetEndTime(int64_t end) = 0;                                      // 4
    /// 0 logarithmic, any other value cosine.
    virtual void SetCurveType(int32_t curveType) = 0;                              // 5
    virtual void SetShape(int32_t shape) = 0;                                      // 6
    /// 0 keeps the crossfade link symmetric.
    virtual void SetSecondCurveFlag(int32_t flag) = 0;                             // 7

protected:
    ~IEditFade() = default;
};

/// 8 slots.
class IEditFileInfo : public hsdk::InterfaceBase {
public:
    virtual void SetPath(const char16_t* path) = 0;                                // 3
    /// The text form of a GUID; other text changes nothing.
    virtual void SetDocumentID(const char16_t* guid) = 0;                          // 4
    virtual void SetDuration(int64_t duration) = 0;                                // 5
    virtual void SetImportHandlerID(const char16_t* guid) = 0;                     // 6
    virtual void SetImportSettings(const char16_t* settings) = 0;                  // 7

protected:
    ~IEditFileInfo() = default;
};

/// 8 slots.
class IEditMarkerInfo : public hsdk::InterfaceBase {
public:
    virtual void SetStart(int64_t start) = 0;                                      // 3
    virtual void SetLength(int64_t length) = 0;                                    // 4
    virtual void SetName(const char16_t* name) = 0;                                // 5
    virtual void SetDescription(const char16_t* description) = 0;                 // 6
    /// 1 a track marker, any other value a cue.
    virtual void SetType(uint32_t type) = 0;                                       // 7

protected:
    ~IEditMarkerInfo() = default;
};

/// 7 slots.
class IEditMetronomeInfo : public hsdk::InterfaceBase {
public:
    // The session has one metronome object, so two callers of GetMetronomeInfo write to the same
    // fields. SetPattern below appends despite its name: two calls with 4 beat types each leave 8.
    virtual void SetEnabled(bool enabled) = 0;                                     // 3
    /// A type past the last is stored as the default one.
    virtual void SetSoundType(int32_t soundType) = 0;                              // 4
    /// Appends `count` beat types.
    virtual void SetPattern(const int32_t* beatTypes, uint32_t count) = 0;         // 5
    /// Creates the metronome's track the first time.
    virtual IEditAudioTrack* GetMetronomeTrack() = 0;                              // 6

protected:
    ~IEditMetronomeInfo() = default;
};

/// 6 slots.
class IEditClipGroup : public hsdk::InterfaceBase {
public:
    /// (track ID, clip index).
    virtual void AddMember(uint32_t first, uint32_t second) = 0;                   // 3
    virtual void SetHue(double hue) = 0;                                           // 4
    virtual void SetName(const char16_t* name) = 0;                                // 5

protected:
    ~IEditClipGroup() = default;
};

/// 6 slots.
class IEditVideoFormat : public hsdk::InterfaceBase {
public:
    // A fraction holds rates that a decimal number only approximates: 30000 over 1001 is the exact
    // form of 29.97002997...
    virtual void SetFrameRate(int64_t numerator, int64_t denominator) = 0;         // 3
    virtual void SetPixelType(int32_t pixelType) = 0;                              // 4
    virtual void SetSize(int32_t width, int32_t height) = 0;                       // 5

protected:
    ~IEditVideoFormat() = default;
};

/// 5 slots.
class IEditKeyframeList : public hsdk::InterfaceBase {
public:
    virtual void SetSplinesEnabled(bool enabled) = 0;                              // 3
    // The value comes before the time, and both are numbers, so swapped arguments still compile:
    // 0.5 at time 48000 passed the wrong way round becomes 48000 at time 0, because the conversion
    // to int64_t drops the fraction.
    virtual void AddKeyframe(float value, int64_t time, uint8_t flag1, uint8_t flag2) = 0; // 4

protected:
    ~IEditKeyframeList() = default;
};

/// 4 slots.
class IEditClipProperties : public hsdk::InterfaceBase {
public:
    virtual void SetPropertiesText(const char16_t* text) = 0;                      // 3

protected:
    ~IEditClipProperties() = default;
};

/// 4 slots.
class IEditProperties : public hsdk::InterfaceBase {
public:
    /// An existing key gets the new value.
    virtual void SetProperty(const char16_t* key, const char16_t* value) = 0;      // 3

protected:
    ~IEditProperties() = default;
};

/// 4 slots.
class IEditSendList : public hsdk::InterfaceBase {
public:
    // Needs no ID, so each call appends another send; its index, destination track and channel are
    // set on the returned editor.
    virtual IEditSend* AddSend() = 0;                                              // 3

protected:
    ~IEditSendList() = default;
};

} // namespace hses
