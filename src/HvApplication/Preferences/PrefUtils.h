#pragma once
// Preference utilities shared by several subsystems: the channel layouts and sample rates of the
// new-audio-file dialog, recent lists, processing of bypassed effects during playback, and the
// default time display. Everything lives in the application settings; these functions choose the
// sections, keys, defaults and limits. Main thread only.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "Preferences/ApplicationSettings.h"
#include "zvcore/UTF16String.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace zvmediatypes::utility {
struct BeatInfo;
enum TimecodeFormat : std::int32_t;
} // namespace zvmediatypes::utility

namespace app::PrefUtils {

using ChannelLayoutList = std::vector<std::pair<zvmediatypes::AudioChannelLayout, zvcore::UTF16String>>;

/// Appends the stored built-in layouts (`extra` false) or the user's extra layouts. The built-in
/// list is seeded with mono, stereo and 5.1 when its count is 0.
void GetAudioChannelLayoutsFromSettings(ChannelLayoutList& layouts, bool extra);
void CommitExtraAudioChannelLayoutsToSettings(const ChannelLayoutList& layouts);

/// Appends the stored built-in rates (seeded with thirteen rates from 192000 down to 6000 when
/// their count is 0) or the user's extra rates.
void GetSampleRatesFromSettings(std::vector<uint32_t>& rates, bool extra);
void CommitExtraSampleRatesToSettings(const std::vector<uint32_t>& rates);

/// Recent lists under `section`, most recent first. Reading appends every stored entry (locations
/// only while their folder exists); committing drops repeats, keeps at most `maxCount` entries and
/// removes the numbered entries past them.
void GetRecentItemsFromSettings(std::vector<zvcore::UTF16String>& items, const zvcore::UTF16String& section,
                                ApplicationSettings::SettingsFileSpecifier specifier, uint32_t maxCount);
void CommitRecentItemsToSettings(const std::vector<zvcore::UTF16String>& items, const zvcore::UTF16String& section,
                                 ApplicationSettings::SettingsFileSpecifier specifier, uint32_t maxCount);
void GetRecentLocationsFromSettings(std::vector<zvcore::UTF16String>& locations,
                                    const zvcore::UTF16String& section,
                                    ApplicationSettings::SettingsFileSpecifier specifier, uint32_t maxCount);
void CommitRecentLocationsToSettings(const std::vector<zvcore::UTF16String>& locations,
                                     const zvcore::UTF16String& section,
                                     ApplicationSettings::SettingsFileSpecifier specifier, uint32_t maxCount);

/// Start-up: applies the stored preference for processing bypassed effects during playback (the
/// back end's current setting when none is stored).
void InitializeProcessBypassedEffectsDuringPlayback();
/// Hands a new value to the back end and to the open documents; nothing when the back end has it
/// already. Does not store the preference.
void UpdateForProcessBypassedEffectsDuringPlayback(bool process);

/// The documents' side of the switch, installed by the area that owns the open documents: it
/// hands the value to the sequence of the active multitrack document. Until one is installed, only
/// the back end gets the value. An empty handler removes it.
using ProcessBypassDocumentHandler = std::function<void(bool process)>;
void SetProcessBypassDocumentHandler(ProcessBypassDocumentHandler handler);

} // namespace app::PrefUtils

namespace app {

/// "CustomFPS" (12 when absent), clamped to 2..1000.
int GetDefaultCustomFramerate();
/// The time display: format (0), current frame rate (30) and custom frame rate (12, clamped to
/// 2..1000), each its default when absent.
void GetDefaultTimeInfo(zvmediatypes::utility::TimecodeFormat& format, int& currentFPS, int& customFPS);
/// The same and the beat information (16 ticks, 120 bpm, 4/4, offset 0 when absent).
void GetDefaultTimeAndBeatInfo(zvmediatypes::utility::TimecodeFormat& format, int& currentFPS, int& customFPS,
                               zvmediatypes::utility::BeatInfo& beatInfo);
/// Stores the values as given; `sender` goes to the section's listeners with the one notification.
void SetDefaultTimeInfo(zvmediatypes::utility::TimecodeFormat format, int currentFPS, int customFPS, void* sender);
void SetDefaultTimeAndBeatInfo(zvmediatypes::utility::TimecodeFormat format, int currentFPS, int customFPS,
                               const zvmediatypes::utility::BeatInfo& beatInfo, void* sender);

} // namespace app
