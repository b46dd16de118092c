/*
 * Declares the abstract interfaces through which a plug-in walks a session: IQuerySession hands
 * out files, tracks, markers and clip groups, tracks hand out clips, racks and sends, and these
 * lead on to components, fades and keyframes. Nothing here holds state, since the operations are
 * pure virtual and the implementing object supplies the data. InterfaceBase takes slots 0 to 2, so
 * operations start at 3, and their declaration order is the binary contract: moving or inserting
 * one shifts the slots after it for callers already built. Lists are read by taking the count
 * first and then asking by index. Records refer to one another by numeric ID, which the reader
 * resolves by searching the matching list.
 */
#pragma once
// The read side of a session: read-only views of a session record, reached from IQuerySession.
// Each interface derives from hsdk::InterfaceBase; the number after each operation is its slot.
//
// Counts and indices are unsigned 32-bit, from 0. A getter by index or of a sub-object returns a
// new object (no reference for the receiver), null when the index is not below the count or the
// record has no such sub-object. A missing item reads as 0, 0xFFFFFFFF, an empty string or
// untouched out-arguments, never as an error. Strings are new hsdk::IString objects.

#include <cstdint>

#include "hsdk/IString.h"
#include "hses/ISessionError.h"

namespace hses {

// The interfaces name one another before they are defined, and a pointer as a return type needs no
// more than a declaration. ISessionError is not listed because its header is included above.
class IQueryAudioChannelAssignmentInfo;
class IQueryAudioChannelLayoutInfo;
class IQueryAudioClip;
class IQueryAudioComponent;
class IQueryAudioTrack;
class IQueryClipGroup;
class IQueryClipProperties;
class IQueryEffect;
class IQueryEffectsRack;
class IQueryFade;
class IQueryFileInfo;
class IQueryKeyframeList;
class IQueryMarkerInfo;
class IQueryMetronomeInfo;
class IQueryProperties;
class IQuerySend;
class IQuerySendList;
class IQueryStretch;
class IQueryVideoClip;
class IQueryVideoFormat;
class IQueryVideoTrack;

/// 44 slots: the whole session.
class IQuerySession : public hsdk::InterfaceBase {
public:
    // This leads to an object the plug-in writes to, unlike the read-only views the other object
    // getters return.
    virtual ISessionError* GetSessionError() = 0;                                  // 3
    virtual void GetInterfaceVersion(uint32_t* major, uint32_t* minor) = 0;        // 4
    /// False asks the plug-in to stop.
    virtual bool ReportProgress(int32_t current, int32_t count, int32_t messageCode,
                                const char16_t* text) = 0;                         // 5
    virtual hsdk::IString* GetSequenceName() = 0;                                  // 6
    virtual hsdk::IString* GetFormatDescription() = 0;                             // 7
    virtual uint32_t GetSampleRate() = 0;                                          // 8
    virtual uint32_t GetChannelCount() = 0;                                        // 9
    // Times and lengths are signed 64-bit in these interfaces, while counts and indices are
    // unsigned 32-bit. Storing a time in 32 bits would cut off large values.
    virtual int64_t GetDuration() = 0;                                             // 10
    virtual uint32_t GetBitDepth() = 0;                                            // 11
    virtual uint32_t GetFileCount() = 0;                                           // 12
    // The index is a place in the list, not the file ID that clips carry. To find a clip's file,
    // go through 0 to GetFileCount - 1 and compare IQueryFileInfo::GetFileID; with 3 files the
    // valid indices are 0 to 2, and 3 gives null.
    virtual IQueryFileInfo* GetFile(uint32_t index) = 0;                           // 13
    virtual hsdk::IString* GetInputDeviceName() = 0;                               // 14
    virtual uint32_t GetInputPortCount() = 0;                                      // 15
    // Tracks name a port by this ID, not by its index. Keep the index below GetInputPortCount,
    // because a number returned for a bad index cannot be told from an ID by its type.
    virtual uint32_t GetInputPortID(uint32_t index) = 0;                           // 16
    virtual hsdk::IString* GetInputPortName(uint32_t index) = 0;                   // 17
    virtual hsdk::IString* GetOutputDeviceName() = 0;                              // 18
    virtual uint32_t GetOutputPortCount() = 0;                                     // 19
    // IQueryAudioTrack::GetOutputPortID is matched against these IDs, so resolving a track's port
    // means searching this list rather than indexing it.
    virtual uint32_t GetOutputPortID(uint32_t index) = 0;                          // 20
    virtual hsdk::IString* GetOutputPortName(uint32_t index) = 0;                  // 21
    virtual uint32_t GetVideoTrackCount() = 0;                                     // 22
    virtual IQueryVideoTrack* GetVideoTrack(uint32_t index) = 0;                   // 23
    virtual uint32_t GetAudioTrackCount() = 0;                                     // 24
    // The same interface stands for clip tracks, buses and the master, so code that wants one kind
    // has to test GetTrackType on the result.
    virtual IQueryAudioTrack* GetAudioTrack(uint32_t index) = 0;                   // 25
    // The second value is the end, not a length. Set both variables before the call, since an
    // absent value leaves them untouched.
    virtual void GetTimeSelection(int64_t* start, int64_t* end) = 0;               // 26
    virtual void GetPlayPosition(int64_t* position) = 0;                           // 27
    // Here the second value is a length, unlike in GetTimeSelection: a view starting at 1000 with
    // length 500 ends at 1500.
    virtual void GetViewState(int64_t* viewStart, int64_t* viewLength, int32_t* trackControlsWidth,
                              int32_t* verticalScrollOffset) = 0;                  // 28
    virtual void GetTimeDisplay(int32_t* timecodeFormat, int32_t* framesPerSecond, bool* flag1, bool* flag2,
                                int32_t* customFramesPerSecond) = 0;               // 29
    virtual void GetMixingOptions(bool* stereoPanModeLogarithmic, double* panPower) = 0; // 30
    virtual bool GetFollowTimeDefaults() = 0;                                      // 31
    // Beats per bar and ticks per beat multiply to the ticks of a bar: 4 beats of 480 ticks make
    // 1920. At 120 beats per minute a beat lasts 60 / 120 = 0.5 seconds.
    virtual void GetTempo(double* beatsPerMinute, int32_t* beatsPerBar, int32_t* noteLength,
                          int32_t* ticksPerBeat) = 0;                              // 32
    virtual void GetSMPTEStart(int64_t* start) = 0;                                // 33
    virtual hsdk::IString* GetXMPMetadata() = 0;                                   // 34
    virtual uint32_t GetMarkerCount() = 0;                                         // 35
    virtual IQueryMarkerInfo* GetMarker(uint32_t index) = 0;                       // 36
    // Converts its argument instead of reading a stored value. The curve is not defined here, so
    // take gains for fader positions from this call rather than from a formula in the plug-in.
    virtual float FaderPositionToGain(float position) = 0;                         // 37
    /// True when the exported audio is to go into the interchange file.
    virtual bool GetEmbedFlag() = 0;                                               // 38
    virtual uint32_t GetClipGroupCount() = 0;                                      // 39
    // A group does not hand out its clips; it gives track IDs and clip indices that are looked up
    // through the audio tracks.
    virtual IQueryClipGroup* GetClipGroup(uint32_t index) = 0;                     // 40
    /// The session's own object.
    virtual IQueryMetronomeInfo* GetMetronomeInfo() = 0;                           // 41
    virtual IQueryAudioChannelLayoutInfo* GetChannelLayout() = 0;                  // 42
    virtual IQueryProperties* GetProperties() = 0;                                 // 43

protected:
    // Protected, here and in the interfaces below, so code holding an interface pointer cannot
    // delete the object through it. It adds no slot: 3 from the base plus 41 operations make the
    // 44.
    ~IQuerySession() = default;
};

/// 37 slots: an audio clip track, a bus, the master or the metronome track.
class IQueryAudioTrack : public hsdk::InterfaceBase {
public:
    // This is the value other records use to point at the track, such as GetOutputTrackID, a
    // send's destination and clip group members. Do not pass it to GetAudioTrack, which takes an
    // index.
    virtual uint32_t GetID() = 0;                                                  // 3
    virtual uint32_t GetIndex() = 0;                                               // 4
    /// 1 clip track, 2 bus, 3 master, 4 metronome, 10000 never set.
    virtual uint32_t GetTrackType() = 0;                                           // 5
    virtual bool IsSelected() = 0;                                                 // 6
    virtual double GetHue() = 0;                                                   // 7
    virtual hsdk::IString* GetName() = 0;                                          // 8
    virtual uint32_t GetHeight() = 0;                                              // 9
    virtual bool IsMinimized() = 0;                                                // 10
    virtual uint32_t GetChannelCount() = 0;                                        // 11
    virtual bool IsSolo() = 0;                                                     // 12
    virtual bool IsArmedForRecord() = 0;                                           // 13
    virtual bool IsInputMonitoring() = 0;                                          // 14
    virtual bool IsSoloSafe() = 0;                                                 // 15
    // Routing to another track is given by ID, separately from the hardware port in
    // GetOutputPortID. To follow it, search the audio tracks for the one whose GetID is equal.
    virtual uint32_t GetOutputTrackID() = 0;                                       // 16
    virtual uint32_t GetInputPortID() = 0;                                         // 17
    virtual uint32_t GetOutputPortID() = 0;                                        // 18
    virtual bool IsPhaseInverted() = 0;                                            // 19
    // Do not use the file name without a check of its own: GetPreRenderFileName can return null,
    // where an absent string elsewhere in these interfaces reads as empty.
    virtual bool IsPreRendered() = 0;                                              // 20
    virtual bool IsSumToMono() = 0;                                                // 21
    /// Null when the track names no file.
    virtual hsdk::IString* GetPreRenderFileName() = 0;                             // 22
    virtual uint32_t GetClipCount() = 0;                                           // 23
    // Clip group members store this index. A member (5, 2) is GetClip(2) on the track whose GetID
    // is 5, not the clip with ID 2.
    virtual IQueryAudioClip* GetClip(uint32_t index) = 0;                          // 24
    virtual IQueryEffectsRack* GetEffectsRack() = 0;                               // 25
    // The fader, mute, output and equaliser stages share one interface, so one routine can read
    // them all. They are apart from the inserted effects, which are reached through
    // GetEffectsRack.
    virtual IQueryAudioComponent* GetFaderComponent() = 0;                         // 26
    virtual IQueryAudioComponent* GetMuteComponent() = 0;                          // 27
    virtual IQueryAudioComponent* GetOutputComponent() = 0;                        // 28
    virtual IQueryAudioComponent* GetEQComponent() = 0;                            // 29
    virtual uint32_t GetChannelPairCount() = 0;                                    // 30
    // There is no result to test, and an index at or past GetChannelPairCount leaves both
    // variables as they were. A loop that runs too far would therefore see the previous pair
    // again.
    virtual void GetChannelPair(uint32_t index, uint32_t* first, uint32_t* second) = 0; // 31
    virtual bool IsAutomationVisible() = 0;                                        // 32
    virtual uint32_t GetAutomationMode() = 0;                                      // 33
    virtual IQuerySendList* GetSendList() = 0;                                     // 34
    virtual bool IsVisible() = 0;                                                  // 35
    // The object has no count of its own; its range ends at the first 0xFFFFFFFF. With first
    // channel 4 and 2 channels, GetChannel gives 4 for index 0, 5 for index 1 and 0xFFFFFFFF for
    // index 2.
    virtual IQueryAudioChannelAssignmentInfo* GetChannelAssignment() = 0;          // 36

protected:
    ~IQueryAudioTrack() = default;
};

/// 12 slots.
class IQueryVideoTrack : public hsdk::InterfaceBase {
public:
    // The slots agree with IQueryAudioTrack only for this and GetIndex. Slot 5 is IsSelected here
    // but GetTrackType there, so a pointer to one must not be treated as the other.
    virtual uint32_t GetID() = 0;                                                  // 3
    virtual uint32_t GetIndex() = 0;                                               // 4
    virtual bool IsSelected() = 0;                                                 // 5
    virtual double GetHue() = 0;                                                   // 6
    virtual hsdk::IString* GetName() = 0;                                          // 7
    virtual uint32_t GetHeight() = 0;                                              // 8
    virtual bool IsMinimized() = 0;                                                // 9
    virtual uint32_t GetClipCount() = 0;                                           // 10
    virtual IQueryVideoClip* GetClip(uint32_t index) = 0;                          // 11

protected:
    ~IQueryVideoTrack() = default;
};

/// 32 slots.
class IQueryAudioClip : public hsdk::InterfaceBase {
public:
    virtual uint32_t GetID() = 0;                                                  // 3
    // An ID to be matched against IQueryFileInfo::GetFileID, not an index for
    // IQuerySession::GetFile.
    virtual uint32_t GetFileID() = 0;                                              // 4
    virtual int64_t GetContentInPoint() = 0;                                       // 5
    virtual int64_t GetDuration() = 0;                                             // 6
    // There is no getter for the end, which is start plus duration: 1000 + 500 = 1500. The content
    // in point is a separate value and does not enter this sum.
    virtual int64_t GetStartTime() = 0;                                            // 7
    virtual double GetHue() = 0;                                                   // 8
    virtual bool IsLooped() = 0;                                                   // 9
    virtual hsdk::IString* GetName() = 0;                                          // 10
    virtual bool IsOffline() = 0;                                                  // 11
    virtual bool IsSelected() = 0;                                                 // 12
    virtual uint32_t GetZOrder() = 0;                                              // 13
    // The map goes from clip channel to source channel. A stereo clip with its sides swapped gives
    // 1 for channel 0 and 0 for channel 1. Check for 0xFFFFFFFF before using the result as a
    // channel index.
    virtual uint32_t GetChannelMapCount() = 0;                                     // 14
    /// The source channel of a clip channel; 0xFFFFFFFF when the map has none.
    virtual uint32_t GetChannelMapping(uint32_t clipChannel) = 0;                  // 15
    virtual bool IsLockedInTime() = 0;                                             // 16
    // Null when the clip has no such fade, so test the pointer before reading times or the curve.
    virtual IQueryFade* GetFadeIn() = 0;                                           // 17
    virtual IQueryFade* GetFadeOut() = 0;                                          // 18
    virtual IQueryStretch* GetStretch() = 0;                                       // 19
    // The partner is named by clip ID, and head and tail are separate, so a clip can have a
    // different partner at each end. Finding the partner means comparing GetID over the clips.
    virtual uint32_t GetHeadCrossfadePartnerID() = 0;                              // 20
    virtual uint32_t GetTailCrossfadePartnerID() = 0;                              // 21
    virtual bool IsAutoCrossfadeAllowed() = 0;                                     // 22
    /// 0 out of range.
    virtual int64_t GetCrossfadeEntry(uint32_t index) = 0;                         // 23
    // Read this before GetCrossfadeEntry, although it is declared after it. An entry of 0 looks
    // the same as an index out of range, so only the count tells where the list ends.
    virtual uint32_t GetCrossfadeEntryCount() = 0;                                 // 24
    virtual uint32_t GetPairCount() = 0;                                           // 25
    virtual void GetPair(uint32_t index, uint32_t* first, uint32_t* second) = 0;   // 26
    virtual IQueryEffectsRack* GetEffectsRack() = 0;                               // 27
    virtual IQueryAudioComponent* GetVolumeComponent() = 0;                        // 28
    virtual IQueryAudioComponent* GetMuteComponent() = 0;                          // 29
    virtual IQueryAudioComponent* GetOutputComponent() = 0;                        // 30
    // One block of text for the clip, unlike the session's GetProperties, which is looked up by
    // key.
    virtual IQueryClipProperties* GetClipProperties() = 0;                         // 31

protected:
    ~IQueryAudioClip() = default;
};

/// 16 slots.
class IQueryVideoClip : public hsdk::InterfaceBase {
public:
    // Slots 3 to 13 follow the same order as in IQueryAudioClip. They part at 14, which is
    // IsLockedInTime here and GetChannelMapCount there.
    virtual uint32_t GetID() = 0;                                                  // 3
    virtual uint32_t GetFileID() = 0;                                              // 4
    virtual int64_t GetContentInPoint() = 0;                                       // 5
    virtual int64_t GetDuration() = 0;                                             // 6
    virtual int64_t GetStartTime() = 0;                                            // 7
    virtual double GetHue() = 0;                                                   // 8
    virtual bool IsLooped() = 0;                                                   // 9
    virtual hsdk::IString* GetName() = 0;                                          // 10
    virtual bool IsOffline() = 0;                                                  // 11
    virtual bool IsSelected() = 0;                                                 // 12
    virtual uint32_t GetZOrder() = 0;                                              // 13
    virtual bool IsLockedInTime() = 0;                                             // 14
    /// Always an object.
    virtual IQueryVideoFormat* GetVideoFormat() = 0;                               // 15

protected:
    ~IQueryVideoClip() = default;
};

/// 16 slots: a fader, mute, output or equaliser stage, an effect or a send. Over a missing
/// component the counts are 0, the strings empty and IsEnabled true.
class IQueryAudioComponent : public hsdk::InterfaceBase {
public:
    virtual hsdk::IString* GetComponentID() = 0;                                   // 3
    virtual hsdk::IString* GetDisplayName() = 0;                                   // 4
    // One index range, 0 to this count less 1, serves the value, name, keyframe and
    // safe-during-write operations, so a single loop can gather everything about a parameter.
    virtual uint32_t GetParameterCount() = 0;                                      // 5
    // The result tells a real value of 0.0 from no value at all. Use `value` only after true.
    virtual bool GetParameterValue(uint32_t index, float* value) = 0;              // 6
    virtual hsdk::IString* GetParameterName(uint32_t index) = 0;                   // 7
    virtual IQueryKeyframeList* GetParameterKeyframes(uint32_t index) = 0;         // 8
    // Call this before GetState and allocate that many bytes. GetState takes no length, so it has
    // no way to notice a shorter buffer.
    virtual uint32_t GetStateSize() = 0;                                           // 9
    /// Copies the saved state into `buffer`, which holds GetStateSize bytes.
    virtual bool GetState(uint8_t* buffer) = 0;                                    // 10
    virtual bool IsEditorVisible() = 0;                                            // 11
    /// Writes each value whose pointer is not null.
    virtual void GetEditorRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) = 0; // 12
    // True does not prove that a component exists, since an absent one reads as enabled too. Look
    // at the component ID or the parameter count to tell them apart.
    virtual bool IsEnabled() = 0;                                                  // 13
    virtual bool IsParameterSafeDuringWrite(uint32_t index) = 0;                   // 14
    virtual hsdk::IString* GetComponentGuid() = 0;                                 // 15

protected:
    ~IQueryAudioComponent() = default;
};

