/*
 * Declares the strings under which settings are stored and looked up, so that code that saves a
 * setting and code that loads it share one spelling. A constant carries only text: value type,
 * default and, for most groups, the section are up to the calling code, so two users of one key
 * have to agree on them. Changing a string cuts the link to values saved under the old one. The
 * header sets no order of initialization, so initializers of static objects in other source files
 * should not read these constants.
 */
#pragma once
// Key names inside the settings sections, and the names of the settings files.
//
// Three values do not follow their names and are used as they stand:
// kPref_Data_UsePartialDataWhenEffectCanceled, kPref_MatchVolumePanel_MatchType and
// kPref_Multitrack_LastChoseLocation. kPref_Data_IllegalFilenameReplacementChar is no key: it
// holds the default replacement character.

#include "zvcore/UTF16String.h"

namespace app {

// Keys, section names, suffixes and file names all have the same type here, so the compiler
// accepts one in place of another. Check which kind a constant is before passing it on.
extern const zvcore::UTF16String kPref_App_FirstLaunch;
extern const zvcore::UTF16String kPref_Appearance_DisplayTrackColorBar;
extern const zvcore::UTF16String kPref_Appearance_DisplayTrackColorThumbsVerticalBar;
extern const zvcore::UTF16String kPref_Appearance_ForceClipColorToTrackColor;
extern const zvcore::UTF16String kPref_Appearance_RandomizeTrackColor;
extern const zvcore::UTF16String kPref_Appearance_UnmodifiedClipColorToTrackColor;
extern const zvcore::UTF16String kPref_Data_AddDirectMarkerChangesToHistory;
// The switch and its _Amount partner are separate keys. Code that copies, resets or removes one
// does not touch the other and has to handle both.
extern const zvcore::UTF16String kPref_Data_CrossfadeDeletesAndCuts;
extern const zvcore::UTF16String kPref_Data_CrossfadeDeletesAndCuts_Amount;
extern const zvcore::UTF16String kPref_Data_CrossfadeEdits;
extern const zvcore::UTF16String kPref_Data_CrossfadeEdits_Amount;
extern const zvcore::UTF16String kPref_Data_EmbedEditOriginalInMixdown;
// Use this where a replacement character is wanted, not in a settings lookup. It is declared as a
// string like the keys around it, so a mix-up compiles and would be taken as a key name.
extern const zvcore::UTF16String kPref_Data_IllegalFilenameReplacementChar;
extern const zvcore::UTF16String kPref_Data_IncludeMarkersInCutCopy;
extern const zvcore::UTF16String kPref_Data_IncludeMetadataInMixdown;
extern const zvcore::UTF16String kPref_Data_LockMarkersToTimeLine;
extern const zvcore::UTF16String kPref_Data_ProcessBypassedEffectsDuringPlayback;
extern const zvcore::UTF16String kPref_Data_ReleaseAudioDriver;
extern const zvcore::UTF16String kPref_Data_ResamplePrePostFilter;
extern const zvcore::UTF16String kPref_Data_ResampleQuality;
// Search settings files for the string's value, not for the constant's name. Bringing the value
// into line with the name would leave choices already saved under the present string unread.
extern const zvcore::UTF16String kPref_Data_UsePartialDataWhenEffectCanceled;
extern const zvcore::UTF16String kPref_Device_UseDocumentSampleRate;
extern const zvcore::UTF16String kPref_Device_UseMachineSpecificPrefsFromCommonDir;
extern const zvcore::UTF16String kPref_Editor_DefaultCrossFadeLinkTypeSymmetrical;
extern const zvcore::UTF16String kPref_Editor_DefaultFadeTypeLog;
extern const zvcore::UTF16String kPref_Effects_MenuSort;
extern const zvcore::UTF16String kPref_MatchVolumePanel_AverageVolume;
extern const zvcore::UTF16String kPref_MatchVolumePanel_DoExport;
// Neither the name nor the type gives a unit for this time or for the release time below, so look
// at the code that uses a key before writing a number to it.
extern const zvcore::UTF16String kPref_MatchVolumePanel_LookaheadTime;
extern const zvcore::UTF16String kPref_MatchVolumePanel_LoudnessTolerance;
// The value departs from the name here too, so a literal typed from the constant's name would
// address a different key.
extern const zvcore::UTF16String kPref_MatchVolumePanel_MatchType;
extern const zvcore::UTF16String kPref_MatchVolumePanel_MaxTruePeakLevel;
extern const zvcore::UTF16String kPref_MatchVolumePanel_PeakVolume;
extern const zvcore::UTF16String kPref_MatchVolumePanel_ReleaseTime;
extern const zvcore::UTF16String kPref_MatchVolumePanel_ShouldAnalyzeFiles;
extern const zvcore::UTF16String kPref_MatchVolumePanel_SplitPercentage;
extern const zvcore::UTF16String kPref_MatchVolumePanel_TargetLoudness;
extern const zvcore::UTF16String kPref_MatchVolumePanel_UseLimiting;
extern const zvcore::UTF16String kPref_Media_SavePeakFiles;
/// MiB of audio read from files the back end keeps in memory (512 by default).
extern const zvcore::UTF16String kPref_Media_AudioBlockCacheMB;
/// The primary temporary folder (text, in the media's temporary-folders section).
extern const zvcore::UTF16String kPref_MediaTempDirs_PrimaryTempPathWin;
extern const zvcore::UTF16String kPref_Multitrack_AutoCrossfade;
extern const zvcore::UTF16String kPref_Multitrack_AutoSaveEnabled;
// The interval is stored apart from the enabled switch, so turning the feature off need not lose
// the chosen interval. The backup switch and interval below are split in the same way.
extern const zvcore::UTF16String kPref_Multitrack_AutoSaveInterval;
extern const zvcore::UTF16String kPref_Multitrack_AutomatchTime;
extern const zvcore::UTF16String kPref_Multitrack_BackupEnabled;
extern const zvcore::UTF16String kPref_Multitrack_BackupInterval;
// ModuleConstants.h declares the texts for the cloud and session-folder locations, and a default
// that is a copy of the cloud one. Compare with those constants rather than with literals.
extern const zvcore::UTF16String kPref_Multitrack_BackupLocation;
extern const zvcore::UTF16String kPref_Multitrack_BackupRevisions;
extern const zvcore::UTF16String kPref_Multitrack_CreateNewTrackIfCauseOverlap;
extern const zvcore::UTF16String kPref_Multitrack_DefaultClipStretchMode;
extern const zvcore::UTF16String kPref_Multitrack_DefaultClipHue;
extern const zvcore::UTF16String kPref_Multitrack_EnableDropMultiChannelsToOneClip;
extern const zvcore::UTF16String kPref_Multitrack_EnableDropMultiFilesToOneTrack;
extern const zvcore::UTF16String kPref_Multitrack_EnableInputMetering;
extern const zvcore::UTF16String kPref_Multitrack_ExclusiveSolo;
extern const zvcore::UTF16String kPref_Multitrack_HideWaveformOnSmallTracks;
// Keep the constant and its value as a pair: correcting the spelling of the string would make a
// saved location unreachable.
extern const zvcore::UTF16String kPref_Multitrack_LastChoseLocation;
extern const zvcore::UTF16String kPref_Multitrack_LinearEditPointThinning;
extern const zvcore::UTF16String kPref_Multitrack_LoopToEndOfClips;
extern const zvcore::UTF16String kPref_Multitrack_MinimumTime;
extern const zvcore::UTF16String kPref_Multitrack_MinimumTimeIntervalThinning;
extern const zvcore::UTF16String kPref_Multitrack_PanPower;
extern const zvcore::UTF16String kPref_Multitrack_StereoPanModeLogarithmic;
extern const zvcore::UTF16String kPref_Multitrack_UseTimecodeForInsert;
extern const zvcore::UTF16String kPref_OnboardingWindowOpenOnShutdown;
extern const zvcore::UTF16String kPref_Onboarding_Usergroup;
extern const zvcore::UTF16String kPref_Player_SkipSelectionPrePostRoll;
extern const zvcore::UTF16String kPref_SpectralPlayback_OnlySelectedFrequencies;
extern const zvcore::UTF16String kPref_Time_BeatInfo;
extern const zvcore::UTF16String kPref_Time_CurrentFormat;
// The current and the custom frame rate have separate keys, so writing one leaves the other as it
// was.
extern const zvcore::UTF16String kPref_Time_CurrentFPS;
extern const zvcore::UTF16String kPref_Time_CustomFPS;

// Recent lists, under a section the caller chooses: the count and the numbered entries.
extern const zvcore::UTF16String kPref_Recent_Count;
// The entries are numbered, so this is the common part of several keys and the count tells how
// many to read. Update both together: with a count of 3 and only two entries stored, a reader
// would ask for one that is not there. As the caller picks the section, several lists can use the
// same names without clashing.
extern const zvcore::UTF16String kPref_Recent_Item;
extern const zvcore::UTF16String kPref_Recent_Location;

// Sample-type conversion defaults: their section and keys.
extern const zvcore::UTF16String kCST_Section;
// These keys belong under kCST_Section. The same string under another section addresses a
// different setting.
extern const zvcore::UTF16String kCST_DefaultAdaptiveMode;
extern const zvcore::UTF16String kCST_DefaultCrossover;
extern const zvcore::UTF16String kCST_DefaultDitherEnabled;
extern const zvcore::UTF16String kCST_DefaultDitherShaping;
extern const zvcore::UTF16String kCST_DefaultDitherType;
extern const zvcore::UTF16String kCST_DefaultLeftMix;
extern const zvcore::UTF16String kCST_DefaultPrePostFilter;
extern const zvcore::UTF16String kCST_DefaultQuality;
extern const zvcore::UTF16String kCST_DefaultRightMix;
extern const zvcore::UTF16String kCST_DefaultStrength;
// Lacks the word Default in its name but belongs to the same section and set of defaults, so
// include it when the group is copied or reset.
extern const zvcore::UTF16String kCST_DitherDynamicAmount;

// New-audio-file dialog: keys and the suffixes of per-layout keys.
extern const zvcore::UTF16String kNewAudioFile_SampleRate;
// The plain and the extra sample rates each have a count key of their own, and the channel layouts
// below follow the same pattern. Adding an entry to one list therefore means updating that list's
// count, not the other's.
extern const zvcore::UTF16String kNewAudioFile_CountSampleRates;
extern const zvcore::UTF16String kNewAudioFile_ExtraSampleRate;
extern const zvcore::UTF16String kNewAudioFile_CountExtraSampleRates;
extern const zvcore::UTF16String kNewAudioFile_AudioChannelLayout;
extern const zvcore::UTF16String kNewAudioFile_CountAudioChannelLayouts;
extern const zvcore::UTF16String kNewAudioFile_ExtraAudioChannelLayout;
extern const zvcore::UTF16String kNewAudioFile_CountExtraAudioChannelLayouts;
// This and the next constant are endings, not whole keys: a per-layout key is another name with
// the suffix appended. Reading and writing must build the key in the same way, and changing a
// suffix changes the keys built from it.
extern const zvcore::UTF16String kNewAudioFile_ChannelsSuffix;
extern const zvcore::UTF16String kNewAudioFile_DescriptionSuffix;

// Audio device settings.
extern const zvcore::UTF16String kAudioDeviceSettings;
// Input and output maps are stored under separate keys, so a change to one direction does not
// update the other.
extern const zvcore::UTF16String kAudioDeviceInputChannelMap;
extern const zvcore::UTF16String kAudioDeviceOutputChannelMap;
extern const zvcore::UTF16String kAudioDeviceSettings_CurrentDeviceDriverClassID;

// Settings files, in the preferences folder.
extern const zvcore::UTF16String kApplicationSettingsFileName;
// The settings files are separate stores. Moving a key from one to another needs its saved value
// carried over, or the setting will look unset in the new file.
extern const zvcore::UTF16String kNonExportableSettingsFileName;
extern const zvcore::UTF16String kMachineSpecificSettingsFileName;

} // namespace app
