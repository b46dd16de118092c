#pragma once
// Names, folder names and texts shared across the module.

#include <map>
#include <string>
#include <vector>

#include "zvcore/UTF16String.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace app {

// Media browser providers.
extern const zvcore::UTF16String kMediaBrowserProvider_Drives;
extern const zvcore::UTF16String kMediaBrowserProvider_FilesystemColumns;
extern const zvcore::UTF16String kMediaBrowserProvider_Shortcuts;

// Documents: the extension given to the unique copies of clips.
extern const zvcore::UTF16String kUniqueClipCopyExtension;

// Multitrack: subfolders of a session's folder, the suffix of recorded files, the separator in
// mixdown export names, and the folder the backups keep their copies in.
extern const zvcore::UTF16String kMultitrackFolder_BouncedFiles;
extern const zvcore::UTF16String kMultitrackFolder_ConformedFiles;
extern const zvcore::UTF16String kMultitrackFolder_MergedFiles;
extern const zvcore::UTF16String kMultitrackFolder_RenderedFiles;
extern const zvcore::UTF16String kMultitrackRecordedSuffix;
extern const zvcore::UTF16String kMixdownFileNameSeparator;
extern const zvcore::UTF16String kMultitrackBackupFolderName;
// The channel layouts a track may take: mono, stereo, 5.1.
extern const std::vector<zvmediatypes::AudioChannelLayout> kTrackChannelLayouts;

// Multitrack backup locations; the default is a copy of the cloud location.
extern const zvcore::UTF16String kMultitrackBackupLocationCloud;
extern const zvcore::UTF16String kMultitrackBackupLocationSessionFolder;
extern const zvcore::UTF16String kDefaultMultitrackBackupLocation;

// OMF interchange: the stereo panner a track copied to mono gets.
extern const zvcore::UTF16String kOMFStereoPannerComponentID;
extern const zvcore::UTF16String kOMFStereoPannerName;

// Localisation: the dictionary folder, the dictionary file-name pattern ("@0" and "@1" are filled
// in), the default locale and the locale preference file.
extern const zvcore::UTF16String kDictionaryFolderName;
extern const zvcore::UTF16String kDictionaryFileNamePattern;
extern const zvcore::UTF16String kDefaultLocale;
extern const zvcore::UTF16String kLocaleFileName;

// Loudness units.
extern const zvcore::UTF16String kLoudnessUnit_LUFS;
extern const zvcore::UTF16String kLoudnessUnit_dB;
extern const zvcore::UTF16String kLoudnessUnit_dBTP;

// Plug-in information cache files.
extern const zvcore::UTF16String kPlioxInfoCacheFileName;
extern const zvcore::UTF16String kSessionPlugInInfoCacheFileName;

// Preferences console: the one prefs system, and the command names and help texts.
extern const zvcore::UTF16String kPrefsSystem_ApplicationSettings;
extern const std::string kPrefsCommand_Commit;
extern const std::string kPrefsCommandHelp_Commit;
extern const std::string kPrefsCommand_GetValue;
extern const std::string kPrefsCommandHelp_GetValue;
extern const std::string kPrefsCommand_Load;
extern const std::string kPrefsCommandHelp_Load;
extern const std::string kPrefsCommand_RemoveKey;
extern const std::string kPrefsCommandHelp_RemoveKey;
extern const std::string kPrefsCommand_SetValue;
extern const std::string kPrefsCommandHelp_SetValue;
extern const std::string kPrefsCommand_Signal;
extern const std::string kPrefsCommandHelp_Signal;
extern const std::string kPrefsCommand_Systems;
extern const std::string kPrefsCommandHelp_Systems;
extern const std::string kPrefsCommand_View;
extern const std::string kPrefsCommandHelp_View;

// Effect presets: the file and the console command.
extern const zvcore::UTF16String kEffectPresetsFileName;
extern const std::string kPresetsCommand_FormatFactoryPresets;
extern const std::string kPresetsCommandHelp_FormatFactoryPresets;

// Usage logging: the word that masks the quoted part of a logged message.
extern const std::string kUsageLogMaskWord;

// The locales the module has dictionaries for.
extern const std::vector<zvcore::UTF16String> kSupportedLocales;
// Extensions the media-import asset factory recognises, numbered 1 to 6.
extern const std::map<zvcore::UTF16String, int> kPlioxAssetFactoryExtensions;

} // namespace app