/// 11 slots: one effect of a rack.
class IQueryEffect : public hsdk::InterfaceBase {
public:
    virtual uint32_t GetSlot() = 0;                                                // 3
    virtual bool GetSlotFlag() = 0;                                                // 4
    // The effect itself carries only its slot and channel routing; parameters, saved state and the
    // enabled flag are read from this component.
    virtual IQueryAudioComponent* GetComponent() = 0;                              // 5
    virtual uint32_t GetInputMapCount() = 0;                                       // 6
    // Map entries are signed, unlike the unsigned channel pairs of tracks and clips, so do not
    // share variables between the two. Set both before the call, as an index out of range does not
    // write them.
    virtual void GetInputMapEntry(uint32_t index, int32_t* first, int32_t* second) = 0; // 7
    virtual uint32_t GetOutputMapCount() = 0;                                      // 8
    virtual void GetOutputMapEntry(uint32_t index, int32_t* first, int32_t* second) = 0; // 9
    virtual uint32_t GetChannelValue() = 0;                                        // 10

protected:
    ~IQueryEffect() = default;
};

/// 11 slots. Mode, type and quality are 0, 1 or 2.
class IQueryStretch : public hsdk::InterfaceBase {
public:
    virtual uint32_t GetMode() = 0;                                                // 3
    virtual uint32_t GetType() = 0;                                                // 4
    virtual double GetRatio() = 0;                                                 // 5
    virtual double GetPitchAdjustment() = 0;                                       // 6
    virtual uint32_t GetQuality() = 0;                                             // 7
    virtual uint32_t GetTransientSensitivity() = 0;                                // 8
    virtual uint32_t GetWindowSize() = 0;                                          // 9
    virtual bool GetPreserveFormants() = 0;                                        // 10

protected:
    ~IQueryStretch() = default;
};

