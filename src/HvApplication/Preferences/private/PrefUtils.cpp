/*
 * Reads and writes lists, time defaults and a playback switch kept in ApplicationSettings. A list
 * is stored as a count plus numbered keys; readers go by the count, and commits rewrite the
 * entries and remove leftover ones up to a limit. The built-in channel layouts and sample rates
 * are seeded on the first read that finds none, while the extra lists may stay empty. Commits and
 * the time setters hold a signal suspender for the section across all their writes. The bypass
 * switch goes to the audio engine and then to a registered document handler.
 */
#include "Preferences/PrefUtils.h"

#include <algorithm>
#include <string>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Localization/LocString.h"
#include "hbe/PerfSettings.h"
#include "zvcore/filesupport/Dir.h"
#include "zvmediatypes/utility/BeatInfo.h"
#include "zvmediatypes/utility/TimecodeFormat.h"

namespace app::PrefUtils {

using zvcore::UTF16String;

namespace {

constexpr ApplicationSettings::SettingsFileSpecifier kAppFile = ApplicationSettings::ApplicationSettingsFile;

// Entries past these are removed when a shorter list is committed.
constexpr uint32_t kExtraLayoutsCleanedUp = 5;
constexpr uint32_t kExtraRatesCleanedUp = 5;
// Locations are cleaned up to this number whatever maximum the caller passes, whereas recent items
// are cleaned up to the caller's own maximum.
constexpr uint32_t kRecentLocationsCleanedUp = 10;

// SeedRates stores these in this order under numbers 1 to 13, so the order here is the order in
// which readers get them back.
constexpr uint32_t kBuiltInSampleRates[] = {192000, 176400, 96000, 88200, 64000, 48000, 44100,
                                            32000,  22050,  16000, 11025, 8000,  6000};

// The number is plain decimal without padding, so prefix and n must match exactly between writer
// and reader. Layout keys get a further suffix after it.
UTF16String Numbered(const UTF16String& prefix, uint32_t n) { return prefix + zvcore::UTF8to16(std::to_string(n)); }

ProcessBypassDocumentHandler& DocumentHandler()
{
    // A function-local static is built on first use, so a handler can be set at any point in
    // start-up. The setter and the update share this one object.
    static ProcessBypassDocumentHandler handler;
    return handler;
}

// Appends the stored layouts; returns their count.
uint32_t ReadLayouts(ChannelLayoutList& layouts, bool extra)
{
    ApplicationSettings& settings = ApplicationSettings::Get();
    const UTF16String& section = kSection_RootPrefsDialogsNewAudioFile;
    const UTF16String& prefix = extra ? kNewAudioFile_ExtraAudioChannelLayout : kNewAudioFile_AudioChannelLayout;
    // Starting at 0 makes a count that was never stored mean an empty list.
    uint32_t count = 0;
    settings.GetValue<unsigned>(section,
                                extra ? kNewAudioFile_CountExtraAudioChannelLayouts
                                      : kNewAudioFile_CountAudioChannelLayouts,
                                count, kAppFile);
    // Layouts are numbered from 0, while rates and recent entries start at 1. Mixing the two up
    // would lose an entry at one end.
    for (uint32_t n = 0; n < count; ++n) {
        SettingsChannelLayout channels;
        UTF16String description;
        // A layout needs both its channels and its description. If either cannot be read, the
        // entry is left out and the loop goes on with the next number.
        if (settings.GetValue(section, Numbered(prefix, n) + kNewAudioFile_ChannelsSuffix, channels, kAppFile) &&
            settings.GetValue(section, Numbered(prefix, n) + kNewAudioFile_DescriptionSuffix, description, kAppFile))
            layouts.emplace_back(std::move(channels), std::move(description));
    }
    // This is the stored count, not the number of layouts appended. A list with unreadable entries
    // therefore does not look empty to the caller and is not seeded over.
    return count;
}

// Writes mono, stereo and 5.1 as the built-in layouts; true when all of them and the count were
// written.
bool SeedLayouts()
{
    ApplicationSettings& settings = ApplicationSettings::Get();
    const UTF16String& section = kSection_RootPrefsDialogsNewAudioFile;
    const std::pair<zvmediatypes::AudioChannelLayout, const char*> builtIn[] = {
        {zvmediatypes::CreateMonoChannelLayout(), "$$$/hvapplication/preferences/Mono=Mono"},
        {zvmediatypes::CreateStereoChannelLayout(), "$$$/hvapplication/preferences/Stereo=Stereo"},
        {zvmediatypes::CreateBroadcast51ChannelLayout(), "$$$/hvapplication/preferences/5.1=5.1"},
    };
    bool lastDescriptionWritten = false;
    for (uint32_t n = 0; n < 3; ++n) {
        const UTF16String key = Numbered(kNewAudioFile_AudioChannelLayout, n);
        lastDescriptionWritten = false;
        // The description is stored as the text GetLocString returns now, so later reads give that
        // same text and do not look it up again.
        if (settings.SetValue<SettingsChannelLayout>(section, key + kNewAudioFile_ChannelsSuffix, builtIn[n].first,
                                                     nullptr, kAppFile))
            lastDescriptionWritten = settings.SetValue(section, key + kNewAudioFile_DescriptionSuffix,
                                                       GetLocString(builtIn[n].second), nullptr, kAppFile);
    }
    // The count is written last because readers go by it; until it is stored, the entries above
    // are not seen.
    return lastDescriptionWritten &&
           settings.SetValue<unsigned>(section, kNewAudioFile_CountAudioChannelLayouts, 3u, nullptr, kAppFile);
}

// Appends the stored rates; returns their count.
uint32_t ReadRates(std::vector<uint32_t>& rates, bool extra)
{
    ApplicationSettings& settings = ApplicationSettings::Get();
    const UTF16String& section = kSection_RootPrefsDialogsNewAudioFile;
    const UTF16String& prefix = extra ? kNewAudioFile_ExtraSampleRate : kNewAudioFile_SampleRate;
    uint32_t count = 0;
    settings.GetValue<unsigned>(section, extra ? kNewAudioFile_CountExtraSampleRates : kNewAudioFile_CountSampleRates,
                                count, kAppFile);
    // Rates are numbered from 1, so the loop includes count itself: a count of 2 reads numbers 1
    // and 2.
    for (uint32_t n = 1; n <= count; ++n) {
        unsigned rate = 0;
        if (settings.GetValue<unsigned>(section, Numbered(prefix, n), rate, kAppFile))
            rates.push_back(rate);
    }
    return count;
}

bool SeedRates()
{
    ApplicationSettings& settings = ApplicationSettings::Get();
    const UTF16String& section = kSection_RootPrefsDialogsNewAudioFile;
    uint32_t n = 1;
    for (uint32_t rate : kBuiltInSampleRates) {
        // A failed write stops before the count is stored. The rates already written are then not
        // read, and the next request seeds again.
        if (!settings.SetValue<unsigned>(section, Numbered(kNewAudioFile_SampleRate, n), rate, nullptr, kAppFile))
            return false;
        ++n;
    }
    return settings.SetValue<unsigned>(section, kNewAudioFile_CountSampleRates, uint32_t(std::size(kBuiltInSampleRates)),
                                       nullptr, kAppFile);
}

void ReadRecent(std::vector<UTF16String>& entries, const UTF16String& section,
                ApplicationSettings::SettingsFileSpecifier specifier, const UTF16String& prefix, bool onlyExistingFolders)
{
    ApplicationSettings& settings = ApplicationSettings::Get();
    uint32_t count = 0;
    settings.GetValue<unsigned>(section, kPref_Recent_Count, count, specifier);
    // The count bounds the numbers tried, not the entries returned: with a count of 3 and number 2
    // missing, entries 1 and 3 are still delivered.
    for (uint32_t n = 1; n <= count; ++n) {
        UTF16String value;
        if (!settings.GetValue(section, Numbered(prefix, n), value, specifier))
            continue;
        // Folders that are gone are left out of the result only; their stored entries stay until
        // the next commit.
        if (onlyExistingFolders && !zvcore::filesupport::Dir(value).Exists())
            continue;
        entries.push_back(std::move(value));
    }
}

void CommitRecent(const std::vector<UTF16String>& kept, const UTF16String& section,
                  ApplicationSettings::SettingsFileSpecifier specifier, const UTF16String& prefix, uint32_t maxCount,
                  uint32_t cleanUpTo)
{
    ApplicationSettings& settings = ApplicationSettings::Get();
    // Declared before the first write, the suspender lives to the end of the function and so
    // covers the count, the entries and the removals together.
    ApplicationSettingsSignalSuspender suspender(section, true, nullptr, specifier);
    // Entries beyond the maximum are dropped from the end: with 12 kept and a maximum of 10, the
    // first ten are stored.
    const uint32_t count = uint32_t(std::min<size_t>(kept.size(), maxCount));
    settings.SetValue<unsigned>(section, kPref_Recent_Count, count, nullptr, specifier);
    for (uint32_t n = 1; n <= count; ++n)
        settings.SetValue(section, Numbered(prefix, n), kept[n - 1], nullptr, specifier);
    // With 3 entries and cleanUpTo at 10, numbers 4 to 10 are removed. If count already reaches
    // cleanUpTo, the loop does nothing.
    for (uint32_t n = count + 1; n <= cleanUpTo; ++n)
        settings.RemoveKey(section, Numbered(prefix, n), nullptr, specifier);
}

} // namespace

void GetAudioChannelLayoutsFromSettings(ChannelLayoutList& layouts, bool extra)
{
    // Stored layouts are appended to those the caller passed in. Working on a copy means the
    // caller's list changes only in the final move.
    ChannelLayoutList working = layouts;
    // A count of 0 means the first read appended nothing, so reading again after seeding cannot
    // produce duplicates. The extra list is not seeded, because empty is a normal state for it.
    if (ReadLayouts(working, extra) == 0 && !extra && SeedLayouts())
        ReadLayouts(working, extra);
    layouts = std::move(working);
}

void CommitExtraAudioChannelLayoutsToSettings(const ChannelLayoutList& layouts)
{
    ApplicationSettings& settings = ApplicationSettings::Get();
    const UTF16String& section = kSection_RootPrefsDialogsNewAudioFile;
    ApplicationSettingsSignalSuspender suspender(section, true, nullptr, kAppFile);
    settings.SetValue<unsigned>(section, kNewAudioFile_CountExtraAudioChannelLayouts, uint32_t(layouts.size()), nullptr,
                                kAppFile);
    uint32_t n = 0;
    for (const auto& [channels, description] : layouts) {
        const UTF16String key = Numbered(kNewAudioFile_ExtraAudioChannelLayout, n++);
        settings.SetValue<SettingsChannelLayout>(section, key + kNewAudioFile_ChannelsSuffix, channels, nullptr, kAppFile);
        settings.SetValue(section, key + kNewAudioFile_DescriptionSuffix, description, nullptr, kAppFile);
    }
    // With 2 layouts, entries 0 and 1 are written above and 2, 3 and 4 are removed here. With five
    // or more, nothing is removed.
    for (n = uint32_t(layouts.size()); n < kExtraLayoutsCleanedUp; ++n) {
        const UTF16String key = Numbered(kNewAudioFile_ExtraAudioChannelLayout, n);
        settings.RemoveKey(section, key + kNewAudioFile_ChannelsSuffix, nullptr, kAppFile);
        settings.RemoveKey(section, key + kNewAudioFile_DescriptionSuffix, nullptr, kAppFile);
    }
}

void GetSampleRatesFromSettings(std::vector<uint32_t>& rates, bool extra)
{
    std::vector<uint32_t> working = rates;
    // This works as for the layouts: only the built-in list is seeded, and only when its stored
    // count is 0.
    if (ReadRates(working, extra) == 0 && !extra && SeedRates())
        ReadRates(working, extra);
    rates = std::move(working);
}

void CommitExtraSampleRatesToSettings(const std::vector<uint32_t>& rates)
{
    ApplicationSettings& settings = ApplicationSettings::Get();
    const UTF16String& section = kSection_RootPrefsDialogsNewAudioFile;
    ApplicationSettingsSignalSuspender suspender(section, true, nullptr, kAppFile);
    settings.SetValue<unsigned>(section, kNewAudioFile_CountExtraSampleRates, uint32_t(rates.size()), nullptr, kAppFile);
    uint32_t n = 1;
    for (uint32_t rate : rates)
        settings.SetValue<unsigned>(section, Numbered(kNewAudioFile_ExtraSampleRate, n++), rate, nullptr, kAppFile);
    // The numbers start at 1, so the first leftover is size + 1: with 2 rates, numbers 3 to 5 are
    // removed.
    for (n = uint32_t(rates.size()) + 1; n <= kExtraRatesCleanedUp; ++n)
        settings.RemoveKey(section, Numbered(kNewAudioFile_ExtraSampleRate, n), nullptr, kAppFile);
}

void GetRecentItemsFromSettings(std::vector<UTF16String>& items, const UTF16String& section,
                                ApplicationSettings::SettingsFileSpecifier specifier, uint32_t)
{
    ReadRecent(items, section, specifier, kPref_Recent_Item, false);
}

void CommitRecentItemsToSettings(const std::vector<UTF16String>& items, const UTF16String& section,
                                 ApplicationSettings::SettingsFileSpecifier specifier, uint32_t maxCount)
{
    // Duplicates go before the limit is applied, so they take no places. The first occurrence wins
    // and the order holds: A, B, A becomes A, B.
    std::vector<UTF16String> kept;
    for (const UTF16String& item : items)
        if (std::find(kept.begin(), kept.end(), item) == kept.end())
            kept.push_back(item);
    CommitRecent(kept, section, specifier, kPref_Recent_Item, maxCount, maxCount);
}

void GetRecentLocationsFromSettings(std::vector<UTF16String>& locations, const UTF16String& section,
                                    ApplicationSettings::SettingsFileSpecifier specifier, uint32_t)
{
    ReadRecent(locations, section, specifier, kPref_Recent_Location, true);
}

void CommitRecentLocationsToSettings(const std::vector<UTF16String>& locations, const UTF16String& section,
                                     ApplicationSettings::SettingsFileSpecifier specifier, uint32_t maxCount)
{
    std::vector<UTF16String> kept;
    for (const UTF16String& location : locations) {
        // Comparing full paths merges different spellings of a folder that resolve to the same
        // path. The full path is also what gets stored.
        const UTF16String full = zvcore::filesupport::Dir(location).FullPath();
        if (std::find(kept.begin(), kept.end(), full) == kept.end())
            kept.push_back(full);
    }
    CommitRecent(kept, section, specifier, kPref_Recent_Location, maxCount, kRecentLocationsCleanedUp);
}

void InitializeProcessBypassedEffectsDuringPlayback()
{
    // The engine's present state serves as the default, so if nothing is stored the update below
    // finds no difference and returns at once.
    bool process = hbe::perf::GetShouldProcessEffectsWhenBypassed();
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsData, kPref_Data_ProcessBypassedEffectsDuringPlayback,
                                              process, kAppFile);
    UpdateForProcessBypassedEffectsDuringPlayback(process);
}

