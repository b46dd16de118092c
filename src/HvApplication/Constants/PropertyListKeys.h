#pragma once
// Keys of the property lists the module saves: assets, crash recovery and auto-save, metadata,
// the plug-in information caches and the effect presets.

#include <string>

#include "zvcore/UTF16String.h"

namespace app {

// Saved assets.
extern const std::string kAssetKey_AudioSourceSequence;
extern const std::string kAssetKey_EffectsRack;
extern const std::string kAssetKey_IsConforming;
extern const std::string kAssetKey_Metadata;
extern const std::string kAssetKey_OriginalInfoDescription;
extern const std::string kAssetKey_OriginalInfoPluginSettings;

// Crash recovery and auto-save. Two keys share the text "AssetSpecifierPath": the sub-list that
// holds a whole asset specifier, and the path entry of the older flat form.
extern const std::string kRecoveryKey_PlioxFileTypeId;
extern const std::string kRecoveryKey_PlioxHandler;
extern const std::string kRecoveryKey_AssetSpecifierPlioxFileTypeId;
extern const std::string kRecoveryKey_AssetSpecifierPlioxHandler;
extern const std::string kRecoveryKey_AssetSpecifier;
extern const std::string kRecoveryKey_AssetSpecifierPath;
extern const std::string kRecoveryKey_AutoSaveFile;
extern const std::string kRecoveryKey_DirtyState;
extern const std::string kRecoveryKey_IsRecording;
extern const std::string kRecoveryKey_OriginalFilePath;
extern const std::string kRecoveryKey_Path;
extern const std::string kRecoveryKey_PrivateSettings;
extern const std::string kRecoveryKey_RecordingChannels;
extern const std::string kRecoveryKey_RecordingData;
extern const std::string kRecoveryKey_RecordingStartTime;
extern const std::string kRecoveryKey_RecordingTake;
extern const std::string kRecoveryKey_SelectionLeft;
extern const std::string kRecoveryKey_SelectionLength;
extern const std::string kRecoveryKey_UniqueID;
/// The name of a document never saved ("Untitled CD Layout 1"), which no path gives back.
extern const std::string kRecoveryKey_UntitledName;
extern const std::string kRecoveryKey_WaveAsset;

// Metadata read back from a property list.
extern const std::string kMetadataKey_MarkerOrder;
extern const std::string kMetadataKey_PlayList;
extern const std::string kMetadataKey_Xmp;

// Plug-in information caches; the last two only in the media-import cache.
extern const std::string kPlugInCacheKey_Modules;
extern const std::string kPlugInCacheKey_ModuleName;
extern const std::string kPlugInCacheKey_Version;
extern const std::string kPlugInCacheKey_LastModified;
extern const std::string kPlugInCacheKey_Description;
extern const std::string kPlugInCacheKey_ID;
extern const std::string kPlugInCacheKey_Inputs;
extern const std::string kPlugInCacheKey_Outputs;
extern const std::string kPlugInCacheKey_Extensions;
extern const std::string kPlugInCacheKey_Title;
extern const std::string kPlugInCacheKey_FormatID;
extern const std::string kPlugInCacheKey_OverrideUI;

// Effect presets.
extern const std::string kPresetsKey_Presets;
extern const std::string kPresetsKey_RecentPresetName;
extern const std::string kPresetsKey_RecentSettings;
extern const std::string kPresetsKey_Version;

} // namespace app