/// 11 slots.
class IQueryVideoFormat : public hsdk::InterfaceBase {
public:
    // The rate is a fraction so that it stays exact: 30000 / 1001 is about 29.97 and would be
    // rounded as a decimal. A clip returns a format object even without format data, so check the
    // denominator for 0 before dividing.
    virtual int64_t GetFrameRateNumerator() = 0;                                   // 3
    virtual int64_t GetFrameRateDenominator() = 0;                                 // 4
    virtual int32_t GetPixelType() = 0;                                            // 5
    virtual int32_t GetWidth() = 0;                                                // 6
    virtual int32_t GetHeight() = 0;                                               // 7
    // Scales the stored width to the shown width: 1440 pixels at 4/3 are shown as 1920. The
    // denominator needs the same check for 0 as the frame rate.
    virtual uint32_t GetPixelAspectNumerator() = 0;                                // 8
    virtual uint32_t GetPixelAspectDenominator() = 0;                              // 9
    virtual int32_t GetFieldType() = 0;                                            // 10

protected:
    ~IQueryVideoFormat() = default;
};

/// 10 slots.
class IQueryEffectsRack : public hsdk::InterfaceBase {
public:
    virtual IQueryAudioComponent* GetGroupComponent() = 0;                         // 3
    virtual IQueryAudioComponent* GetGroupInputComponent() = 0;                    // 4
    virtual IQueryAudioComponent* GetGroupOutputComponent() = 0;                   // 5
    // Applies to the rack as a whole; a single IQueryEffect has no such setting.
    virtual bool IsPreFader() = 0;                                                 // 6
    // Effects are listed without gaps even if their slots have them: effects in slots 1 and 3 give
    // a count of 2, with indices 0 and 1. Use this count to bound the index, because the 0 from
    // GetEffectSlot is no clear sign of the end.
    virtual uint32_t GetEffectCount() = 0;                                         // 7
    /// The slot number of the effect at `index`; 0 out of range.
    virtual uint32_t GetEffectSlot(uint32_t index) = 0;                            // 8
    virtual IQueryEffect* GetEffect(uint32_t index) = 0;                           // 9

protected:
    ~IQueryEffectsRack() = default;
};

