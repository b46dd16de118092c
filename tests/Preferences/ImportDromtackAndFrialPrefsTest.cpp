// The oldest importable schema: its keys mapped one by one into the current sections.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "Preferences/SettingsSignals.h"
#include "zvcore/debug/Assert.h"
#include "zvmediatypes/utility/BeatInfo.h"
#include "zvui/paint/ColorRGBA.h"

namespace {

using hvtest::ImportFixture;
using Settings = app::ApplicationSettings;
using Strings = std::vector<std::string>;

// Imports files of schema 6 and checks the log lines, the values left in the current settings, and
// whether they were committed to file. A full fixture pins the log as a whole, then a table of
// small single-purpose files pins the conversions together with their edge values. The remaining
// tests cover the timecode mapping on its own, the change signals raised during an import, and an
// import in which one write fails.
class ImportDromtackAndFrialPrefs : public ImportFixture {};

// Compares the complete log in order, so a new, dropped or reordered conversion breaks this test
// even when the stored values are right. A few values are then read back with their real types,
// because the log shows only text.
TEST_F(ImportDromtackAndFrialPrefs, FixtureImportsKeyByKeyWithOneLogLinePerValue)
{
    // With a machine file present, the checks further down can show that this schema ignores it;
    // without one they would pass for the wrong reason.
    app::ImportPreferences importer(PlaceFixture("Schema6.xml"), PlaceFixture("MachineSpecific.xml"));
    zvcore::oUTF16StringStream log;
    // The importer writes through this pointer during Import, so the stream has to be set first
    // and must outlive the call.
    importer.SetLogStream(&log);
    ASSERT_TRUE(importer.Import());
    EXPECT_EQ(importer.GetImportedSchemaVersion(), app::ImportPreferences::kDromtackAndFrialSchemaVersion);

    // The first bracket holds the old text, the last one the value after conversion. Old colours
    // are packed with red in the lowest byte: 16744448 is 0xFF8000, so red is 0x00, green 0x80 and
    // blue 0xFF, logged as (0,128,255), and 255 is pure red. The top byte does not reach the
    // logged colour: 4294967295 gives (255,255,255). Some flags turn round on the way, such as
    // RightClickExtend (true) to ShowMenuOnRightClick (false) and GainControlWhenNoSelRange
    // (false) to ShowHUDSel (true).
    const Strings expected = {
        "Imported Root.Prefs LoTimeMode (3) -> Root.Prefs.Time CurrentFormat (4)",
        "Imported Root.Settings.General TimeCodeFrames (30) -> Root.Prefs.Time CurrentFPS & CustomFPS (30)",
        "Imported Root.Prefs.Tempo TPQN (960) + BPM (120.5) + BPB (4) + NoteLen (4) +  -> Root.Prefs.Time BeatInfo "
        "(960;120.5;4;4;0.0)",
        "Imported Root.Settings.General UIBrightness (150) -> Root.Prefs.Appearance Brightness (1.5)",
        "Imported Root.Prefs.Colors WaveFore (16744448) -> Root.Prefs.Appearance.Colors WaveformForeground (0,128,255)",
        "Imported Root.Prefs.Colors WaveBack (0) -> Root.Prefs.Appearance.Colors WaveformBackground (0,0,0)",
        "Imported Root.Prefs.Colors Selection (4294967295) -> Root.Prefs.Appearance.Colors WaveformSelection "
        "(255,255,255)",
        "Imported Root.Prefs.Colors Cursor (255) -> Root.Prefs.Appearance.Colors CTI (255,0,0)",
        "Imported Root.Settings.General AutoScrollOnPlay (false) -> Root.Prefs.PlaybackAutoScroll SmoothScrollEV (false)",
        "Imported Root.State.Windows MTSmoothAutoScroll (true) -> Root.Prefs.PlaybackAutoScroll SmoothScrollMT (true)",
        "Forced Root.Prefs.PlaybackAutoScroll PlaybackAutoScrollEnabled (true) because Root.Settings.General "
        "AutoScrollOnPlay or Root.State.Windows MTSmoothAutoScroll was true",
        "Imported Root.Settings.General PartialOK (true) -> Root.Prefs.Data PartialDataWhenEffectCanceled (true)",
        "Imported Root.Settings.Data SmoothDelete (true) -> Root.Prefs.Data CrossfadeDeletesAndCuts (true)",
        "Imported Root.Settings.Data SmoothDeleteSize (5.5) -> Root.Prefs.Data CrossfadeDeletesAndCuts_Amount (5.5)",
        "Imported Root.Settings.Data AutoCrossfade (false) -> Root.Prefs.Data CrossfadeEdits (false)",
        "Imported Root.Settings.Data AutoCrossfadeSize (2) -> Root.Prefs.Data CrossfadeEdits_Amount (2)",
        "Imported Root.Settings.General RightClickExtend (true) -> Root.Prefs.Editor ShowMenuOnRightClick (false)",
        "Imported Root.Settings.General DefLogFadeType (false) -> Root.Prefs.Editor DefaultFadeTypeLog (false)",
        "Imported Root.Prefs.Meters ShowValleys (true) -> Root.Prefs.LevelMeterSettings ShowValleys (1)",
        "Imported Root.Prefs.Meters Range (60) -> Root.Prefs.LevelMeterSettings MinDBValue (-60)",
        "Imported Root.Prefs.Meters ValleyTime (1500) -> Root.Prefs.LevelMeterSettings ValleyTime (1500)",
        "Imported Root.Prefs FFRRSpeed (2) -> Root.Prefs.Transport.FFRRSpeedIndex FFRRSpeed (2)",
        "Forced Root.Prefs.Transport PlayStyleIsLegacy (1)",
        "Imported Root.Settings SavePeakFiles (TRUE) -> Root.Prefs.Media SavePeakFiles (TRUE)",
        "Imported Root.Settings TempDir1 (/data/audio temp/) -> Root.Prefs.Media.TempDirs PrimaryTempPathWin "
        "(/data/audio temp/)",
        "Imported Root.Settings TempDir2 (/data/audio temp/) -> Root.Prefs.Media.TempDirs SecondaryTempPathWin (None)",
        "Imported Root.Prefs.Multitrack PanningMode (2) -> Root.Prefs.Multitrack StereoPanModeLogarithmic (false)",
        "Also set Root.Prefs.Multitrack MultitrackPanPower (-3)",
        "Imported Root.Prefs.EntityList BWFStyleInsert (true) -> Root.Prefs.Multitrack UseTimecodeForInsert (true)",
        "Imported Root.Prefs SyncMT2EV (True) -> Root.Prefs.Multitrack SyncWithEV (true)",
        "Imported Root.Settings.General MouseWheelZoom (-2.9) -> Root.Prefs.View ZoomFactor (-2)",
        "Imported Root.Settings.Spectral Range (500) -> Root.Prefs.SpectralFrontend DecibelRange (400)",
        "Imported Root.Settings.Spectral WindowType (-1) -> Root.Prefs.SpectralAttributes WindowingFunction (5)",
        "Imported Root.Settings.Spectral Res (10) -> Root.Prefs.SpectralAttributes Resolution (4)",
        "Imported Root.Settings.WaveDispLines ShowCues (1) -> Root.Prefs.Display.Markers ShowMarkerLines (true)",
        "Imported Root.Settings.General GainControlWhenNoSelRange (false) -> Root.Prefs.HUD ShowHUDSel (true)",
        "Imported Root.Settings.General ShowOnClipUI (true) -> Root.Prefs.HUD ShowHUD (true)",
        "Imported Root.Prefs SnapToCues (true) -> Root.Prefs.Snapping SnapToMarkers (true)",
        "Imported Root.Prefs SnapToFrames (false) -> Root.Prefs.Snapping SnapToFrames (false)",
        "Imported Root.Prefs SnapToWaves (false) -> Root.Prefs.Snapping SnapToClips (false)",
        "Imported Root.Prefs SnapToZero (TRUE) -> Root.Prefs.Snapping SnapToZeroCrossings (true)",
        "Imported Root.Prefs SnapToLoopPoints (false) -> Root.Prefs.Snapping SnapToLoops (false)",
        "Imported Root.Prefs SnapToRuler (true & Root.Prefs SnapMode (true) -> Root.Prefs.Snapping SnapToRulerCoarse "
        "(false) & Root.Prefs.Snapping SnapToRulerFine (true)",
        "Enabled snapping: Root.Prefs.Snapping SnappingEnabled (true)",
    };
    // Both temporary folders in the fixture are the same, so the second one logs None; the map row
    // for equal folders shows that nothing is stored for it.
    EXPECT_EQ(Lines(log), expected);

    // The values as stored, with their new types.
    UTF16String value, type;
    // GetValueAsString also hands back the type name. The text would be 4 for a plain integer as
    // well, so the type check is what shows that the key was written as a TimecodeFormat.
    ASSERT_TRUE(settings.GetValueAsString(u"Root.Prefs.Time", u"CurrentFormat", value, type,
                                          Settings::ApplicationSettingsFile));
    EXPECT_EQ(type, u"TimecodeFormat");
    zvmediatypes::utility::BeatInfo beat;
    ASSERT_TRUE(settings.GetValue(u"Root.Prefs.Time", u"BeatInfo", beat, Settings::ApplicationSettingsFile));
    // Four old keys end up in this one value: TPQN 960, BPM 120.5, BPB 4 and NoteLen 4. The last
    // field has no old key in the log line and is 0.0.
    EXPECT_EQ(beat, (zvmediatypes::utility::BeatInfo{960, 120.5, 4, 4, 0.0}));
    zvui::paint::ColorRGBA color;
    ASSERT_TRUE(settings.GetValue(u"Root.Prefs.Appearance.Colors", u"WaveformForeground", color,
                                  Settings::ApplicationSettingsFile));
    // The stored channels run from 0 to 1, so the 0x80 of green is 128/255 and the 0xFF of blue is
    // 1. Alpha is 1 although the top byte of 16744448 is zero, so it does not come from the old
    // value.
    EXPECT_EQ(color, (zvui::paint::ColorRGBA{0.0f, 128.0f / 255.0f, 1.0f, 1.0f}));
    float brightness = 0;
    ASSERT_TRUE(settings.GetValue(u"Root.Prefs.Appearance", u"Brightness", brightness, Settings::ApplicationSettingsFile));
    EXPECT_FLOAT_EQ(brightness, 1.5f);
    float minDB = 0;
    ASSERT_TRUE(settings.GetValue(u"Root.Prefs.LevelMeterSettings", u"MinDBValue", minDB,
                                  Settings::ApplicationSettingsFile));
    // The old range is a positive span and the new value the lower end of the scale, so 60 becomes
    // -60.
    EXPECT_FLOAT_EQ(minDB, -60.0f);
    unsigned int resolution = 0;
    ASSERT_TRUE(settings.GetValue(u"Root.Prefs.SpectralAttributes", u"Resolution", resolution,
                                  Settings::ApplicationSettingsFile));
    // The new value is an index, Res minus 6: 10 gives 4, and the map rows for 6 and 15 give 0 and
    // 9. Outside that span -1 gives 0, while 2, 20 and 2147483647 give 9.
    EXPECT_EQ(resolution, 4u);
    // A key stored with another type, and keys not in the list, are not migrated; neither is the tree.
    EXPECT_EQ(Stored(u"Root.Prefs.View", u"SyncSelectionViewCTI"), "<absent>");
    EXPECT_EQ(Stored(u"Root.Prefs", u"Unlisted"), "<absent>");
    EXPECT_EQ(Stored(u"Root.Settings", u"TempDir1"), "<absent>");
    // The machine file is not read for this schema; the device conversion still runs.
    EXPECT_EQ(zvaudiodevice::GetIOSettings(), u"");
    EXPECT_TRUE(Committed());
}

// One old file per row, made of the row's old entries; the new keys then hold exactly these texts
// ("<absent>": not written).
struct MapCase {
    const char* what;
    // Each entry gives section, key, type and text as the old file holds them. The type matters,
    // because a key stored with another type is skipped. The list may be empty, which still yields
    // an importable schema 6 file.
    std::vector<ImportFixture::Entry> old;
    // Section, key and text form. Only the keys listed are compared, so a row must name a key with
    // "<absent>" to prove that it was not written.
    std::vector<std::tuple<const char16_t*, const char16_t*, std::string>> expected;
};

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<MapCase>& MapCases()
{
    // A flag is true for the word true in lower, upper or mixed case; 1 and yes count as false.
    // Numbers are bounded rather than refused: the spectral range 10 rises to 24 and the fixture's
    // 500 falls to 400, window types 7 and -1 both give 5, and zoom 1e300 gives the largest int,
    // while 2.9 and -2.9 lose their fraction towards zero.
    static const std::vector<MapCase> cases = {
        {"time mode 3",
         {{u"Root.Prefs", u"LoTimeMode", u"int32", u"3"}},
         {{u"Root.Prefs.Time", u"CurrentFormat", "4"}}},
        {"time mode without a format",
         {{u"Root.Prefs", u"LoTimeMode", u"int32", u"7"}},
         {{u"Root.Prefs.Time", u"CurrentFormat", "-1"}}},
        {"frame rate to both keys",
         {{u"Root.Settings.General", u"TimeCodeFrames", u"int32", u"25"}},
         {{u"Root.Prefs.Time", u"CurrentFPS", "25"}, {u"Root.Prefs.Time", u"CustomFPS", "25"}}},
        {"tempo without note length",
         {{u"Root.Prefs.Tempo", u"TPQN", u"int32", u"480"},
          {u"Root.Prefs.Tempo", u"BPM", u"double", u"90"},
          {u"Root.Prefs.Tempo", u"BPB", u"int32", u"3"}},
         {{u"Root.Prefs.Time", u"BeatInfo", "<absent>"}}},
        {"tempo",
         {{u"Root.Prefs.Tempo", u"TPQN", u"int32", u"480"},
          {u"Root.Prefs.Tempo", u"BPM", u"double", u"90"},
          {u"Root.Prefs.Tempo", u"BPB", u"int32", u"3"},
          {u"Root.Prefs.Tempo", u"NoteLen", u"int32", u"8"}},
         {{u"Root.Prefs.Time", u"BeatInfo", "480;90.0;3;8;0.0"}}},
        {"brightness in percent",
         {{u"Root.Settings.General", u"UIBrightness", u"uint32", u"150"}},
         {{u"Root.Prefs.Appearance", u"Brightness", "1.5"}}},
        {"one scroll flag forces auto scroll on",
         {{u"Root.Settings.General", u"AutoScrollOnPlay", u"bool", u"true"}},
         {{u"Root.Prefs.PlaybackAutoScroll", u"SmoothScrollEV", "true"},
          {u"Root.Prefs.PlaybackAutoScroll", u"SmoothScrollMT", "<absent>"},
          {u"Root.Prefs.PlaybackAutoScroll", u"PlaybackAutoScrollEnabled", "true"}}},
        {"no scroll flag leaves auto scroll alone",
         {{u"Root.Settings.General", u"AutoScrollOnPlay", u"bool", u"false"},
          {u"Root.State.Windows", u"MTSmoothAutoScroll", u"bool", u"false"}},
         {{u"Root.Prefs.PlaybackAutoScroll", u"SmoothScrollMT", "false"},
          {u"Root.Prefs.PlaybackAutoScroll", u"PlaybackAutoScrollEnabled", "<absent>"}}},
        {"crossfade amounts",
         {{u"Root.Settings.Data", u"SmoothDeleteSize", u"double", u"0.25"},
          {u"Root.Settings.Data", u"AutoCrossfade", u"bool", u"True"}},
         {{u"Root.Prefs.Data", u"CrossfadeDeletesAndCuts_Amount", "0.25"},
          {u"Root.Prefs.Data", u"CrossfadeEdits", "true"}}},
        {"right-click extend TRUE means no menu",
         {{u"Root.Settings.General", u"RightClickExtend", u"bool", u"TRUE"}},
         {{u"Root.Prefs.Editor", u"ShowMenuOnRightClick", "false"}}},
        {"right-click extend 1 reads as false",
         {{u"Root.Settings.General", u"RightClickExtend", u"bool", u"1"}},
         {{u"Root.Prefs.Editor", u"ShowMenuOnRightClick", "true"}}},
        {"yes and empty read as false",
         {{u"Root.Settings.General", u"PartialOK", u"bool", u"yes"},
          {u"Root.Settings.General", u"DefLogFadeType", u"bool", u""}},
         {{u"Root.Prefs.Data", u"PartialDataWhenEffectCanceled", "false"},
          {u"Root.Prefs.Editor", u"DefaultFadeTypeLog", "false"}}},
        {"meter range becomes the scale's bottom",
         {{u"Root.Prefs.Meters", u"Range", u"double", u"60"},
          {u"Root.Prefs.Meters", u"ShowValleys", u"bool", u"false"},
          {u"Root.Prefs.Meters", u"ValleyTime", u"int32", u"750"}},
         {{u"Root.Prefs.LevelMeterSettings", u"MinDBValue", "-60.0"},
          {u"Root.Prefs.LevelMeterSettings", u"ShowValleys", "false"},
          {u"Root.Prefs.LevelMeterSettings", u"ValleyTime", "750"}}},
        {"legacy play style forced without a speed",
         {},
         {{u"Root.Prefs.Transport", u"PlayStyleIsLegacy", "true"},
          {u"Root.Prefs.Transport.FFRRSpeedIndex", u"FFRRSpeed", "<absent>"}}},
        {"peak files",
         {{u"Root.Settings", u"SavePeakFiles", u"bool", u"true"}},
         {{u"Root.Prefs.Media", u"SavePeakFiles", "true"}}},
        {"two temporary folders",
         {{u"Root.Settings", u"TempDir1", u"string", u"/a"}, {u"Root.Settings", u"TempDir2", u"string", u"/b/"}},
         {{u"Root.Prefs.Media.TempDirs", u"PrimaryTempPathWin", "/a/"},
          {u"Root.Prefs.Media.TempDirs", u"SecondaryTempPathWin", "/b/"}}},
        {"second folder equal to the first apart from the separator",
         {{u"Root.Settings", u"TempDir1", u"string", u"/a/"}, {u"Root.Settings", u"TempDir2", u"string", u"/a"}},
         {{u"Root.Prefs.Media.TempDirs", u"PrimaryTempPathWin", "/a/"},
          {u"Root.Prefs.Media.TempDirs", u"SecondaryTempPathWin", "<absent>"}}},
        {"second folder without a first",
         {{u"Root.Settings", u"TempDir2", u"string", u"/b"}},
         {{u"Root.Prefs.Media.TempDirs", u"PrimaryTempPathWin", "<absent>"},
          {u"Root.Prefs.Media.TempDirs", u"SecondaryTempPathWin", "<absent>"}}},
        {"logarithmic panning",
         {{u"Root.Prefs.Multitrack", u"PanningMode", u"int32", u"0"}},
         {{u"Root.Prefs.Multitrack", u"StereoPanModeLogarithmic", "true"},
          {u"Root.Prefs.Multitrack", u"MultitrackPanPower", "<absent>"}}},
        {"power panning",
         {{u"Root.Prefs.Multitrack", u"PanningMode", u"int32", u"2"}},
         {{u"Root.Prefs.Multitrack", u"StereoPanModeLogarithmic", "false"},
          {u"Root.Prefs.Multitrack", u"MultitrackPanPower", "-3.0"}}},
        {"negative panning mode",
         {{u"Root.Prefs.Multitrack", u"PanningMode", u"int32", u"-1"}},
         {{u"Root.Prefs.Multitrack", u"StereoPanModeLogarithmic", "true"}}},
        {"wheel zoom truncated up",
         {{u"Root.Settings.General", u"MouseWheelZoom", u"double", u"2.9"}},
         {{u"Root.Prefs.View", u"ZoomFactor", "2"}}},
        {"wheel zoom truncated down",
         {{u"Root.Settings.General", u"MouseWheelZoom", u"double", u"-2.9"}},
         {{u"Root.Prefs.View", u"ZoomFactor", "-2"}}},
        {"wheel zoom beyond the int range",
         {{u"Root.Settings.General", u"MouseWheelZoom", u"double", u"1e300"}},
         {{u"Root.Prefs.View", u"ZoomFactor", "2147483647"}}},
        {"spectral range below",
         {{u"Root.Settings.Spectral", u"Range", u"double", u"10"}},
         {{u"Root.Prefs.SpectralFrontend", u"DecibelRange", "24.0"}}},
        {"spectral range within",
         {{u"Root.Settings.Spectral", u"Range", u"double", u"100"}},
         {{u"Root.Prefs.SpectralFrontend", u"DecibelRange", "100.0"}}},
        {"window type above",
         {{u"Root.Settings.Spectral", u"WindowType", u"int32", u"7"}},
         {{u"Root.Prefs.SpectralAttributes", u"WindowingFunction", "5"}}},
        {"window type within",
         {{u"Root.Settings.Spectral", u"WindowType", u"int32", u"3"}},
         {{u"Root.Prefs.SpectralAttributes", u"WindowingFunction", "3"}}},
        {"resolution -1", {{u"Root.Settings.Spectral", u"Res", u"int32", u"-1"}},
         {{u"Root.Prefs.SpectralAttributes", u"Resolution", "0"}}},
        {"resolution 6", {{u"Root.Settings.Spectral", u"Res", u"int32", u"6"}},
         {{u"Root.Prefs.SpectralAttributes", u"Resolution", "0"}}},
        {"resolution 15", {{u"Root.Settings.Spectral", u"Res", u"int32", u"15"}},
         {{u"Root.Prefs.SpectralAttributes", u"Resolution", "9"}}},
        {"resolution 20", {{u"Root.Settings.Spectral", u"Res", u"int32", u"20"}},
         {{u"Root.Prefs.SpectralAttributes", u"Resolution", "9"}}},
        {"resolution 2 (below the smallest size)", {{u"Root.Settings.Spectral", u"Res", u"int32", u"2"}},
         {{u"Root.Prefs.SpectralAttributes", u"Resolution", "9"}}},
        {"resolution at the int limit", {{u"Root.Settings.Spectral", u"Res", u"int32", u"2147483647"}},
         {{u"Root.Prefs.SpectralAttributes", u"Resolution", "9"}}},
        {"marker lines off", {{u"Root.Settings.WaveDispLines", u"ShowCues", u"int32", u"-5"}},
         {{u"Root.Prefs.Display.Markers", u"ShowMarkerLines", "false"}}},
        {"marker lines on", {{u"Root.Settings.WaveDispLines", u"ShowCues", u"int32", u"2"}},
         {{u"Root.Prefs.Display.Markers", u"ShowMarkerLines", "true"}}},
        {"HUD",
         {{u"Root.Settings.General", u"GainControlWhenNoSelRange", u"bool", u"true"},
          {u"Root.Settings.General", u"ShowOnClipUI", u"bool", u"false"}},
         {{u"Root.Prefs.HUD", u"ShowHUDSel", "false"}, {u"Root.Prefs.HUD", u"ShowHUD", "false"}}},
        {"ruler snapping without a mode is coarse",
         {{u"Root.Prefs", u"SnapToRuler", u"bool", u"true"}},
         {{u"Root.Prefs.Snapping", u"SnapToRulerCoarse", "true"},
          {u"Root.Prefs.Snapping", u"SnapToRulerFine", "false"},
          {u"Root.Prefs.Snapping", u"SnappingEnabled", "true"}}},
        {"ruler snapping in fine mode",
         {{u"Root.Prefs", u"SnapToRuler", u"bool", u"true"}, {u"Root.Prefs", u"SnapMode", u"bool", u"true"}},
         {{u"Root.Prefs.Snapping", u"SnapToRulerCoarse", "false"},
          {u"Root.Prefs.Snapping", u"SnapToRulerFine", "true"},
          {u"Root.Prefs.Snapping", u"SnappingEnabled", "true"}}},
        {"no snapping leaves the switch alone",
         {{u"Root.Prefs", u"SnapToCues", u"bool", u"false"},
          {u"Root.Prefs", u"SnapToFrames", u"bool", u"false"},
          {u"Root.Prefs", u"SnapToWaves", u"bool", u"false"},
          {u"Root.Prefs", u"SnapToZero", u"bool", u"false"},
          {u"Root.Prefs", u"SnapToLoopPoints", u"bool", u"false"}},
         {{u"Root.Prefs.Snapping", u"SnapToMarkers", "false"},
          {u"Root.Prefs.Snapping", u"SnapToLoops", "false"},
          {u"Root.Prefs.Snapping", u"SnapToRulerCoarse", "<absent>"},
          {u"Root.Prefs.Snapping", u"SnappingEnabled", "<absent>"}}},
        {"one plain snapping flag turns snapping on",
         {{u"Root.Prefs", u"SnapToRuler", u"bool", u"false"}, {u"Root.Prefs", u"SnapToFrames", u"bool", u"true"}},
         {{u"Root.Prefs.Snapping", u"SnapToRulerCoarse", "false"},
          {u"Root.Prefs.Snapping", u"SnapToRulerFine", "false"},
          {u"Root.Prefs.Snapping", u"SnappingEnabled", "true"}}},
        {"a key of another type is skipped",
         {{u"Root.Prefs", u"SyncCursor", u"int32", u"1"}, {u"Root.Prefs", u"SnapToZero", u"string", u"true"}},
         {{u"Root.Prefs.View", u"SyncSelectionViewCTI", "<absent>"},
          {u"Root.Prefs.Snapping", u"SnapToZeroCrossings", "<absent>"}}},
    };
    // Several rows cover keys that work together. A tempo without NoteLen writes no BeatInfo at
    // all. A second temporary folder needs a first one and must differ from it once the closing
    // separator is added, so /a/ and /a count as one folder. SnapMode picks fine over coarse ruler
    // snapping, and a missing one means coarse. One true flag forces PlaybackAutoScrollEnabled or
    // SnappingEnabled on, but flags that are all false leave the switch unwritten instead of
    // turning it off, so the current choice survives.
    return cases;
}

// Rewrites old.xml for every row, imports it into emptied settings and compares the listed keys as
// text. The row with no entries shows what schema 6 forces regardless of the file:
// PlayStyleIsLegacy is true there without any FFRRSpeed.
TEST_F(ImportDromtackAndFrialPrefs, OldKeysConvertAsTheMapSays)
{
    for (const MapCase& c : MapCases()) {
        // Each row starts from empty settings (there is no "Root" before the first import).
        settings.RemoveAllContentsOfSection(u"Root", nullptr, Settings::ApplicationSettingsFile);
        app::ImportPreferences importer(WriteOldFile("old.xml", 6, c.old));
        // A failed import stops the whole test, as the keys would say nothing after it; a wrong
        // key below only marks its row and the others go on.
        ASSERT_TRUE(importer.Import()) << c.what;
        for (const auto& [section, key, text] : c.expected)
            EXPECT_EQ(Stored(section, key), text) << c.what << ": " << zvcore::UTF16to8(key);
    }
}

// Calls the mapping directly, which keeps its failed check apart from anything an import might
// report. A mode without a format still returns a value, -1, the one the map row for LoTimeMode 7
// finds stored.
TEST(Mode2TimecodeFormat, MapsEveryOldModeWithAFormatAndReportsTheRest)
{
    // The mapping is neither in order nor one to one: 3 goes to 4 while 5 goes to 3, 4 and 14
    // share format 6, and 22 and 23 share 10. No simple offset can replace it.
    const std::pair<int, int> known[] = {{0, 0},   {1, 1},   {2, 2},   {3, 4},   {4, 6},   {5, 3},  {10, 11},
                                         {12, 8},  {13, 9},  {14, 6},  {22, 10}, {23, 10}, {24, 5}};
    for (const auto& [mode, format] : known)
        EXPECT_EQ(static_cast<int>(app::Mode2TimecodeFormat(mode)), format) << mode;
    // These modes lie in the gaps between the known ones, past the last at 24 and below zero, so
    // both a wrongly added entry and a slip at the ends would show.
    for (int mode : {6, 7, 8, 9, 11, 15, 18, 21, 25, 100, -1}) {
        // The count carries over from one call to the next, so only the difference across a single
        // call means anything. Reading it afresh for each mode makes a second report for the same
        // mode visible.
        const uint64_t before = zvcore::debug::FailedCheckCount();
        EXPECT_EQ(static_cast<int>(app::Mode2TimecodeFormat(mode)), -1) << mode;
        EXPECT_EQ(zvcore::debug::FailedCheckCount(), before + 1) << mode;
    }
}

TEST_F(ImportDromtackAndFrialPrefs, SuspendedSectionsReportOneChangeEach)
{
    std::vector<void*> colors, media, tempDirs;
    // The scoped connections are declared after the vectors they fill, so they are destroyed first
    // and cut the link before the vectors go.
    boost::signals2::scoped_connection c1 =
        settings.GetSectionChangedSignal(u"Root.Prefs.Appearance.Colors", Settings::ApplicationSettingsFile)
            ->connect([&](void* sender) { colors.push_back(sender); });
    boost::signals2::scoped_connection c2 =
        settings.GetSectionChangedSignal(u"Root.Prefs.Media", Settings::ApplicationSettingsFile)
            ->connect([&](void* sender) { media.push_back(sender); });
    boost::signals2::scoped_connection c3 =
        settings.GetSectionChangedSignal(u"Root.Prefs.Media.TempDirs", Settings::ApplicationSettingsFile)
            ->connect([&](void* sender) { tempDirs.push_back(sender); });

    app::ImportPreferences importer(PlaceFixture("Schema6.xml"));
    ASSERT_TRUE(importer.Import());
    // The fixture writes four colours into this section, yet one report arrives, and its sender is
    // null rather than the importer.
    EXPECT_EQ(colors, (std::vector<void*>{nullptr}));
    // Media and its child TempDirs report separately, each once and with the importer as sender.
    EXPECT_EQ(media, (std::vector<void*>{&importer}));
    EXPECT_EQ(tempDirs, (std::vector<void*>{&importer}));

    // A section with nothing to write reports nothing.
    colors.clear();
    // This file has one time key and no colours. The vector was emptied above, so an entry now
    // could only come from a section that was suspended and resumed without a write.
    app::ImportPreferences other(WriteOldFile("old.xml", 6, {{u"Root.Prefs", u"LoTimeMode", u"int32", u"1"}}));
    ASSERT_TRUE(other.Import());
    EXPECT_TRUE(colors.empty());
}

// Shows how far one failed write reaches: it ends its own step and the following steps still run,
// but the import as a whole returns false, so nothing goes to file or to the audio-device library.
TEST_F(ImportDromtackAndFrialPrefs, FailedWriteEndsItsStepOnlyAndPreventsTheCommit)
{
    // The current settings hold the format with another type: the first row of the first step fails.
    ASSERT_TRUE(settings.SetValue<UTF16String>(u"Root.Prefs.Time", u"CurrentFormat", u"SMPTE", nullptr,
                                               Settings::ApplicationSettingsFile));
    app::ImportPreferences importer(PlaceFixture("Schema6.xml"));
    zvcore::oUTF16StringStream log;
    importer.SetLogStream(&log);
    EXPECT_FALSE(importer.Import());
    // The version is set once the file has been read, so it stays 6 although the import failed; it
    // is no sign of success.
    EXPECT_EQ(importer.GetImportedSchemaVersion(), 6u);

    // The rest of the step did not run; every later step did, in memory only.
    EXPECT_EQ(Stored(u"Root.Prefs.Time", u"CurrentFPS"), "<absent>");
    // Brightness belongs to the step right after the failed one and SnappingEnabled to the last
    // one, so together they show that the run went on to its end.
    EXPECT_EQ(Stored(u"Root.Prefs.Appearance", u"Brightness"), "1.5");
    EXPECT_EQ(Stored(u"Root.Prefs.Snapping", u"SnappingEnabled"), "true");
    const auto lines = Lines(log);
    // Calling front() on an empty vector is undefined, so this check has to stop the test first.
    ASSERT_FALSE(lines.empty());
    // In the full log three time lines come before this one. None is there now, not even for the
    // value that failed, so a line stands for a value that was really stored.
    EXPECT_EQ(lines.front(), "Imported Root.Settings.General UIBrightness (150) -> Root.Prefs.Appearance Brightness (1.5)");
    // No audio-device conversion and no commit.
    EXPECT_EQ(zvaudiodevice::GetIOSettings(), u"device=untouched");
    EXPECT_FALSE(Committed());
}

} // namespace
