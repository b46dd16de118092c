/*
 * Gives the module's shared constants their values: kind identifiers, property-list keys, CD
 * layout names, preference keys and section paths, then folder names, placeholders, console texts
 * and lookup tables. They are objects built during static initialization, so a static initializer
 * in another translation unit can't count on finding them ready. Identifiers pass from text
 * through ParseGuid; the rest are mostly plain literals. A preference is reached by a section path
 * from one group together with a key from another. Much of the text names saved data, so editing a
 * literal changes what is looked up, while renaming a constant does not.
 */
#include "Constants/TypeIdentifiers.h"
#include "Constants/CDLayoutNames.h"
#include "Constants/ModuleConstants.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Constants/PropertyListKeys.h"

// Every constant of the module is defined here, in one translation unit, so their order of
// construction is the order below (a constant copied from another comes after it).

namespace app {

namespace {
// Turns the 8-4-4-4-12 digit form without braces into an identifier, so the kinds below can be
// const objects initialized in one expression. The texts mix upper and lower case hex, as in
// "42cf" beside "FEDBEC07"; case carries no meaning in a GUID, so two texts differing only in case
// denote the same identifier.
zvcore::utility::Guid ParseGuid(const char* text)
{
    // The texts below are well formed; a nil identifier would show up in the constants test.
    zvcore::utility::Guid guid;
    // The string_view finds its length by scanning for the terminating zero, so text must be a
    // non-null, terminated string. The result arrives through the second argument, which is why
    // guid is declared before the call.
    zvcore::utility::Guid::StringToGUID(std::string_view(text), guid);
    return guid;
}
} // namespace

// TypeIdentifiers.h
const zvcore::utility::Guid kWaveDocumentID = ParseGuid("FEDBEC07-2AF0-42cf-98E0-F92B43674525");
// A kind's identity is the whole 128-bit value. A new kind needs a freshly generated GUID: copying
// a line and keeping its text would make two kinds compare equal.
const zvcore::utility::Guid kMultitrackDocumentID = ParseGuid("768F2607-1E78-4bc5-BC0A-5529B864913E");
const zvcore::utility::Guid kCDDocumentID = ParseGuid("9444BE17-839D-41D6-A1FB-5147D4658425");
const zvcore::utility::Guid kVideoDocumentID = ParseGuid("4491B807-F953-41af-99D5-3DEA7C358DA3");
// Assets have identifiers of their own, separate from the documents of the same kind. Comparing an
// asset's type with kWaveDocumentID is therefore false even for a wave asset; the test has to use
// kWaveAssetID.
const zvcore::utility::Guid kWaveAssetID = ParseGuid("9901E052-F110-4b0e-A82F-AC2DA81B377A");
const zvcore::utility::Guid kMultitrackAssetID = ParseGuid("B416ECCF-DB43-4bbe-A611-5AC19EDFC428");
const zvcore::utility::Guid kCDAssetID = ParseGuid("0C463C17-81FE-4E1C-A1D6-0011398DFFF9");
const zvcore::utility::Guid kVideoAssetID = ParseGuid("D55470EE-B37B-4a86-AB61-4C9670100B91");
// Recovery data names a document kind with these words instead of the GUIDs above. Data written
// under one spelling is not recognized under another, so a changed word cuts off recovery data
// that already exists.
const zvcore::UTF16String kWaveDocumentRecoveryID = u"WaveDocument";
const zvcore::UTF16String kMultitrackDocumentRecoveryID = u"MultitrackDocument";
const zvcore::UTF16String kCDDocumentRecoveryID = u"CDDocument";
const zvcore::UTF16String kVideoDocumentRecoveryID = u"VideoDocument";

// PropertyListKeys.h
const std::string kAssetKey_AudioSourceSequence = "AudioSourceSequence";
// Property-list keys are narrow std::string, unlike the UTF-16 names used for CD layouts and
// preferences. The two types are not interchangeable without a conversion.
const std::string kAssetKey_EffectsRack = "EffectsRack";
const std::string kAssetKey_IsConforming = "IsConforming";
const std::string kAssetKey_Metadata = "Metadata";
const std::string kAssetKey_OriginalInfoDescription = "OriginalInfoDescription";
const std::string kAssetKey_OriginalInfoPluginSettings = "OriginalInfoPluginSettings";
const std::string kRecoveryKey_PlioxFileTypeId = "PlioxFileTypeId";
const std::string kRecoveryKey_PlioxHandler = "PlioxHandler";
// The AssetSpecifier prefix keeps this text and the next distinct from the plain "PlioxFileTypeId"
// and "PlioxHandler" above, so both pairs can stand in one list without overwriting each other.
const std::string kRecoveryKey_AssetSpecifierPlioxFileTypeId = "AssetSpecifierPlioxFileTypeId";
const std::string kRecoveryKey_AssetSpecifierPlioxHandler = "AssetSpecifierPlioxHandler";
// Because this text equals the next one, a single list can hold just one of the two entries, and
// the key alone does not tell which form was saved. Code that reads it has to look at the kind of
// value found: a sub-list or a path.
const std::string kRecoveryKey_AssetSpecifier = "AssetSpecifierPath";
const std::string kRecoveryKey_AssetSpecifierPath = "AssetSpecifierPath";
const std::string kRecoveryKey_AutoSaveFile = "AutoSaveFile";
const std::string kRecoveryKey_DirtyState = "DirtyState";
const std::string kRecoveryKey_IsRecording = "IsRecording";
const std::string kRecoveryKey_OriginalFilePath = "OriginalFilePath";
const std::string kRecoveryKey_Path = "Path";
const std::string kRecoveryKey_PrivateSettings = "PrivateSettings";
// The recording keys stand in a different order here than in the header. That is harmless, since
// each is built from its own literal and none reads another.
const std::string kRecoveryKey_RecordingData = "RecordingData";
const std::string kRecoveryKey_RecordingStartTime = "RecordingStartTime";
const std::string kRecoveryKey_RecordingTake = "RecordingTake";
const std::string kRecoveryKey_RecordingChannels = "RecordingChannels";
// The selection is keyed as a left edge and a length, not as two edges. A right edge has to be
// computed: left 1000 with length 500 ends at 1500.
const std::string kRecoveryKey_SelectionLeft = "SelectionLeft";
const std::string kRecoveryKey_SelectionLength = "SelectionLength";
const std::string kRecoveryKey_UniqueID = "UniqueID";
const std::string kRecoveryKey_UntitledName = "UntitledName";
const std::string kRecoveryKey_WaveAsset = "WaveAsset";
// The leading k belongs to the stored text of this key and the next, whereas "Xmp" has none.
// Tidying it away would look up "MarkerOrder", a different key, and metadata saved earlier would
// seem to lack the entry.
const std::string kMetadataKey_MarkerOrder = "kMarkerOrder";
const std::string kMetadataKey_PlayList = "kPlayList";
const std::string kMetadataKey_Xmp = "Xmp";
const std::string kPlugInCacheKey_Modules = "Modules";
const std::string kPlugInCacheKey_ModuleName = "ModuleName";
// The same text, "Version", is used by kPresetsKey_Version below. The constants stay separate
// because they belong to different lists, so one can change its text without touching the other.
const std::string kPlugInCacheKey_Version = "Version";
const std::string kPlugInCacheKey_LastModified = "LastModified";
const std::string kPlugInCacheKey_Description = "Description";
const std::string kPlugInCacheKey_ID = "ID";
const std::string kPlugInCacheKey_Inputs = "Inputs";
const std::string kPlugInCacheKey_Outputs = "Outputs";
const std::string kPlugInCacheKey_Extensions = "Extensions";
const std::string kPlugInCacheKey_Title = "Title";
const std::string kPlugInCacheKey_FormatID = "FormatID";
const std::string kPlugInCacheKey_OverrideUI = "OverrideUI";
const std::string kPresetsKey_Presets = "Presets";
const std::string kPresetsKey_RecentPresetName = "RecentPresetName";
const std::string kPresetsKey_RecentSettings = "RecentSettings";
const std::string kPresetsKey_Version = "Version";

// CDLayoutNames.h
const zvcore::UTF16String kCDLayout_Extension = u"hvcd";
// The root name is all lower case, while names of several words further down use camel case, such
// as "cdTrack" and "sourceInPoint". A comparison by exact text fails on "cdLayout", so keep the
// spelling as it is.
const zvcore::UTF16String kCDLayout_Root = u"cdlayout";
const zvcore::UTF16String kCDLayout_Version = u"version";
const zvcore::UTF16String kCDLayout_AppVersion = u"appVersion";
const zvcore::UTF16String kCDLayout_Name = u"name";
const zvcore::UTF16String kCDLayout_Disc = u"disc";
const zvcore::UTF16String kCDLayout_CDText = u"cdText";
const zvcore::UTF16String kCDLayout_Tracks = u"tracks";
// The name of one entry can't be derived from the name of its collection: "files" goes with
// "file", but "tracks" goes with "cdTrack".
const zvcore::UTF16String kCDLayout_CDTrack = u"cdTrack";
const zvcore::UTF16String kCDLayout_Files = u"files";
const zvcore::UTF16String kCDLayout_File = u"file";
const zvcore::UTF16String kCDLayout_ID = u"id";
const zvcore::UTF16String kCDLayout_FileID = u"fileID";
const zvcore::UTF16String kCDLayout_Index = u"index";
const zvcore::UTF16String kCDLayout_MediaHandler = u"mediaHandler";
const zvcore::UTF16String kCDLayout_AbsolutePath = u"absolutePath";
const zvcore::UTF16String kCDLayout_RelativePath = u"relativePath";
const zvcore::UTF16String kCDLayout_Selection = u"selection";
const zvcore::UTF16String kCDLayout_SourceInPoint = u"sourceInPoint";
const zvcore::UTF16String kCDLayout_SourceOutPoint = u"sourceOutPoint";
const zvcore::UTF16String kCDLayout_SourceMarker = u"sourceMarker";
const zvcore::UTF16String kCDLayout_Pause = u"pause";
const zvcore::UTF16String kCDLayout_Title = u"title";
const zvcore::UTF16String kCDLayout_Artist = u"artist";
const zvcore::UTF16String kCDLayout_Songwriter = u"songwriter";
const zvcore::UTF16String kCDLayout_Composer = u"composer";
const zvcore::UTF16String kCDLayout_Arranger = u"arranger";
const zvcore::UTF16String kCDLayout_Message = u"message";
const zvcore::UTF16String kCDLayout_Genre = u"genre";
const zvcore::UTF16String kCDLayout_GenreCode = u"genreCode";
// An ISRC identifies one recording and so belongs to a track, while an MCN is the catalogue number
// of a whole disc. The two are not alternatives for the same field.
const zvcore::UTF16String kCDLayout_ISRC = u"isrc";
const zvcore::UTF16String kCDLayout_MCN = u"mcn";

// PreferenceKeys.h
const zvcore::UTF16String kPref_App_FirstLaunch = u"FirstLaunch";
// The middle part of a constant's name hints at its section, but the text holds only the key. The
// full address is the pair: kSection_RootPrefsTime with kPref_Time_CurrentFormat means
// "CurrentFormat" inside "Root.Prefs.Time". The same key under another section is another setting.
const zvcore::UTF16String kPref_Appearance_DisplayTrackColorBar = u"DisplayTrackColorBar";
const zvcore::UTF16String kPref_Appearance_DisplayTrackColorThumbsVerticalBar = u"DisplayTrackColorThumbsVerticalBar";
const zvcore::UTF16String kPref_Appearance_ForceClipColorToTrackColor = u"ForceClipColorToTrackColor";
const zvcore::UTF16String kPref_Appearance_RandomizeTrackColor = u"RandomizeTrackColor";
const zvcore::UTF16String kPref_Appearance_UnmodifiedClipColorToTrackColor = u"UnmodifiedClipColorToTrackColor";
const zvcore::UTF16String kPref_Data_AddDirectMarkerChangesToHistory = u"AddDirectMarkerChangesToHistory";
const zvcore::UTF16String kPref_Data_CrossfadeDeletesAndCuts = u"CrossfadeDeletesAndCuts";
// The text is that of the switch above plus "_Amount", written out in full and not composed. If
// the base text changes, this one does not follow by itself; the CrossfadeEdits pair below works
// the same way.
const zvcore::UTF16String kPref_Data_CrossfadeDeletesAndCuts_Amount = u"CrossfadeDeletesAndCuts_Amount";
const zvcore::UTF16String kPref_Data_CrossfadeEdits = u"CrossfadeEdits";
const zvcore::UTF16String kPref_Data_CrossfadeEdits_Amount = u"CrossfadeEdits_Amount";
const zvcore::UTF16String kPref_Data_EmbedEditOriginalInMixdown = u"EmbedEditOriginalInMixdown";
// The text is a hyphen itself, not a key spelled like the constant as on the neighbouring lines. A
// hyphen is allowed in file names on the common platforms.
const zvcore::UTF16String kPref_Data_IllegalFilenameReplacementChar = u"-";
const zvcore::UTF16String kPref_Data_IncludeMarkersInCutCopy = u"IncludeMarkersInCutCopy";
const zvcore::UTF16String kPref_Data_IncludeMetadataInMixdown = u"IncludeMetadataInMixdown";
const zvcore::UTF16String kPref_Data_LockMarkersToTimeLine = u"LockMarkersToTimeLine";
const zvcore::UTF16String kPref_Data_ProcessBypassedEffectsDuringPlayback = u"ProcessBypassedEffectsDuringPlayback";
const zvcore::UTF16String kPref_Data_ReleaseAudioDriver = u"ReleaseAudioDriver";
const zvcore::UTF16String kPref_Data_ResamplePrePostFilter = u"ResamplePrePostFilter";
const zvcore::UTF16String kPref_Data_ResampleQuality = u"ResampleQuality";
// The stored key lacks the "Use" of the constant's name. Search saved settings for
// "PartialDataWhenEffectCanceled"; the longer spelling does not occur there.
const zvcore::UTF16String kPref_Data_UsePartialDataWhenEffectCanceled = u"PartialDataWhenEffectCanceled";
const zvcore::UTF16String kPref_Device_UseDocumentSampleRate = u"UseDocumentSampleRate";
const zvcore::UTF16String kPref_Device_UseMachineSpecificPrefsFromCommonDir = u"UseMachineSpecificPrefsFromCommonDir";
const zvcore::UTF16String kPref_Editor_DefaultCrossFadeLinkTypeSymmetrical = u"DefaultCrossFadeLinkTypeSymmetrical";
const zvcore::UTF16String kPref_Editor_DefaultFadeTypeLog = u"DefaultFadeTypeLog";
const zvcore::UTF16String kPref_Effects_MenuSort = u"MenuSort";
const zvcore::UTF16String kPref_MatchVolumePanel_AverageVolume = u"AverageVolume";
const zvcore::UTF16String kPref_MatchVolumePanel_DoExport = u"DoExport";
const zvcore::UTF16String kPref_MatchVolumePanel_LookaheadTime = u"LookaheadTime";
const zvcore::UTF16String kPref_MatchVolumePanel_LoudnessTolerance = u"LoudnessTolerance";
// Stored as "Method", although the constant says MatchType. Deriving the key from the constant's
// name would miss the saved value.
const zvcore::UTF16String kPref_MatchVolumePanel_MatchType = u"Method";
const zvcore::UTF16String kPref_MatchVolumePanel_MaxTruePeakLevel = u"MaxTruePeakLevel";
const zvcore::UTF16String kPref_MatchVolumePanel_PeakVolume = u"PeakVolume";
const zvcore::UTF16String kPref_MatchVolumePanel_ReleaseTime = u"ReleaseTime";
const zvcore::UTF16String kPref_MatchVolumePanel_ShouldAnalyzeFiles = u"ShouldAnalyzeFiles";
const zvcore::UTF16String kPref_MatchVolumePanel_SplitPercentage = u"SplitPercentage";
const zvcore::UTF16String kPref_MatchVolumePanel_TargetLoudness = u"TargetLoudness";
const zvcore::UTF16String kPref_MatchVolumePanel_UseLimiting = u"UseLimiting";
const zvcore::UTF16String kPref_Media_SavePeakFiles = u"SavePeakFiles";
const zvcore::UTF16String kPref_Media_AudioBlockCacheMB = u"AudioBlockCacheMB";
const zvcore::UTF16String kPref_MediaTempDirs_PrimaryTempPathWin = u"PrimaryTempPathWin";
const zvcore::UTF16String kPref_Multitrack_AutoCrossfade = u"AutoCrossfade";
// This text repeats the word Multitrack although its section already implies it, while
// "AutoCrossfade" above does not. The prefix is used on some keys of the group and not on others,
// so take the text from the constant instead of building it.
const zvcore::UTF16String kPref_Multitrack_AutoSaveEnabled = u"MultitrackAutoSaveEnabled";
const zvcore::UTF16String kPref_Multitrack_AutoSaveInterval = u"MultitrackAutoSaveInterval";
const zvcore::UTF16String kPref_Multitrack_AutomatchTime = u"AutomatchTime";
const zvcore::UTF16String kPref_Multitrack_BackupEnabled = u"MultitrackBackupEnabled";
const zvcore::UTF16String kPref_Multitrack_BackupInterval = u"MultitrackBackupInterval";
const zvcore::UTF16String kPref_Multitrack_BackupLocation = u"MultitrackBackupLocation";
const zvcore::UTF16String kPref_Multitrack_BackupRevisions = u"MultitrackBackupRevisions";
const zvcore::UTF16String kPref_Multitrack_CreateNewTrackIfCauseOverlap = u"CreateNewTrackIfCauseOverlap";
const zvcore::UTF16String kPref_Multitrack_DefaultClipStretchMode = u"DefaultClipStretchMode";
const zvcore::UTF16String kPref_Multitrack_DefaultClipHue = u"DefaultClipHue";
const zvcore::UTF16String kPref_Multitrack_EnableDropMultiChannelsToOneClip = u"EnableDropMultiChannelsToOneClip";
const zvcore::UTF16String kPref_Multitrack_EnableDropMultiFilesToOneTrack = u"EnableDropMultiFilesToOneTrack";
const zvcore::UTF16String kPref_Multitrack_EnableInputMetering = u"EnableInputMetering";
const zvcore::UTF16String kPref_Multitrack_ExclusiveSolo = u"ExclusiveSolo";
const zvcore::UTF16String kPref_Multitrack_HideWaveformOnSmallTracks = u"HideWaveformOnSmallTracks";
// The text also contains "Backup", which the constant's name leaves out. It sits with the backup
// keys above in meaning, though not in position.
const zvcore::UTF16String kPref_Multitrack_LastChoseLocation = u"MultitrackBackupLastChoseLocation";
const zvcore::UTF16String kPref_Multitrack_LinearEditPointThinning = u"LinearEditPointThinning";
const zvcore::UTF16String kPref_Multitrack_LoopToEndOfClips = u"LoopToEndOfClips";
const zvcore::UTF16String kPref_Multitrack_MinimumTime = u"MinimumTime";
const zvcore::UTF16String kPref_Multitrack_MinimumTimeIntervalThinning = u"MinimumTimeIntervalThinning";
const zvcore::UTF16String kPref_Multitrack_PanPower = u"MultitrackPanPower";
const zvcore::UTF16String kPref_Multitrack_StereoPanModeLogarithmic = u"StereoPanModeLogarithmic";
const zvcore::UTF16String kPref_Multitrack_UseTimecodeForInsert = u"UseTimecodeForInsert";
const zvcore::UTF16String kPref_OnboardingWindowOpenOnShutdown = u"OnboardingWindowOpenOnShutdown";
const zvcore::UTF16String kPref_Onboarding_Usergroup = u"OnboardingUsergroup";
const zvcore::UTF16String kPref_Player_SkipSelectionPrePostRoll = u"SkipSelectionPrePostRoll";
const zvcore::UTF16String kPref_SpectralPlayback_OnlySelectedFrequencies = u"OnlySelectedFrequencies";
const zvcore::UTF16String kPref_Time_BeatInfo = u"BeatInfo";
const zvcore::UTF16String kPref_Time_CurrentFormat = u"CurrentFormat";
const zvcore::UTF16String kPref_Time_CurrentFPS = u"CurrentFPS";
const zvcore::UTF16String kPref_Time_CustomFPS = u"CustomFPS";
// "Count", "Item" and "Location" say nothing about what they count or locate. They are clear only
// inside a section of their own; in a shared section they would easily collide with other keys.
const zvcore::UTF16String kPref_Recent_Count = u"Count";
const zvcore::UTF16String kPref_Recent_Item = u"Item";
const zvcore::UTF16String kPref_Recent_Location = u"Location";
// This is a section path, not a key, although it stands among the keys. It also differs from
// kSection_RootPrefsDialogsConvertSampleType, which has "Dialogs" in its path, so a value written
// under one is not found under the other.
const zvcore::UTF16String kCST_Section = u"Root.Prefs.ConvertSampleType";
const zvcore::UTF16String kCST_DefaultAdaptiveMode = u"DefaultAdaptiveMode";
const zvcore::UTF16String kCST_DefaultCrossover = u"DefaultCrossover";
const zvcore::UTF16String kCST_DefaultDitherEnabled = u"DefaultDitherEnabled";
const zvcore::UTF16String kCST_DefaultDitherShaping = u"DefaultDitherShaping";
const zvcore::UTF16String kCST_DefaultDitherType = u"DefaultDitherType";
const zvcore::UTF16String kCST_DefaultLeftMix = u"DefaultLeftMix";
const zvcore::UTF16String kCST_DefaultPrePostFilter = u"DefaultPrePostFilter";
const zvcore::UTF16String kCST_DefaultQuality = u"DefaultQuality";
const zvcore::UTF16String kCST_DefaultRightMix = u"DefaultRightMix";
const zvcore::UTF16String kCST_DefaultStrength = u"DefaultStrength";
const zvcore::UTF16String kCST_DitherDynamicAmount = u"DitherDynamicAmount";
const zvcore::UTF16String kNewAudioFile_SampleRate = u"SampleRate";
// The count keys use the plural: "CountSampleRates" goes with "SampleRate". Putting "Count" in
// front of the item's key gives "CountSampleRate", which is not this key. The ordinary and the
// extra entries have separate counts.
const zvcore::UTF16String kNewAudioFile_CountSampleRates = u"CountSampleRates";
const zvcore::UTF16String kNewAudioFile_ExtraSampleRate = u"ExtraSampleRate";
const zvcore::UTF16String kNewAudioFile_CountExtraSampleRates = u"CountExtraSampleRates";
const zvcore::UTF16String kNewAudioFile_AudioChannelLayout = u"AudioChannelLayout";
const zvcore::UTF16String kNewAudioFile_CountAudioChannelLayouts = u"CountAudioChannelLayouts";
const zvcore::UTF16String kNewAudioFile_ExtraAudioChannelLayout = u"ExtraAudioChannelLayout";
const zvcore::UTF16String kNewAudioFile_CountExtraAudioChannelLayouts = u"CountExtraAudioChannelLayouts";
// The underscore is part of the suffix, so code that appends it adds no separator of its own:
// "AudioChannelLayout" plus this suffix gives "AudioChannelLayout_Channels".
const zvcore::UTF16String kNewAudioFile_ChannelsSuffix = u"_Channels";
const zvcore::UTF16String kNewAudioFile_DescriptionSuffix = u"_Description";
// The three audio device names starting here are lower case and dotted but do not begin with
// "Root", so they lie outside the section tree defined further down.
const zvcore::UTF16String kAudioDeviceSettings = u"hbe.io.audio.settings";
const zvcore::UTF16String kAudioDeviceInputChannelMap = u"hbe.io.audio.device.inputchannelmap";
const zvcore::UTF16String kAudioDeviceOutputChannelMap = u"hbe.io.audio.device.outputchannelmap";
const zvcore::UTF16String kAudioDeviceSettings_CurrentDeviceDriverClassID = u"CurrentDeviceDriverClassID";
// The name before ".xml" equals kPrefsSystem_ApplicationSettings below. Both are separate
// literals, so changing one leaves the other as it was.
const zvcore::UTF16String kApplicationSettingsFileName = u"ApplicationSettings.xml";
const zvcore::UTF16String kNonExportableSettingsFileName = u"NonExportableSettings.xml";
const zvcore::UTF16String kMachineSpecificSettingsFileName = u"MachineSpecificSettings.xml";

// PreferenceSections.h
const zvcore::UTF16String kSection_ClipStretching = u"Root.Prefs.ClipStretching";
// In section paths a dot opens a new level. This path only begins with the same letters as
// kSection_ClipStretching and is its sibling, not its child. To test whether one section lies
// within another, compare with the dot included: "Root.Prefs.ClipStretching." does not match here.
const zvcore::UTF16String kSection_ClipStretchingProperties = u"Root.Prefs.ClipStretchingProperties";
const zvcore::UTF16String kSection_EffectsPreview = u"Root.Prefs.EffectsPreview";
const zvcore::UTF16String kSection_MarkerPrefs = u"Root.Prefs.Display.Markers";
const zvcore::UTF16String kSection_PrefsHUD = u"Root.Prefs.HUD";
const zvcore::UTF16String kSection_RootAnalysisEffectsPanel = u"Root.Prefs.Effects.Analysis";
// Four sections hang directly under "Root" and not under "Root.Prefs": this one,
// AssetFolderLocations, OpenRecent and SaveAsLocations. A walk that starts at "Root.Prefs" passes
// them by.
const zvcore::UTF16String kSection_RootApplication = u"Root.Application";
const zvcore::UTF16String kSection_RootAssetFolderLocations = u"Root.AssetFolderLocations";
// The constant's name omits "Prefs", but the path lies below kSection_RootPrefsEffects, as do the
// next two. Whatever treats that section together with its sub-sections reaches these as well.
const zvcore::UTF16String kSection_RootEffectsDynamicNoise = u"Root.Prefs.Effects.DynamicNoise";
const zvcore::UTF16String kSection_RootEffectsHissReduction = u"Root.Prefs.Effects.HissReduction";
const zvcore::UTF16String kSection_RootEffectsDenoise = u"Root.Prefs.Effects.Denoise";
const zvcore::UTF16String kSection_RootOpenrecent = u"Root.OpenRecent";
const zvcore::UTF16String kSection_RootPrefsAlerts = u"Root.Prefs.Alerts";
const zvcore::UTF16String kSection_RootPrefsAlertsDoNotShowAgain = u"Root.Prefs.Alerts.DoNotShowAgain";
const zvcore::UTF16String kSection_RootPrefsAlertsTempSpaceIsLowWarning = u"Root.Prefs.Alerts.TempSpaceIsLowWarning";
const zvcore::UTF16String kSection_RootPrefsAppearance = u"Root.Prefs.Appearance";
const zvcore::UTF16String kSection_RootPrefsAppearanceColors = u"Root.Prefs.Appearance.Colors";
const zvcore::UTF16String kSection_RootPrefsAppearancePresets = u"Root.Prefs.Appearance.Presets";
const zvcore::UTF16String kSection_RootPrefsAudioDevice = u"Root.Prefs.AudioDevice";
const zvcore::UTF16String kSection_RootPrefsCD = u"Root.Prefs.CD";
const zvcore::UTF16String kSection_RootPrefsKXP = u"Root.Prefs.KXP";
// Both noise profile sections lie under "Root.Prefs.Alerts", which their constants' names don't
// show. Clearing the alerts branch as a whole would include them.
const zvcore::UTF16String kSection_RootPrefsCaptureDynamicNoiseReductionProfile = u"Root.Prefs.Alerts.CaptureDynamicNoiseReductionProfile";
const zvcore::UTF16String kSection_RootPrefsCaptureNoiseReductionProfile = u"Root.Prefs.Alerts.CaptureNoiseReductionProfile";
const zvcore::UTF16String kSection_RootPrefsData = u"Root.Prefs.Data";
const zvcore::UTF16String kSection_RootPrefsDialogsBatchProcessExport = u"Root.Prefs.Dialogs.BatchProcessExport";
const zvcore::UTF16String kSection_RootPrefsDialogsConvertSampleType = u"Root.Prefs.Dialogs.ConvertSampleType";
const zvcore::UTF16String kSection_RootPrefsDialogsExportCDLayout = u"Root.Prefs.Dialogs.ExportCDLayout";
const zvcore::UTF16String kSection_RootPrefsDialogsExportMixdown = u"Root.Prefs.Dialogs.ExportMixdown";
// "Export.Multitrack" is two levels, while "ExportMixdown" just above is one. The multitrack
// settings therefore have the parent "Root.Prefs.Dialogs.Export", for which no constant is defined
// here.
const zvcore::UTF16String kSection_RootPrefsDialogsExportMultitrack = u"Root.Prefs.Dialogs.Export.Multitrack";
const zvcore::UTF16String kSection_RootPrefsDialogsExportRangeMarkers = u"Root.Prefs.Dialogs.ExportRangeMarkers";
const zvcore::UTF16String kSection_RootPrefsDialogsExportWithQenc = u"Root.Prefs.Dialogs.ExportWithQenc";
const zvcore::UTF16String kSection_RootPrefsDialogsExtractAudioFromCD = u"Root.Prefs.Dialogs.ExtractAudioFromCD";
// This tree section is a sibling of the one above, because no dot precedes "Tree". The panels
// below do it the other way: "Root.Prefs.Panels.MatchVolume.Tree" is a child of its panel's
// section.
const zvcore::UTF16String kSection_RootPrefsDialogsExtractAudioFromCDTree = u"Root.Prefs.Dialogs.ExtractAudioFromCDTree";
const zvcore::UTF16String kSection_RootPrefsDialogsInterpretSampleRate = u"Root.Prefs.Dialogs.InterpretSampleRate";
const zvcore::UTF16String kSection_RootPrefsDialogsMarkerExport = u"Root.Prefs.Dialogs.MarkerExport";
const zvcore::UTF16String kSection_RootPrefsDialogsMatchVolumeExport = u"Root.Prefs.Dialogs.MatchVolumeExport";
const zvcore::UTF16String kSection_RootPrefsDialogsNewAudioFile = u"Root.Prefs.Dialogs.NewAudioFile";
const zvcore::UTF16String kSection_RootPrefsDialogsOMFExport = u"Root.Prefs.Dialogs.OMFExport";
const zvcore::UTF16String kSection_RootPrefsDialogsOpen = u"Root.Prefs.Dialogs.Open";
const zvcore::UTF16String kSection_RootPrefsDialogsOpenAs = u"Root.Prefs.Dialogs.OpenAs";
const zvcore::UTF16String kSection_RootPrefsDialogsOpeningFilesProgress = u"Root.Prefs.Dialogs.OpeningFilesProgress";
const zvcore::UTF16String kSection_RootPrefsDialogsPreferences = u"Root.Prefs.Dialogs.Preferences";
const zvcore::UTF16String kSection_RootPrefsDialogsCinevoExport = u"Root.Prefs.Dialogs.CinevoExport";
const zvcore::UTF16String kSection_RootPrefsDialogsSaveAs = u"Root.Prefs.Dialogs.SaveAs";
// The multitrack and wave variants are children of the general SaveAs section above, so each can
// keep its own values under the same key names.
const zvcore::UTF16String kSection_RootPrefsDialogsSaveAsMultitrack = u"Root.Prefs.Dialogs.SaveAs.Multitrack";
const zvcore::UTF16String kSection_RootPrefsDialogsSaveAsWave = u"Root.Prefs.Dialogs.SaveAs.Wave";
const zvcore::UTF16String kSection_RootPrefsDialogsSaveAssociatedFiles = u"Root.Prefs.Dialogs.SaveAssociatedFiles";
const zvcore::UTF16String kSection_RootPrefsDialogsSaveSessionAsTemplate = u"Root.Prefs.Dialogs.SaveSessionAsTemplate";
const zvcore::UTF16String kSection_RootPrefsDialogsTimedRecording = u"Root.Prefs.Dialogs.TimedRecording";
const zvcore::UTF16String kSection_RootPrefsEditor = u"Root.Prefs.Editor";
const zvcore::UTF16String kSection_RootPrefsEffects = u"Root.Prefs.Effects";
const zvcore::UTF16String kSection_RootPrefsEffectsInsertSilence = u"Root.Prefs.Effects.InsertSilence";
const zvcore::UTF16String kSection_RootPrefsLevelMeterSettings = u"Root.Prefs.LevelMeterSettings";
const zvcore::UTF16String kSection_RootPrefsMedia = u"Root.Prefs.Media";
const zvcore::UTF16String kSection_RootPrefsMediaOtherDirs = u"Root.Prefs.Media.OtherDirs";
const zvcore::UTF16String kSection_RootPrefsMediaTempDirs = u"Root.Prefs.Media.TempDirs";
const zvcore::UTF16String kSection_RootPrefsMetadata = u"Root.Prefs.Metadata";
const zvcore::UTF16String kSection_RootPrefsMultitrack = u"Root.Prefs.Multitrack";
// Lies two levels below the multitrack section. The level between, "Root.Prefs.Multitrack.Clip",
// has no constant of its own.
const zvcore::UTF16String kSection_RootPrefsMultitrackClipWaveform = u"Root.Prefs.Multitrack.Clip.Waveform";
const zvcore::UTF16String kSection_RootPrefsPanelsAmplitudeStatistics = u"Root.Prefs.Panels.AmplitudeStatistics";
const zvcore::UTF16String kSection_RootPrefsPanelsBatchProcessTree = u"Root.Prefs.Panels.BatchProcess.Tree";
const zvcore::UTF16String kSection_RootPrefsPanelsEffectsRack = u"Root.Prefs.Panels.EffectsRack";
const zvcore::UTF16String kSection_RootPrefsPanelsFiles = u"Root.Prefs.Panels.Files";
// Columns and search state are kept in child sections, apart from the panel's own keys. The
// markers panel below is divided in the same way.
const zvcore::UTF16String kSection_RootPrefsPanelsFilesColumns = u"Root.Prefs.Panels.Files.Columns";
const zvcore::UTF16String kSection_RootPrefsPanelsFilesSearch = u"Root.Prefs.Panels.Files.Search";
const zvcore::UTF16String kSection_RootPrefsPanelsFrequencyAnalysis = u"Root.Prefs.Panels.FrequencyAnalysis";
const zvcore::UTF16String kSection_RootPrefsPanelsMarkers = u"Root.Prefs.Panels.Markers";
const zvcore::UTF16String kSection_RootPrefsPanelsMarkersColumns = u"Root.Prefs.Panels.Markers.Columns";
const zvcore::UTF16String kSection_RootPrefsPanelsMarkersSearch = u"Root.Prefs.Panels.Markers.Search";
const zvcore::UTF16String kSection_RootPrefsPanelsMatchVolume = u"Root.Prefs.Panels.MatchVolume";
const zvcore::UTF16String kSection_RootPrefsPanelsMatchVolumeTree = u"Root.Prefs.Panels.MatchVolume.Tree";
const zvcore::UTF16String kSection_RootPrefsPanelsMediaBrowser = u"Root.Prefs.Panels.MediaBrowser";
const zvcore::UTF16String kSection_RootPrefsPanelsMetadata = u"Root.Prefs.Panels.Metadata";
const zvcore::UTF16String kSection_RootPrefsPanelsPhaseAnalysis = u"Root.Prefs.Panels.PhaseAnalysis";
const zvcore::UTF16String kSection_RootPrefsPanelsPlaylistTree = u"Root.Prefs.Panels.Playlist.Tree";
const zvcore::UTF16String kSection_RootPrefsPanelsVideo = u"Root.Prefs.Panels.Video";
const zvcore::UTF16String kSection_RootPrefsPlaybackAutoScroll = u"Root.Prefs.PlaybackAutoScroll";
const zvcore::UTF16String kSection_RootPrefsPlayer = u"Root.Prefs.Player";
const zvcore::UTF16String kSection_RootPrefsTime = u"Root.Prefs.Time";
const zvcore::UTF16String kSection_RootPrefsTransport = u"Root.Prefs.Transport";
// Despite reading like a single setting, this is a section path one level below Transport, so a
// key is still needed to reach a value.
const zvcore::UTF16String kSection_RootPrefsTransportFFRRSpeedIndex = u"Root.Prefs.Transport.FFRRSpeedIndex";
const zvcore::UTF16String kSection_RootPrefsView = u"Root.Prefs.View";
const zvcore::UTF16String kSection_RootSaveAsLocations = u"Root.SaveAsLocations";
// "Spectral" is a level of its own here, with "Playback" below it. "SpectralAttributes" and
// "SpectralFrontend" further down are single names directly under "Root.Prefs" and don't belong to
// that branch.
const zvcore::UTF16String kSection_RootSpectralPlayback = u"Root.Prefs.Spectral.Playback";
const zvcore::UTF16String kSection_Snapping = u"Root.Prefs.Snapping";
const zvcore::UTF16String kSection_SpectralAttributes = u"Root.Prefs.SpectralAttributes";
const zvcore::UTF16String kSection_SpectralFrontend = u"Root.Prefs.SpectralFrontend";

// ModuleConstants.h
const zvcore::UTF16String kMediaBrowserProvider_Drives = u"Drives";
const zvcore::UTF16String kMediaBrowserProvider_FilesystemColumns = u"FilesystemColumns";
const zvcore::UTF16String kMediaBrowserProvider_Shortcuts = u"Shortcuts";
// The dot is included, so this can be appended straight to a file name. kCDLayout_Extension is
// "hvcd" without a dot and needs one added; mixing the two conventions gives "clip..wav" or
// "layouthvcd".
const zvcore::UTF16String kUniqueClipCopyExtension = u".wav";
// These folder names are fixed English text containing spaces. Changing one does not move anything
// on disk: files placed under the old name stay there.
const zvcore::UTF16String kMultitrackFolder_BouncedFiles = u"Bounced Files";
const zvcore::UTF16String kMultitrackFolder_ConformedFiles = u"Conformed Files";
const zvcore::UTF16String kMultitrackFolder_MergedFiles = u"Merged Files";
const zvcore::UTF16String kMultitrackFolder_RenderedFiles = u"Rendered Files";
const zvcore::UTF16String kMultitrackRecordedSuffix = u"_Recorded";
const zvcore::UTF16String kMixdownFileNameSeparator = u"_";
const zvcore::UTF16String kMultitrackBackupFolderName = u"Backup";
// Built by calling functions during static initialization, so those calls must not depend on
// statics of other translation units that may not exist yet. The position in the list is not a
// channel count: index 0 is mono, 1 is stereo and 2 has six channels.
const std::vector<zvmediatypes::AudioChannelLayout> kTrackChannelLayouts = {
    zvmediatypes::CreateMonoChannelLayout(), zvmediatypes::CreateStereoChannelLayout(),
    zvmediatypes::CreateMultichannelLayout(6)};
// The braces mark this and the next text as placeholders, not folder paths. They have to be
// resolved before any file access, since braces are legal in file names and an unresolved
// "{session}" could end up as a folder of that name.
const zvcore::UTF16String kMultitrackBackupLocationCloud = u"{kloudset}";
const zvcore::UTF16String kMultitrackBackupLocationSessionFolder = u"{session}";
// Copies the constant instead of repeating its text, so the default follows any change to the
// cloud placeholder. Choosing the session folder as default means naming the other constant here;
// that one is also built by this point.
const zvcore::UTF16String kDefaultMultitrackBackupLocation = kMultitrackBackupLocationCloud;
const zvcore::UTF16String kOMFStereoPannerComponentID = u"Halvern.StereoPanner";
const zvcore::UTF16String kOMFStereoPannerName = u"StereoPanner";
const zvcore::UTF16String kDictionaryFolderName = u"dict";
const zvcore::UTF16String kDictionaryFileNamePattern = zvcore::UTF16String(u"vdictionary_@0_@1") + u".dat";
// Has to remain one of the entries of kSupportedLocales below, in the same language_REGION form;
// nothing here enforces that.
const zvcore::UTF16String kDefaultLocale = u"en_US";
const zvcore::UTF16String kLocaleFileName = u"locale.txt";
const zvcore::UTF16String kLoudnessUnit_LUFS = u"LUFS";
// "dB" is also the beginning of "dBTP", so telling the units apart takes a comparison of the whole
// text. A prefix test for "dB" would accept both.
const zvcore::UTF16String kLoudnessUnit_dB = u"dB";
const zvcore::UTF16String kLoudnessUnit_dBTP = u"dBTP";
const zvcore::UTF16String kPlioxInfoCacheFileName = u"PlioxInfoCache.xml";
const zvcore::UTF16String kSessionPlugInInfoCacheFileName = u"SessionPlugInInfoCache.xml";
// The name a user types as the prefs system in the console commands below, as their examples show.
// It has no ".xml", unlike the settings file's name.
const zvcore::UTF16String kPrefsSystem_ApplicationSettings = u"ApplicationSettings";
const std::string kPrefsCommand_Commit = "prefs.commit";
// Each help text opens with its command written out again, not joined from the constant above it.
// Renaming a command therefore takes two edits, or the help describes a command that no longer
// answers.
const std::string kPrefsCommandHelp_Commit = "prefs.commit <prefs system> - Commits specified prefs system to file. Ex: prefs.commit ApplicationSettings";
const std::string kPrefsCommand_GetValue = "prefs.getvalue";
// The example spells out the values of kSection_RootPrefsTime and kPref_Time_CurrentFormat. If
// either changes, the examples here and in the other help texts have to be edited by hand.
const std::string kPrefsCommandHelp_GetValue = "prefs.getvalue <prefs system> <section> <key> - Gets the value of specified key at specified section of the prefs system. Ex: prefs.getvalue ApplicationSettings Root.Prefs.Time CurrentFormat";
const std::string kPrefsCommand_Load = "prefs.load";
// As the text says, loading empties memory first, so changes not yet written with prefs.commit are
// lost by it.
const std::string kPrefsCommandHelp_Load = "prefs.load <prefs system> - Loads specified prefs system from file, clearing anything already in memory first. Ex: prefs.load ApplicationSettings";
const std::string kPrefsCommand_RemoveKey = "prefs.removekey";
const std::string kPrefsCommandHelp_RemoveKey = "prefs.removekey <prefs system> <section> <key> - Removes the specified key at specified section of the prefs system. Ex: prefs.removekey ApplicationSettings Root.Prefs.Time CurrentFormat";
const std::string kPrefsCommand_SetValue = "prefs.setvalue";
// The type name at the end may be left out, as in the example, which sets CurrentFormat to 1 and
// stops there.
const std::string kPrefsCommandHelp_SetValue = "prefs.setvalue <prefs system> <section> <key> <value> <valuetypename:optional>- Sets the value of specified key at specified section of the prefs system. Ex: prefs.setvalue ApplicationSettings Root.Prefs.Time CurrentFormat 1";
const std::string kPrefsCommand_Signal = "prefs.signal";
// Here the on/off/view word comes before the prefs system, while the other commands that take a
// system put it first. Signaling turned off for a batch of changes has to be turned on again, or
// later changes to that section go unannounced too.
const std::string kPrefsCommandHelp_Signal = "prefs.signal <on/off/view> <prefs system> <section> - Turns signaling on/off for specified section.  While signaling is off, the app won't be notified of changes to that section's keys. Useful for when you want to set multiple keys' values at once. Ex: prefs.signal off ApplicationSettings Root.Prefs.Panels.Files";
const std::string kPrefsCommand_Systems = "prefs.systems";
const std::string kPrefsCommandHelp_Systems = "prefs.systems - Lists available prefs systems.";
const std::string kPrefsCommand_View = "prefs.view";
const std::string kPrefsCommandHelp_View = "prefs.view <prefs system> <section> - Views the specified section. Sub-sections are shown within []. Ex: prefs.view ApplicationSettings Root.Prefs.Time";
const zvcore::UTF16String kEffectPresetsFileName = u"EffectPresets.xml";
// Contains capitals, unlike the prefs commands, which are all lower case.
const std::string kPresetsCommand_FormatFactoryPresets = "presets.formatFactoryPresets";
const std::string kPresetsCommandHelp_FormatFactoryPresets = "presets.formatFactoryPresets <effect id> - Formats the list of presets to be used as factory presets - formatted presets printed to debug output";
const std::string kUsageLogMaskWord = "Bacon";
// Entries use an underscore between language and region, so "en-US" has to be converted before it
// can match. A language is listed only with particular regions: "pt_BR" is present and "pt_PT" is
// not, so a caller wanting a fallback must provide it.
const std::vector<zvcore::UTF16String> kSupportedLocales = {
    u"de_DE", u"en_GB", u"en_US", u"es_ES", u"es_MX", u"fr_CA",
    u"fr_FR", u"it_IT", u"ja_JP", u"ko_KR", u"pt_BR", u"zh_CN"};
// Keys are lower case and have no dot, so ".mov" has to lose its dot before the lookup. The map is
// const, which rules out operator[]; use find, because at throws for an extension that is not
// listed. Iteration follows the order of the keys, not the numbers, and if an extension were
// listed twice just one entry would be kept.
const std::map<zvcore::UTF16String, int> kPlioxAssetFactoryExtensions = {
    {u"mov", 1}, {u"mpg", 2}, {u"m4a", 3}, {u"caf", 4}, {u"avi", 5}, {u"aac", 6}};

} // namespace app