/// 9 slots; the host's object answers one operation more, GetSecondComponent at slot 9.
class IQuerySend : public hsdk::InterfaceBase {
public:
    virtual uint32_t GetSendIndex() = 0;                                           // 3
    /// 0 none.
    virtual uint32_t GetDestinationTrackID() = 0;                                  // 4
    // Set for each send by itself and independent of the rack's flag of the same name.
    virtual bool IsPreFader() = 0;                                                 // 5
    virtual IQueryAudioComponent* GetSendComponent() = 0;                          // 6
    virtual IQueryAudioComponent* GetOutputComponent() = 0;                        // 7
    /// 0xFFFFFFFF when never set.
    virtual uint32_t GetSendChannel() = 0;                                         // 8

protected:
    // An operation added to this interface would land on slot 9, where the host's object already
    // answers GetSecondComponent.
    ~IQuerySend() = default;
};

/// 9 slots.
class IQueryFileInfo : public hsdk::InterfaceBase {
public:
    // The key that audio and video clips refer to with their own GetFileID. It need not equal the
    // index passed to IQuerySession::GetFile.
    virtual uint32_t GetFileID() = 0;                                              // 3
    virtual hsdk::IString* GetPath() = 0;                                          // 4
    /// Empty when the identifier is all zero.
    virtual hsdk::IString* GetDocumentID() = 0;                                    // 5
    virtual int64_t GetDuration() = 0;                                             // 6
    virtual hsdk::IString* GetImportHandlerID() = 0;                               // 7
    virtual hsdk::IString* GetImportSettings() = 0;                                // 8

protected:
    ~IQueryFileInfo() = default;
};