void UpdateForProcessBypassedEffectsDuringPlayback(bool process)
{
    // An unchanged value stops here, so the handler hears of real changes only.
    if (process == hbe::perf::GetShouldProcessEffectsWhenBypassed())
        return;
    // The engine is switched before the handler runs, so a handler that asks the engine sees the
    // new value.
    hbe::perf::SetShouldProcessEffectsWhenBypassed(process);
    // The handler may be unset and is tested before the call. One registered later is not told of
    // earlier changes.
    if (const ProcessBypassDocumentHandler& handler = DocumentHandler())
        handler(process);
}

void SetProcessBypassDocumentHandler(ProcessBypassDocumentHandler handler) { DocumentHandler() = std::move(handler); }

} // namespace app::PrefUtils

namespace app {

namespace {

// The constant of the same name further up belongs to the unnamed namespace inside PrefUtils and
// is not visible here.
constexpr ApplicationSettings::SettingsFileSpecifier kAppFile = ApplicationSettings::ApplicationSettingsFile;
constexpr int kMinCustomFPS = 2;
constexpr int kMaxCustomFPS = 1000;

void ReadTimeInfo(zvmediatypes::utility::TimecodeFormat& format, int& currentFPS, int& customFPS)
{
    ApplicationSettings& settings = ApplicationSettings::Get();
    // Each output gets its default before the read, so values the caller passed in do not survive
    // when nothing is stored.
    format = zvmediatypes::utility::TimecodeFormat(0);
    settings.GetValue(kSection_RootPrefsTime, kPref_Time_CurrentFormat, format, kAppFile);
    currentFPS = 30;
    settings.GetValue<int>(kSection_RootPrefsTime, kPref_Time_CurrentFPS, currentFPS, kAppFile);
    // The custom rate goes through the shared getter for its default of 12 and its range; the
    // current rate above is taken as stored.
    customFPS = GetDefaultCustomFramerate();
}

void WriteTimeInfo(zvmediatypes::utility::TimecodeFormat format, int currentFPS, int customFPS)
{
    ApplicationSettings& settings = ApplicationSettings::Get();
    // The writes name no sender. Callers give theirs to the suspender, which they must create
    // before calling this.
    settings.SetValue(kSection_RootPrefsTime, kPref_Time_CurrentFormat, format, nullptr, kAppFile);
    settings.SetValue<int>(kSection_RootPrefsTime, kPref_Time_CurrentFPS, currentFPS, nullptr, kAppFile);
    settings.SetValue<int>(kSection_RootPrefsTime, kPref_Time_CustomFPS, customFPS, nullptr, kAppFile);
}

} // namespace

int GetDefaultCustomFramerate()
{
    int customFPS = 12;
    ApplicationSettings::Get().GetValue<int>(kSection_RootPrefsTime, kPref_Time_CustomFPS, customFPS, kAppFile);
    // The range is applied on reading, whatever was stored: 1 comes back as 2 and 5000 as 1000.
    // The stored value itself is not changed.
    return std::clamp(customFPS, kMinCustomFPS, kMaxCustomFPS);
}

void GetDefaultTimeInfo(zvmediatypes::utility::TimecodeFormat& format, int& currentFPS, int& customFPS)
{
    ReadTimeInfo(format, currentFPS, customFPS);
}

void GetDefaultTimeAndBeatInfo(zvmediatypes::utility::TimecodeFormat& format, int& currentFPS, int& customFPS,
                               zvmediatypes::utility::BeatInfo& beatInfo)
{
    ReadTimeInfo(format, currentFPS, customFPS);
    // Clearing the structure first keeps the caller's old contents out of members not set below.
    // These defaults then stand unless a stored beat info replaces them.
    beatInfo = zvmediatypes::utility::BeatInfo{};
    beatInfo.ticksPerQuarterNote = 16;
    beatInfo.tempo = 120.0;
    beatInfo.beatsPerBar = 4;
    beatInfo.noteLength = 4;
    beatInfo.offset = 0;
    ApplicationSettings::Get().GetValue(kSection_RootPrefsTime, kPref_Time_BeatInfo, beatInfo, kAppFile);
}

void SetDefaultTimeInfo(zvmediatypes::utility::TimecodeFormat format, int currentFPS, int customFPS, void* sender)
{
    // The stored beat info is not touched by this setter, so a caller that changes only the format
    // or rates leaves it in place.
    ApplicationSettingsSignalSuspender suspender(kSection_RootPrefsTime, true, sender, kAppFile);
    WriteTimeInfo(format, currentFPS, customFPS);
}

void SetDefaultTimeAndBeatInfo(zvmediatypes::utility::TimecodeFormat format, int currentFPS, int customFPS,
                               const zvmediatypes::utility::BeatInfo& beatInfo, void* sender)
{
    // A single suspender spans the time values and the beat info. That is why the shared writer is
    // called here and not SetDefaultTimeInfo, which would open a second one and close it before
    // the beat info is written.
    ApplicationSettingsSignalSuspender suspender(kSection_RootPrefsTime, true, sender, kAppFile);
    WriteTimeInfo(format, currentFPS, customFPS);
    ApplicationSettings::Get().SetValue(kSection_RootPrefsTime, kPref_Time_BeatInfo, beatInfo, nullptr, kAppFile);
}

} // namespace app
