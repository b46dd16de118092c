/*
 * Gives the program one shared set of type texts, so that code building an undoable action and
 * code reading its type work from the same strings. A type text is separate from an action's
 * display name: the waveform edits take the two as separate arguments. The parts before and after
 * the semicolon serve different readers, so a change to one must leave the separator and the other
 * part intact.
 */
#pragma once
// The action-type texts of undoable actions: flag letters (what the action changes, read by
// app::HistoryActions::GetDirtyState), ";", then the icon the history panel shows for it.

#include "zvcore/UTF16String.h"

namespace app {

// A const at namespace scope is private to its source file unless declared extern, so the keyword
// here gives every includer the same object. Each name that is used needs exactly one definition
// in the program, or linking fails. Because these are class objects, a global initialised in
// another source file must not rely on them being constructed already.
extern const zvcore::UTF16String kHistoryActionType_AddAudioClips;
extern const zvcore::UTF16String kHistoryActionType_AddClipToGroup;
extern const zvcore::UTF16String kHistoryActionType_AddVideoClip;
extern const zvcore::UTF16String kHistoryActionType_AllowStretchClips;
extern const zvcore::UTF16String kHistoryActionType_ApplyAudioEffectsRack;
// Fades in and out come from one editor method with a fadeIn flag, but each has its own type here,
// so the direction decides which text applies.
extern const zvcore::UTF16String kHistoryActionType_ApplyAudioFadeIn;
extern const zvcore::UTF16String kHistoryActionType_ApplyAudioFadeOut;
extern const zvcore::UTF16String kHistoryActionType_AssignAudioTrackOutput;
extern const zvcore::UTF16String kHistoryActionType_AudioFilter;
extern const zvcore::UTF16String kHistoryActionType_ChangeCDTracks;
extern const zvcore::UTF16String kHistoryActionType_ClearRack;
extern const zvcore::UTF16String kHistoryActionType_ClipAutoCrossfade;
extern const zvcore::UTF16String kHistoryActionType_ConvertSampleType;
extern const zvcore::UTF16String kHistoryActionType_ConvertToUniqueClip;
extern const zvcore::UTF16String kHistoryActionType_CopyClips;
extern const zvcore::UTF16String kHistoryActionType_CopyToUniqueClips;
// A waveform crop is one compound of deletes with a single type. Keeping start 200, length 300 of
// a sequence 1000 long removes 200 before and 500 after, yet it is typed as one crop.
extern const zvcore::UTF16String kHistoryActionType_Crop;
extern const zvcore::UTF16String kHistoryActionType_Cut;
// Cut and delete edits of a waveform take the same channels and range and remove audio alike; the
// type, like the name, keeps them apart.
extern const zvcore::UTF16String kHistoryActionType_Delete;
extern const zvcore::UTF16String kHistoryActionType_DeleteKeyframes;
extern const zvcore::UTF16String kHistoryActionType_GainChange;
extern const zvcore::UTF16String kHistoryActionType_GroupClips;
extern const zvcore::UTF16String kHistoryActionType_InsertAudioClipTrack;
extern const zvcore::UTF16String kHistoryActionType_InsertBusTrack;
extern const zvcore::UTF16String kHistoryActionType_InsertKeyframe;
extern const zvcore::UTF16String kHistoryActionType_InsertSilence;
extern const zvcore::UTF16String kHistoryActionType_InsertTime;
extern const zvcore::UTF16String kHistoryActionType_InsertVideoReferenceTrack;
extern const zvcore::UTF16String kHistoryActionType_Invert;
extern const zvcore::UTF16String kHistoryActionType_LoadRackSettings;
extern const zvcore::UTF16String kHistoryActionType_LockInTime;
extern const zvcore::UTF16String kHistoryActionType_LoopClips;
extern const zvcore::UTF16String kHistoryActionType_Markers;
extern const zvcore::UTF16String kHistoryActionType_MergeClips;
extern const zvcore::UTF16String kHistoryActionType_Metadata;
extern const zvcore::UTF16String kHistoryActionType_MixPaste;
extern const zvcore::UTF16String kHistoryActionType_ModifyKeyframes;
extern const zvcore::UTF16String kHistoryActionType_MoveClips;
extern const zvcore::UTF16String kHistoryActionType_MoveRackEffect;
extern const zvcore::UTF16String kHistoryActionType_MoveTrack;
extern const zvcore::UTF16String kHistoryActionType_MuteClips;
extern const zvcore::UTF16String kHistoryActionType_NoiseReduction;
extern const zvcore::UTF16String kHistoryActionType_Normalize;
// Meant for processed audio that replaces a range. When the same edit inserts its result without
// overwriting anything, it is typed as a paste instead.
extern const zvcore::UTF16String kHistoryActionType_OfflineProcess;
extern const zvcore::UTF16String kHistoryActionType_Open;
extern const zvcore::UTF16String kHistoryActionType_Paste;
extern const zvcore::UTF16String kHistoryActionType_Razor;
// A recording's action is made when the audio is already in the sequence, so it carries what was
// replaced.
extern const zvcore::UTF16String kHistoryActionType_Record;
extern const zvcore::UTF16String kHistoryActionType_RemoveAudioClipTrack;
extern const zvcore::UTF16String kHistoryActionType_RemoveAudioClips;
extern const zvcore::UTF16String kHistoryActionType_RemoveAudioComponent;
extern const zvcore::UTF16String kHistoryActionType_RemoveBusTrack;
extern const zvcore::UTF16String kHistoryActionType_RemoveClipFromGroup;
extern const zvcore::UTF16String kHistoryActionType_RemoveClips;
extern const zvcore::UTF16String kHistoryActionType_RemoveVideoClip;
extern const zvcore::UTF16String kHistoryActionType_RemoveVideoReferenceTrack;
extern const zvcore::UTF16String kHistoryActionType_Repair;
extern const zvcore::UTF16String kHistoryActionType_RetargetClip;
extern const zvcore::UTF16String kHistoryActionType_Reverse;
extern const zvcore::UTF16String kHistoryActionType_RippleDeleteClips;
extern const zvcore::UTF16String kHistoryActionType_RippleDeleteTime;
extern const zvcore::UTF16String kHistoryActionType_SetAudioComponent;
extern const zvcore::UTF16String kHistoryActionType_SetCDDiscProperty;
extern const zvcore::UTF16String kHistoryActionType_SetCDTrackProperty;
extern const zvcore::UTF16String kHistoryActionType_SetChannelMap;
extern const zvcore::UTF16String kHistoryActionType_SetClipHue;
extern const zvcore::UTF16String kHistoryActionType_SetClipName;
extern const zvcore::UTF16String kHistoryActionType_SetComponentParameter;
extern const zvcore::UTF16String kHistoryActionType_SetGroupHue;
extern const zvcore::UTF16String kHistoryActionType_SetGroupName;
extern const zvcore::UTF16String kHistoryActionType_SetRackParameter;
extern const zvcore::UTF16String kHistoryActionType_SetRackPower;
extern const zvcore::UTF16String kHistoryActionType_SetSlotPower;
extern const zvcore::UTF16String kHistoryActionType_SetStartTime;
extern const zvcore::UTF16String kHistoryActionType_SetTrackHue;
extern const zvcore::UTF16String kHistoryActionType_SetTrackName;
// Silencing keeps the length of the range, whereas inserting silence may replace a range by one of
// another length, such as 0 by 500.
extern const zvcore::UTF16String kHistoryActionType_Silence;
extern const zvcore::UTF16String kHistoryActionType_SlipClip;
extern const zvcore::UTF16String kHistoryActionType_SpecEdit;
extern const zvcore::UTF16String kHistoryActionType_SplitClips;
extern const zvcore::UTF16String kHistoryActionType_TrimClipHeads;
extern const zvcore::UTF16String kHistoryActionType_TrimClipTails;
extern const zvcore::UTF16String kHistoryActionType_UngroupClips;

} // namespace app