/// 8 slots.
class IQueryClipGroup : public hsdk::InterfaceBase {
public:
    // Each member takes two steps to resolve: find the track by its ID, then call GetClip with the
    // index. Clip IDs play no part in this.
    virtual uint32_t GetMemberCount() = 0;                                         // 3
    /// (track ID, clip index).
    virtual void GetMember(uint32_t index, uint32_t* first, uint32_t* second) = 0; // 4
    virtual hsdk::IString* GetName() = 0;                                          // 5
    virtual double GetHue() = 0;                                                   // 6
    virtual uint32_t GetID() = 0;                                                  // 7

protected:
    ~IQueryClipGroup() = default;
};

/// 8 slots.
class IQueryFade : public hsdk::InterfaceBase {
public:
    virtual int64_t GetStartTime() = 0;                                            // 3
    // A fade gives its end, not its length, so the length is end less start: 1480 - 1000 = 480.
    virtual int64_t GetEndTime() = 0;                                              // 4
    /// 0 logarithmic, 1 cosine.
    virtual int32_t GetCurveType() = 0;                                            // 5
    virtual int32_t GetShape() = 0;                                                // 6
    /// 1 when the crossfade link is not symmetric.
    virtual int32_t GetSecondCurveFlag() = 0;                                      // 7

protected:
    ~IQueryFade() = default;
};

