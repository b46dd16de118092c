// The oldest importable schema: its tree differs from the current one in section names, key names,
// value types and units, so a fixed list of old keys is mapped one by one into the current
// "Root.Prefs" sections of the application settings. Keys the list does not name are not migrated.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "Constants/PreferenceSections.h"
#include "ImportPreferencesSupport.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/ImportPreferences.h"
#include "Preferences/Serializer.h"
#include "Preferences/SettingsValueText.h"
#include "hbe/PathUtils.h"
#include "zvcore/debug/Assert.h"
#include "zvmediatypes/utility/BeatInfo.h"
#include "zvmediatypes/utility/TimecodeFormat.h"
#include "zvui/paint/ColorRGBA.h"

namespace app {

using namespace importprefs;
using zvmediatypes::utility::TimecodeFormat;

namespace {

// The suspenders and the key removal below have to name the same file as the values they
// accompany.
constexpr auto kFile = ApplicationSettings::ApplicationSettingsFile;

// Old sections.
const UTF16String kOldPrefs = u"Root.Prefs";
// These names must match the old tree exactly, since they are used for lookups and also appear in
// the log.
const UTF16String kOldColors = u"Root.Prefs.Colors";
const UTF16String kOldMeters = u"Root.Prefs.Meters";
const UTF16String kOldMultitrack = u"Root.Prefs.Multitrack";
const UTF16String kOldEntityList = u"Root.Prefs.EntityList";
const UTF16String kOldTempo = u"Root.Prefs.Tempo";
const UTF16String kOldSettings = u"Root.Settings";
const UTF16String kOldGeneral = u"Root.Settings.General";
const UTF16String kOldData = u"Root.Settings.Data";
const UTF16String kOldWaveDispLines = u"Root.Settings.WaveDispLines";
const UTF16String kOldSpectral = u"Root.Settings.Spectral";
const UTF16String kOldWindows = u"Root.State.Windows";

// Skipped means the old value could not be read, which is no error: the new setting keeps what it
// had. Failed means the new value could not be written, and it makes the step return false.
enum class Row { Skipped, Written, Failed };

// Old colours are 0x00BBGGRR.
zvui::paint::ColorRGBA ColorFromOld(uint32_t value)
{
    // For example 0x000080FF gives red 255/255 = 1.0, green 128/255 = about 0.5 and blue 0. The
    // top byte is ignored, and alpha is fixed at 1 because the old value has none.
    zvui::paint::ColorRGBA color;
    color.red = static_cast<float>(value & 0xFF) / 255.0f;
    color.green = static_cast<float>((value >> 8) & 0xFF) / 255.0f;
    color.blue = static_cast<float>((value >> 16) & 0xFF) / 255.0f;
    color.alpha = 1.0f;
    return color;
}

// New values as the log shows them.
UTF16String LogValue(bool value) { return LogWords(value); }
// The enumeration is logged as its number, which is also how the old mode appears.
UTF16String LogValue(TimecodeFormat format) { return LogNumber(static_cast<int32_t>(format)); }
// Scaled back to the 0 to 255 range of the old channels, so both sides of a log line can be
// compared. Alpha is left out, as imported colours have it fixed at 1.
UTF16String LogValue(const zvui::paint::ColorRGBA& color)
{
    return LogNumber(color.red * 255.0f) + u"," + LogNumber(color.green * 255.0f) + u"," +
           LogNumber(color.blue * 255.0f);
}
// Takes the plain numbers. For bool, TimecodeFormat and ColorRGBA the overloads above win, because
// an exact non-template match is preferred.
template <typename T>
UTF16String LogValue(T number)
{
    return LogNumber(number);
}

// The rows that map one old key to one new key.
struct Rows {
    // A reference, so the OldValues object has to outlive the rows. The steps below declare both
    // as locals, in that order.
    const OldValues& old;
    zvcore::UTF16OutputStream* log;
    void* sender;