/// 8 slots.
class IQueryMarkerInfo : public hsdk::InterfaceBase {
public:
    virtual int64_t GetStart() = 0;                                                // 3
    // A marker gives a length where a fade gives an end. The end is start plus length, and with
    // length 0 the two coincide.
    virtual int64_t GetLength() = 0;                                               // 4
    virtual hsdk::IString* GetName() = 0;                                          // 5
    virtual hsdk::IString* GetDescription() = 0;                                   // 6
    /// 1 a track marker, 0 any other.
    virtual uint32_t GetType() = 0;                                                // 7

protected:
    ~IQueryMarkerInfo() = default;
};

/// 8 slots.
class IQueryMetronomeInfo : public hsdk::InterfaceBase {
public:
    virtual bool IsEnabled() = 0;                                                  // 3
    virtual int32_t GetSoundType() = 0;                                            // 4
    // Bounds GetPatternEntry. An entry can be 0 as well, so stopping at the first 0 could cut the
    // pattern short.
    virtual uint32_t GetPatternLength() = 0;                                       // 5
    /// 0 out of range.
    virtual int32_t GetPatternEntry(uint32_t index) = 0;                           // 6
    // Returned as an ordinary audio track, so the code that reads other tracks can read its
    // components and routing too.
    virtual IQueryAudioTrack* GetMetronomeTrack() = 0;                             // 7

protected:
    ~IQueryMetronomeInfo() = default;
};