    /// Reads the old value as `Old`, writes `convert` of it as `New` and logs the new value;
    /// `written` receives the new value when the row was written.
    template <typename Old, typename New = Old, typename Convert = std::identity>
    Row Map(const UTF16String& oldSection, const UTF16String& oldKey, const UTF16String& newSection,
            const UTF16String& newKey, Convert convert = {}, New* written = nullptr) const
    {
        // Old picks one of the private Read overloads, so it can be bool, int32_t, uint32_t or
        // double. The text receives the old value as the log will show it.
        Old value{};
        UTF16String text;
        // Leaves before anything is written and without touching `written`, so the caller's
        // initial value stands for a key that could not be read.
        if (!Read(oldSection, oldKey, value, text))
            return Row::Skipped;
        const New newValue = convert(value);
        if (!WriteNew<New>(newSection, newKey, newValue, sender))
            return Row::Failed;
        // Set only after the write succeeded, so callers do not act on a value that was not
        // stored.
        if (written)
            *written = newValue;
        // The old side of the line is the text as read and the new side the converted value, which
        // makes a conversion visible in the log.
        LogImported(log, oldSection, oldKey, text, newSection, newKey, LogValue(newValue));
        return Row::Written;
    }

    /// A flag, negated where the meaning flipped.
    Row Bool(const UTF16String& oldSection, const UTF16String& oldKey, const UTF16String& newSection,
             const UTF16String& newKey, bool negate = false, bool* written = nullptr) const
    {
        // Comparing with negate acts as an exclusive or: with negate set, true becomes false and
        // false becomes true; without it the value passes unchanged.
        return Map<bool>(oldSection, oldKey, newSection, newKey, [negate](bool value) { return value != negate; },
                         written);
    }

private:
    // Overload resolution on the type of value finds the matching OldValues method. Mapping from a
    // further old type needs a further overload here.
    bool Read(const UTF16String& section, const UTF16String& key, bool& value, UTF16String& text) const
    {
        return old.Bool(section, key, value, text);
    }
    bool Read(const UTF16String& section, const UTF16String& key, int32_t& value, UTF16String& text) const
    {
        return old.Int32(section, key, value, text);
    }
    bool Read(const UTF16String& section, const UTF16String& key, uint32_t& value, UTF16String& text) const
    {
        return old.UInt32(section, key, value, text);
    }
    bool Read(const UTF16String& section, const UTF16String& key, double& value, UTF16String& text) const
    {
        return old.Double(section, key, value, text);
    }
};

// Truncated toward zero; values beyond the int range (or not numbers) are held at its ends (0).
int TruncateToInt(double value)
{
    // Tested first, because a NaN fails both comparisons below and would reach the cast, where its
    // result is undefined.
    if (std::isnan(value))
        return 0;
    // The limits are applied before the cast, since converting a double outside the int range is
    // undefined. So 3e9 gives 2147483647, while 2.9 gives 2 and -2.9 gives -2.
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The old resolution counted the exponent of the size (Res - 1); the new one counts from size 32.
uint32_t ResolutionFromOld(int32_t res)
{
    // Negative input is settled here as 0 and does not reach the range check below.
    if (res < 0)
        return 0;
    // Traced: 6 gives size 32, whose exponent 5 becomes 0; 11 gives size 1024 and becomes 5; 15
    // becomes 9. A very large input makes the size infinite and ends at 9 through the upper bound.
    const double size = std::pow(2.0, static_cast<double>(res) - 1.0);
    // The added 0.5 rounds to the nearest whole number, so a logarithm that comes out as 9.9999
    // instead of 10 still gives 5. It also lets an input of 5 end at 0, because -0.5 truncates to
    // zero, while 4 gives -1 and so ends at 9.
    const double n = std::trunc(std::log(size) / std::log(2.0) - 5.0 + 0.5);
    // A negative n taken as unsigned is beyond the limit.
    if (n < 0.0 || n > 9.0)
        return 9;
    return static_cast<uint32_t>(n);
}

// The decibel range held within 24 to 400; a range that is no number ends at the bottom too.
double LimitDecibelRange(double range)
{
    // 500 becomes 400 and 10 becomes 24. The next comparison is written so that a NaN, which fails
    // both tests, falls through to 24.
    const double limited = range > 400.0 ? 400.0 : range;
    return limited >= 24.0 ? limited : 24.0;
}

} // namespace

// A table rather than a formula, because the numbering follows no common rule. It cannot be
// reversed: 4 and 14 both give 6, and 22 and 23 both give 10. Modes in the gaps, such as 6 to 9 or
// 11, count as unknown.
TimecodeFormat Mode2TimecodeFormat(int mode)
{
    switch (mode) {
    case 0: return TimecodeFormat(0);
    case 1: return TimecodeFormat(1);
    case 2: return TimecodeFormat(2);
    case 3: return TimecodeFormat(4);
    case 4: return TimecodeFormat(6);
    case 5: return TimecodeFormat(3);
    case 10: return TimecodeFormat(11);
    case 12: return TimecodeFormat(8);
    case 13: return TimecodeFormat(9);
    case 14: return TimecodeFormat(6);
    case 22: return TimecodeFormat(10);
    case 23: return TimecodeFormat(10);
    case 24: return TimecodeFormat(5);
    default: break;
    }
    // One static flag serves all unknown modes, whichever number was met first.
    static bool silence = false;
    zvcore::debug::BreakAfterAssertDialog(&silence, "0", "unknown time display mode " + std::to_string(mode) + "\r\n",
                                          __FILE__, __LINE__, "app::Mode2TimecodeFormat");
    // None of the known modes gives -1, so the result stays distinguishable from a real mapping.
    return TimecodeFormat(-1);
}

// Runs the sixteen section steps and combines their results. A failure in one makes the whole
// result false, but what the other steps wrote stays in the settings; nothing is rolled back.
bool ImportPreferences::ImportDromtackAndFrialPrefs()
{
    if (!CheckImported("app::ImportPreferences::ImportDromtackAndFrialPrefs"))
        return false;
    // Every step runs, whatever the ones before it did.
    bool ok = true;
    // The call stands to the left of && so that it runs even when ok is already false. With the
    // operands swapped, the first failure would skip the remaining steps.
    ok = ImportToSection_RootPrefsTime() && ok;
    ok = ImportToSection_RootPrefsAppearance() && ok;
    ok = ImportToSection_RootPrefsPlaybackAutoScroll() && ok;
    ok = ImportToSection_RootPrefsData() && ok;
    ok = ImportToSection_RootPrefsEditor() && ok;
    ok = ImportToSection_RootPrefsLevelMeterSettings() && ok;
    ok = ImportToSection_RootPrefsTransport() && ok;
    ok = ImportToSection_RootPrefsMedia() && ok;
    ok = ImportToSection_RootPrefsMediaTempDirs() && ok;
    ok = ImportToSection_RootPrefsMultitrack() && ok;
    ok = ImportToSection_RootPrefsView() && ok;
    ok = ImportToSection_RootPrefsSpectralFrontEnd() && ok;
    ok = ImportToSection_RootPrefsSpectralAttributes() && ok;
    ok = ImportToSection_RootPrefsDisplayMarkers() && ok;
    ok = ImportToSection_RootPrefsHUD() && ok;
    ok = ImportToSection_RootPrefsSnapping() && ok;
    return ok;
}

// Imports the display format, the frame rate and the tempo one after another. A failed write ends
// the step, so the parts after it are not tried, while those before it remain.
bool ImportPreferences::ImportToSection_RootPrefsTime()
{
    // The check comes before mSerializer is dereferenced, here and in the steps below.
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsTime"))
        return false;
    const OldValues old(*mSerializer);
    const Rows rows{old, mLogStream, this};
    const UTF16String& section = kSection_RootPrefsTime;
    // Compared with Failed and not with Written, so an absent old key lets the step go on.
    if (rows.Map<int32_t, TimecodeFormat>(kOldPrefs, u"LoTimeMode", section, u"CurrentFormat", Mode2TimecodeFormat) ==
        Row::Failed)
        return false;

    UTF16String text;
    int32_t frames = 0;
    // One old number feeds two new keys. That does not fit Map, which writes one key per row, so
    // the read, write and log are spelled out here.
    if (old.Int32(kOldGeneral, u"TimeCodeFrames", frames, text)) {
        if (!WriteNew<int>(section, u"CurrentFPS", frames, this) || !WriteNew<int>(section, u"CustomFPS", frames, this))
            return false;
        LogLine(mLogStream, u"Imported " + kOldGeneral + u" TimeCodeFrames (" + text + u") -> " + section +
                                u" CurrentFPS & CustomFPS (" + LogNumber(frames) + u")");
    }

    // The tempo is written only when all four old keys are there.
    int32_t tpqn = 0, bpb = 0, noteLength = 0;
    double bpm = 0.0;
    UTF16String tpqnText, bpmText, bpbText, noteLengthText;
    // Returning true is right for a missing key, since that is no failure. The tempo is the last
    // part of the step, so the early return skips nothing else.
    if (!old.Int32(kOldTempo, u"TPQN", tpqn, tpqnText) || !old.Double(kOldTempo, u"BPM", bpm, bpmText) ||
        !old.Int32(kOldTempo, u"BPB", bpb, bpbText) || !old.Int32(kOldTempo, u"NoteLen", noteLength, noteLengthText))
        return true;
    // The four numbers become one stored value, which is why a partial set cannot be imported. No
    // old key supplies an offset, so it is set to 0.
    zvmediatypes::utility::BeatInfo info;
    info.ticksPerQuarterNote = tpqn;
    info.tempo = bpm;
    info.beatsPerBar = bpb;
    info.noteLength = noteLength;
    info.offset = 0.0;
    if (!WriteNew<zvmediatypes::utility::BeatInfo>(section, u"BeatInfo", info, this))
        return false;
    LogLine(mLogStream, u"Imported " + kOldTempo + u" TPQN (" + tpqnText + u") + BPM (" + bpmText + u") + BPB (" +
                            bpbText + u") + NoteLen (" + noteLengthText + u") +  -> " + section + u" BeatInfo (" +
                            settingsvalue::BeatInfoToText(info) + u")");
    return true;
}

// Imports the brightness and then four colours, each part under a suspender for its own section.
// Change signals are thereby held until the part is complete.
bool ImportPreferences::ImportToSection_RootPrefsAppearance()
{
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsAppearance"))
        return false;
    const OldValues old(*mSerializer);
    const Rows rows{old, mLogStream, this};
    {
        // Starts with notification off and is switched on once a row was written, so the resume
        // does not announce a change when nothing was imported. The braces end this suspender
        // before the colours begin.
        ApplicationSettingsSignalSuspender suspender(kSection_RootPrefsAppearance, false, nullptr, kFile);
        // A percentage becomes a fraction: 80 gives 0.8.
        const auto fromPercent = [](uint32_t percent) { return static_cast<float>(percent) / 100.0f; };
        const Row row = rows.Map<uint32_t, float>(kOldGeneral, u"UIBrightness", kSection_RootPrefsAppearance,
                                                  u"Brightness", fromPercent);
        if (row == Row::Failed)
            return false;
        if (row == Row::Written)
            suspender.SetNotifyChangedFlag(true);
    }

    // Plain character pointers allow a constexpr table; the string objects are made when Map is
    // called.
    struct ColorRow {
        const char16_t* oldKey;
        const char16_t* newKey;
    };
    static constexpr ColorRow kColorRows[] = {
        {u"WaveFore", u"WaveformForeground"},
        {u"WaveBack", u"WaveformBackground"},
        {u"Selection", u"WaveformSelection"},
        {u"Cursor", u"CTI"},
    };
    // One suspender spans the whole loop, so the resume happens once for all the colours. If a
    // later colour fails after an earlier one was written, the flag is already set and the resume
    // still asks for a notification.
    ApplicationSettingsSignalSuspender suspender(kSection_RootPrefsAppearanceColors, false, nullptr, kFile);
    for (const ColorRow& colorRow : kColorRows) {
        const Row row = rows.Map<uint32_t, zvui::paint::ColorRGBA>(kOldColors, colorRow.oldKey,
                                                                   kSection_RootPrefsAppearanceColors,
                                                                   colorRow.newKey, ColorFromOld);
        if (row == Row::Failed)
            return false;
        if (row == Row::Written)
            suspender.SetNotifyChangedFlag(true);
    }
    return true;
}

bool ImportPreferences::ImportToSection_RootPrefsPlaybackAutoScroll()
{
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsPlaybackAutoScroll"))
        return false;
    const OldValues old(*mSerializer);
    const Rows rows{old, mLogStream, this};
    const UTF16String& section = kSection_RootPrefsPlaybackAutoScroll;
    // Both start as false, and Map leaves them alone for an unread key, so a missing old key
    // counts as no scrolling in the test below.
    bool editorScroll = false, multitrackScroll = false;
    if (rows.Bool(kOldGeneral, u"AutoScrollOnPlay", section, u"SmoothScrollEV", false, &editorScroll) == Row::Failed)
        return false;
    if (rows.Bool(kOldWindows, u"MTSmoothAutoScroll", section, u"SmoothScrollMT", false, &multitrackScroll) ==
        Row::Failed)
        return false;
    // The common switch is only ever turned on here. With AutoScrollOnPlay true and
    // MTSmoothAutoScroll absent, SmoothScrollEV and the common switch become true and
    // SmoothScrollMT keeps its value. With both false or absent, the common switch is not touched.
    if (editorScroll || multitrackScroll) {
        if (!WriteNew<bool>(section, u"PlaybackAutoScrollEnabled", true, this))
            return false;
        LogLine(mLogStream, u"Forced " + section + u" PlaybackAutoScrollEnabled (true) because " + kOldGeneral +
                                u" AutoScrollOnPlay or " + kOldWindows + u" MTSmoothAutoScroll was true");
    }
    return true;
}

bool ImportPreferences::ImportToSection_RootPrefsData()
{
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsData"))
        return false;
    const OldValues old(*mSerializer);
    const Rows rows{old, mLogStream, this};
    const UTF16String& section = kSection_RootPrefsData;
    // The chain stops at the first failed write, and the rows before it stay written. Skipped rows
    // pass, so an old tree without any of these keys gives true.
    return rows.Bool(kOldGeneral, u"PartialOK", section, u"PartialDataWhenEffectCanceled") != Row::Failed &&
           rows.Bool(kOldData, u"SmoothDelete", section, u"CrossfadeDeletesAndCuts") != Row::Failed &&
           rows.Map<double>(kOldData, u"SmoothDeleteSize", section, u"CrossfadeDeletesAndCuts_Amount") != Row::Failed &&
           rows.Bool(kOldData, u"AutoCrossfade", section, u"CrossfadeEdits") != Row::Failed &&
           rows.Map<double>(kOldData, u"AutoCrossfadeSize", section, u"CrossfadeEdits_Amount") != Row::Failed;
}

// The first row is negated: RightClickExtend true is stored as ShowMenuOnRightClick false, and
// false as true. The second is copied as it is.
bool ImportPreferences::ImportToSection_RootPrefsEditor()
{
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsEditor"))
        return false;
    const OldValues old(*mSerializer);
    const Rows rows{old, mLogStream, this};
    const UTF16String& section = kSection_RootPrefsEditor;
    // Extending the selection on a right click meant no menu there.
    return rows.Bool(kOldGeneral, u"RightClickExtend", section, u"ShowMenuOnRightClick", true) != Row::Failed &&
           rows.Bool(kOldGeneral, u"DefLogFadeType", section, u"DefaultFadeTypeLog") != Row::Failed;
}

// Copies the valley flag and time and turns the range into a negative bottom value: an old range
// of 72 is stored as -72.
bool ImportPreferences::ImportToSection_RootPrefsLevelMeterSettings()
{
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsLevelMeterSettings"))
        return false;
    const OldValues old(*mSerializer);
    const Rows rows{old, mLogStream, this};
    const UTF16String& section = kSection_RootPrefsLevelMeterSettings;
    // This flag alone is logged as a digit.
    bool showValleys = false;
    UTF16String text;
    // Spelled out because Map would log the flag through LogValue, which writes words for a bool.
    // The order is the same as in Map: read, write, then log.
    if (old.Bool(kOldMeters, u"ShowValleys", showValleys, text)) {
        if (!WriteNew<bool>(section, u"ShowValleys", showValleys, this))
            return false;
        LogImported(mLogStream, kOldMeters, u"ShowValleys", text, section, u"ShowValleys", showValleys ? u"1" : u"0");
    }
    // The old range was a positive span below 0 dB; the new value is the bottom of the scale.
    return rows.Map<double, float>(kOldMeters, u"Range", section, u"MinDBValue",
                                   [](double range) { return -static_cast<float>(range); }) != Row::Failed &&
           rows.Map<int32_t>(kOldMeters, u"ValleyTime", section, u"ValleyTime") != Row::Failed;
}

// Besides copying the speed index, this sets a value that has no old counterpart. The play style
// is therefore written even when FFRRSpeed was absent, though not when its write failed.
bool ImportPreferences::ImportToSection_RootPrefsTransport()
{
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsTransport"))
        return false;
    const OldValues old(*mSerializer);
    const Rows rows{old, mLogStream, this};
    if (rows.Map<int32_t>(kOldPrefs, u"FFRRSpeed", kSection_RootPrefsTransportFFRRSpeedIndex, u"FFRRSpeed") ==
        Row::Failed)
        return false;
    // Users of the old versions keep the play style they knew.
    if (!WriteNew<bool>(kSection_RootPrefsTransport, u"PlayStyleIsLegacy", true, this))
        return false;
    LogLine(mLogStream, u"Forced " + kSection_RootPrefsTransport + u" PlayStyleIsLegacy (1)");
    return true;
}

bool ImportPreferences::ImportToSection_RootPrefsMedia()
{
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsMedia"))
        return false;
    const OldValues old(*mSerializer);
    const UTF16String& section = kSection_RootPrefsMedia;
    // The sender here is this, the same one the write uses, so the signal on resume and the change
    // itself name one origin.
    ApplicationSettingsSignalSuspender suspender(section, false, this, kFile);
    bool save = false;
    UTF16String text;
    if (old.Bool(kOldSettings, u"SavePeakFiles", save, text)) {
        if (!WriteNew<bool>(section, u"SavePeakFiles", save, this))
            return false;
        suspender.SetNotifyChangedFlag(true);
        // The flag is stored without conversion, so the old text serves as the new text too.
        LogImported(mLogStream, kOldSettings, u"SavePeakFiles", text, section, u"SavePeakFiles", text);
    }
    return true;
}

// Imports up to two temporary folders. The second is looked at only when the first could be read,
// and a missing key ends the step as a success.
bool ImportPreferences::ImportToSection_RootPrefsMediaTempDirs()
{
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsMediaTempDirs"))
        return false;
    const OldValues old(*mSerializer);
    const UTF16String& section = kSection_RootPrefsMediaTempDirs;
    ApplicationSettingsSignalSuspender suspender(section, false, this, kFile);

    UTF16String text;
    if (!old.String(kOldSettings, u"TempDir1", text))
        return true;
    // The slash is settled before the value is stored and compared, so two spellings that differ
    // only in the trailing slash count as the same folder further down.
    const UTF16String primary = hbe::pathutils::AddTrailingSlashIfNeeded(text);
    if (!WriteNew<UTF16String>(section, u"PrimaryTempPathWin", primary, this))
        return false;
    // Set as soon as the first folder is stored, which covers the later changes to the second one
    // as well, including an early return.
    suspender.SetNotifyChangedFlag(true);
    LogImported(mLogStream, kOldSettings, u"TempDir1", primary, section, u"PrimaryTempPathWin", primary);

    // Reuses text, which is why the first folder is kept in a variable of its own for the
    // comparison.
    if (!old.String(kOldSettings, u"TempDir2", text))
        return true;
    const UTF16String secondary = hbe::pathutils::AddTrailingSlashIfNeeded(text);
    // A second folder that is the first one again is no second folder.
    if (secondary == primary) {
        // The key is removed rather than skipped, so that a second folder already in the settings
        // does not survive the import.
        if (!ApplicationSettings::Get().RemoveKey(section, u"SecondaryTempPathWin", this, kFile))
            return false;
        LogImported(mLogStream, kOldSettings, u"TempDir2", secondary, section, u"SecondaryTempPathWin", u"None");
        return true;
    }
    if (!WriteNew<UTF16String>(section, u"SecondaryTempPathWin", secondary, this))
        return false;
    LogImported(mLogStream, kOldSettings, u"TempDir2", secondary, section, u"SecondaryTempPathWin", secondary);
    return true;
}

bool ImportPreferences::ImportToSection_RootPrefsMultitrack()
{
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsMultitrack"))
        return false;
    const OldValues old(*mSerializer);
    const Rows rows{old, mLogStream, this};
    const UTF16String& section = kSection_RootPrefsMultitrack;

    // Starts as true so that a missing PanningMode does not set the pan power below.
    bool logarithmic = true;
    // A mode of 0 or less means logarithmic; 1 or more gives false and leads to the extra value of
    // -3.
    const Row panning = rows.Map<int32_t, bool>(kOldMultitrack, u"PanningMode", section, u"StereoPanModeLogarithmic",
                                                [](int32_t mode) { return mode <= 0; }, &logarithmic);
    if (panning == Row::Failed)
        return false;
    // The old power panning kept the level of a centred source 3 dB down.
    if (!logarithmic) {
        const double power = -3.0;
        if (!WriteNew<double>(section, u"MultitrackPanPower", power, this))
            return false;
        LogLine(mLogStream, u"Also set " + section + u" MultitrackPanPower (" + LogNumber(power) + u")");
    }
    // These rows are reached only when the panning rows did not fail; each copies its flag
    // unchanged.
    return rows.Bool(kOldEntityList, u"BWFStyleInsert", section, u"UseTimecodeForInsert") != Row::Failed &&
           rows.Bool(kOldPrefs, u"SyncMT2EV", section, u"SyncWithEV") != Row::Failed;
}

// The zoom factor loses its fraction on the way, as the new setting is an int: 33.7 is stored as
// 33.
bool ImportPreferences::ImportToSection_RootPrefsView()
{
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsView"))
        return false;
    const OldValues old(*mSerializer);
    const Rows rows{old, mLogStream, this};
    const UTF16String& section = kSection_RootPrefsView;
    return rows.Map<double, int>(kOldGeneral, u"MouseWheelZoom", section, u"ZoomFactor", TruncateToInt) !=
               Row::Failed &&
           rows.Bool(kOldPrefs, u"SyncCursor", section, u"SyncSelectionViewCTI") != Row::Failed;
}

// The new key stays within the 24 to 400 limits whatever the old file held: 120 passes unchanged
// and 1000 is stored as 400.
bool ImportPreferences::ImportToSection_RootPrefsSpectralFrontEnd()
{
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsSpectralFrontEnd"))
        return false;
    const OldValues old(*mSerializer);
    const Rows rows{old, mLogStream, this};
    return rows.Map<double>(kOldSpectral, u"Range", kSection_SpectralFrontend, u"DecibelRange", LimitDecibelRange) !=
           Row::Failed;
}

bool ImportPreferences::ImportToSection_RootPrefsSpectralAttributes()
{
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsSpectralAttributes"))
        return false;
    const OldValues old(*mSerializer);
    const Rows rows{old, mLogStream, this};
    const UTF16String& section = kSection_SpectralAttributes;
    // A negative window type taken as unsigned is beyond the last window.
    const auto window = [](int32_t type) { return std::min<unsigned int>(static_cast<unsigned int>(type), 5u); };
    // The highest window index is 5: an old type of 3 stays 3, 9 becomes 5, and -1 turns into
    // 4294967295 and also becomes 5.
    return rows.Map<int32_t, unsigned int>(kOldSpectral, u"WindowType", section, u"WindowingFunction", window) !=
               Row::Failed &&
           rows.Map<int32_t, unsigned int>(kOldSpectral, u"Res", section, u"Resolution", ResolutionFromOld) !=
               Row::Failed;
}

bool ImportPreferences::ImportToSection_RootPrefsDisplayMarkers()
{
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsDisplayMarkers"))
        return false;
    const OldValues old(*mSerializer);
    const Rows rows{old, mLogStream, this};
    // The old number is reduced to a flag: 1 or more shows the lines, 0 and negative values hide
    // them.
    return rows.Map<int32_t, bool>(kOldWaveDispLines, u"ShowCues", kSection_MarkerPrefs, u"ShowMarkerLines",
                                   [](int32_t showCues) { return showCues > 0; }) != Row::Failed;
}

// GainControlWhenNoSelRange true is stored as ShowHUDSel false, and false as true. ShowOnClipUI
// keeps its meaning.
bool ImportPreferences::ImportToSection_RootPrefsHUD()
{
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsHUD"))
        return false;
    const OldValues old(*mSerializer);
    const Rows rows{old, mLogStream, this};
    // The old gain control showed when there was no selection range; the new one shows with one.
    return rows.Bool(kOldGeneral, u"GainControlWhenNoSelRange", kSection_PrefsHUD, u"ShowHUDSel", true) !=
               Row::Failed &&
           rows.Bool(kOldGeneral, u"ShowOnClipUI", kSection_PrefsHUD, u"ShowHUD") != Row::Failed;
}

// Imports five plain flags, splits the ruler flag in two and finally turns on the common switch if
// any imported flag was on. anySnapping carries that knowledge through all three parts.
bool ImportPreferences::ImportToSection_RootPrefsSnapping()
{
    if (!CheckImported("app::ImportPreferences::ImportToSection_RootPrefsSnapping"))
        return false;
    const OldValues old(*mSerializer);
    const Rows rows{old, mLogStream, this};
    const UTF16String& section = kSection_Snapping;

    struct PlainRow {
        const char16_t* oldKey;
        const char16_t* newKey;
    };
    // The pairs are old key first, new key second; the names differ for all but the frames. Their
    // order has no effect on the result, because the flags are merely combined with or.
    static constexpr PlainRow kPlainRows[] = {
        {u"SnapToCues", u"SnapToMarkers"},       {u"SnapToFrames", u"SnapToFrames"},
        {u"SnapToWaves", u"SnapToClips"},        {u"SnapToZero", u"SnapToZeroCrossings"},
        {u"SnapToLoopPoints", u"SnapToLoops"},
    };
    bool anySnapping = false;
    for (const PlainRow& row : kPlainRows) {
        // Declared inside the loop so that one row's value cannot count for the next row when that
        // one is skipped.
        bool value = false;
        const Row result = rows.Bool(kOldPrefs, row.oldKey, section, row.newKey, false, &value);
        if (result == Row::Failed)
            return false;
        anySnapping = anySnapping || (result == Row::Written && value);
    }

    // Ruler snapping was one flag with a fine/coarse mode; now each has a flag of its own.
    bool fineMode = false;
    UTF16String text;
    // The result is ignored because a missing SnapMode is meant to leave the initial false, which
    // selects coarse snapping.
    old.Bool(kOldPrefs, u"SnapMode", fineMode, text);
    bool ruler = false;
    if (old.Bool(kOldPrefs, u"SnapToRuler", ruler, text)) {
        // At most one of the two is true. Ruler on with fine mode gives coarse false and fine
        // true, ruler on without it the reverse, and ruler off gives false for both, whatever the
        // mode.
        const bool coarse = ruler && !fineMode;
        const bool fine = ruler && fineMode;
        // Both flags are written, including the false one, so a value set earlier cannot leave
        // coarse and fine on together.
        if (!WriteNew<bool>(section, u"SnapToRulerCoarse", coarse, this) ||
            !WriteNew<bool>(section, u"SnapToRulerFine", fine, this))
            return false;
        anySnapping = anySnapping || ruler;
        LogLine(mLogStream, u"Imported " + kOldPrefs + u" SnapToRuler (" + text + u" & " + kOldPrefs + u" SnapMode (" +
                                LogWords(fineMode) + u") -> " + section + u" SnapToRulerCoarse (" + LogWords(coarse) +
                                u") & " + section + u" SnapToRulerFine (" + LogWords(fine) + u")");
    }

    // The common switch is turned on but not off: when no imported flag was true, SnappingEnabled
    // keeps the value it had. Without this, an imported snap target could be set while snapping as
    // a whole stayed disabled.
    if (anySnapping) {
        if (!WriteNew<bool>(section, u"SnappingEnabled", true, this))
            return false;
        LogLine(mLogStream, u"Enabled snapping: " + section + u" SnappingEnabled (true)");
    }
    return true;
}

} // namespace app