/// 6 slots: the keyframes of one parameter.
class IQueryKeyframeList : public hsdk::InterfaceBase {
public:
    virtual uint32_t GetKeyframeCount() = 0;                                       // 3
    // One setting for the whole list, not for single keyframes.
    virtual bool AreSplinesEnabled() = 0;                                          // 4
    // Returns nothing, so keep the index below GetKeyframeCount. Pass four valid pointers: the
    // promise to skip null ones is made for IQueryAudioComponent::GetEditorRect, not here.
    virtual void GetKeyframe(uint32_t index, float* value, int64_t* time, uint8_t* flag1,
                             uint8_t* flag2) = 0;                                  // 5

protected:
    ~IQueryKeyframeList() = default;
};

/// 6 slots: key and value texts, keys in ascending order.
class IQueryProperties : public hsdk::InterfaceBase {
public:
    virtual uint32_t GetCount() = 0;                                               // 3
    // To list all properties, take each key by index and pass its text to GetValue. This also
    // settles whether a key exists, since GetValue gives an empty string both for an absent key
    // and for an empty value.
    virtual hsdk::IString* GetKey(uint32_t index) = 0;                             // 4
    /// Empty for a null or absent key.
    virtual hsdk::IString* GetValue(const char16_t* key) = 0;                      // 5

protected:
    ~IQueryProperties() = default;
};

/// 5 slots.
class IQueryClipProperties : public hsdk::InterfaceBase {
public:
    virtual hsdk::IString* GetPropertiesText() = 0;                                // 3
    // Lets a caller skip clips without properties and avoid creating a string object just to find
    // it empty.
    virtual bool IsEmpty() = 0;                                                    // 4

protected:
    ~IQueryClipProperties() = default;
};

/// 5 slots.
class IQuerySendList : public hsdk::InterfaceBase {
public:
    virtual uint32_t GetSendCount() = 0;                                           // 3
    // The index is the place in this list; the number the send itself carries is
    // IQuerySend::GetSendIndex, and the two should not be assumed equal.
    virtual IQuerySend* GetSend(uint32_t index) = 0;                               // 4

protected:
    ~IQuerySendList() = default;
};

/// 5 slots.
class IQueryAudioChannelLayoutInfo : public hsdk::InterfaceBase {
public:
    // Use this to bound GetChannelDescription. Its 0 also stands for a channel whose code is
    // unknown, so a 0 inside the range does not end the layout.
    virtual uint32_t GetChannelCount() = 0;                                        // 3
    /// A channel description code of the media types; 0 for an unknown code or out of range.
    virtual uint32_t GetChannelDescription(uint32_t index) = 0;                    // 4

protected:
    ~IQueryAudioChannelLayoutInfo() = default;
};

/// 4 slots.
class IQueryAudioChannelAssignmentInfo : public hsdk::InterfaceBase {
public:
    /// The first channel plus `index` below the channel count, else 0xFFFFFFFF.
    virtual uint32_t GetChannel(uint32_t index) = 0;                               // 3

protected:
    ~IQueryAudioChannelAssignmentInfo() = default;
};

} // namespace hses
