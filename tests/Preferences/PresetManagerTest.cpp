/*
 * Exercises the process-wide store of effect presets by writing preset files into isolated
 * folders, letting the manager read or merge them, and comparing its lists, last settings, last
 * names and output file. Initialize reads the presets file in the preferences folder,
 * InitializeFromFile a given one, and SerializeToDisk writes the store back, though not over a
 * file it could not use unless the store has changed. Because the manager outlives the tests, the
 * fixture empties it before each one. The tests cover the version check, damaged files, merging,
 * default presets, renamed effect identifiers and an exact round trip.
 */
#include <gtest/gtest.h>

#include <set>

#include "Preferences/PresetManager.h"
#include "TempFolders.h"
#include "hbe/LegacyEffects.h"
#include "zvaudiofilterhost/PresetList.h"
#include "zvcore/console/Console.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropListUtils.h"
#include "zvcore/utility/DebugStream.h"

using app::PresetManager;
using zvaudiofilterhost::PresetList;
using zvcore::UTF16String;
using zvcore::proplist::PropList;

namespace {

// Fixture with an emptied manager and helpers that build preset files in the layout it reads:
// effect identifier, then "Presets", then preset name, then values.
class PresetManagerTest : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        // Tests put files here before the manager has written anything, so the folder is made up
        // front.
        std::filesystem::create_directories(PrefsDir());
        Reset();
    }

    PresetManager& manager = PresetManager::Get();

    std::filesystem::path PresetsPath() const { return PrefsDir() / "EffectPresets.xml"; }
    zvcore::filesupport::File FileAt(const std::filesystem::path& p) const
    {
        return zvcore::filesupport::File(zvcore::UTF8to16(p.string()));
    }
    // An empty store, as after a start with no presets file.
    void Reset() { manager.InitializeFromFile(FileAt(TempFolder() / "none.xml"), true, false, false); }
    void Save(const std::filesystem::path& p, const PropList& list)
    {
        zvcore::proplist::utils::SavePropList(zvcore::UTF8to16(p.string()), list);
    }
    // Not a plain read: it first asks the manager to write, which may also move an unusable file
    // aside. If the manager decides not to write, the result is whatever was on disk before.
    PropList ReadBack()
    {
        manager.SerializeToDisk();
        PropList list;
        zvcore::proplist::utils::LoadPropList(zvcore::UTF8to16(PresetsPath().string()), list, false);
        return list;
    }
    // The result is a set, so the order of presets is not checked. The identifier must not be
    // empty, because the manager returns a null list for that.
    std::set<UTF16String> Names(const UTF16String& id)
    {
        std::set<UTF16String> names;
        manager.GetPresetsForID(id)->GetPresetNames(names);
        return names;
    }
    // 1.05 is the version the manager accepts and also the one it writes.
    static PropList Versioned(float version = 1.05f)
    {
        PropList list;
        list.SetValue("Version", version);
        return list;
    }
    // Reuses the effect's section and its "Presets" list when they exist, so repeated calls
    // collect presets under one identifier instead of starting over.
    static void AddPreset(PropList& file, const std::string& id, const std::string& name, double gain)
    {
        PropList* section = file.GetSubList(id) ? file.GetSubList(id) : file.NewSubList(id);
        PropList* presets = section->GetSubList("Presets") ? section->GetSubList("Presets") : section->NewSubList("Presets");
        presets->NewSubList(name)->SetValue("GainDb", gain);
    }
    // Returns -1000 when the preset or its gain is missing. No test stores that value, so a failed
    // lookup cannot pass for a real gain.
    double Gain(const UTF16String& id, const UTF16String& name)
    {
        double gain = -1000;
        auto preset = manager.GetPresetsForID(id)->GetPreset(name);
        if (preset)
            preset->GetData().GetValue("GainDb", gain);
        return gain;
    }
};

} // namespace

TEST_F(PresetManagerTest, OnlyVersionOneFiveKeepsItsPresets)
{
    struct Case {
        const char* what;
        bool hasVersion;
        float version;
        bool kept;
    } cases[] = {
        {"current", true, 1.05f, true},
        {"older", true, 1.04f, false},
        {"absent", false, 0.0f, false},
    };
    // The store is not emptied between the cases. The preset kept by the first case must therefore
    // be gone after the second, which shows that Initialize replaces the contents even when it
    // rejects the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file with no version at all is treated like one of another version.
        PropList file = c.hasVersion ? Versioned(c.version) : PropList();
        AddPreset(file, "hv.Amplify", "Loud", 6.0);
        Save(PresetsPath(), file);
        manager.Initialize(false);
        EXPECT_EQ(manager.HasPresetsBeenInitializedForID(u"hv.Amplify"), c.kept);
        if (!c.kept) {
            // Nothing changed: the file of another version stays as it was.
            manager.SerializeToDisk();
            PropList onDisk;
            zvcore::proplist::utils::LoadPropList(zvcore::UTF8to16(PresetsPath().string()), onDisk, false);
            EXPECT_EQ(onDisk, file);
        }
    }
}

TEST_F(PresetManagerTest, AnotherVersionIsSetAsideOnlyWhenTheStoreChanges)
{
    PropList file = Versioned(1.04f);
    AddPreset(file, "hv.Amplify", "Loud", 6.0);
    Save(PresetsPath(), file);
    // Taken as raw text, since the file set aside must match byte for byte and not merely hold
    // equal values.
    const std::string original = hvtest::ReadFile(PresetsPath());
    manager.Initialize(false);
    // The change that allows writing; without it the old file would be left in place.
    manager.SetLastPresetNameForID(u"hv.Amplify", u"Quiet");
    const PropList written = ReadBack();

    EXPECT_EQ(hvtest::ReadFile(PrefsDir() / "EffectPresets.unreadable.xml"), original);
    PropList expected = Versioned();
    // Only the new name is expected. The "Loud" preset of the rejected file is not carried into
    // the new one and lives on only in the file set aside.
    expected.NewSubList("hv.Amplify")->SetValue("RecentPresetName", UTF16String(u"Quiet"));
    EXPECT_EQ(written, expected);
}

TEST_F(PresetManagerTest, DamagedFileSurvivesStartAndShutdown)
{
    // Breaks off inside a tag. The version before it is the right one, so it is the broken XML and
    // not the version check that makes the file unusable.
    const std::string damaged = "<?xml version=\"1.0\"?><proplist version=\"1\"><float k=\"Version\">1.05</float><list k=";
    hvtest::WriteFile(PresetsPath(), damaged);
    // Occupies the first name for files set aside, so that a later one has to take the next free
    // name.
    hvtest::WriteFile(PrefsDir() / "EffectPresets.unreadable.xml", "an older damaged file");

    manager.Initialize(false);
    manager.SerializeToDisk();
    EXPECT_EQ(hvtest::ReadFile(PresetsPath()), damaged);

    // A first-time start writes the store, but an untouched one is still not put over the file.
    manager.Initialize(true);
    manager.SerializeToDisk();
    EXPECT_EQ(hvtest::ReadFile(PresetsPath()), damaged);

    // After a change the new store is written and the damaged file kept beside it.
    manager.InitializePresetsForID(u"hv.Amplify");
    const PropList written = ReadBack();
    EXPECT_TRUE(written.GetSubList("hv.Amplify"));
    // The name is numbered instead of overwriting the earlier file, so both damaged files are
    // kept.
    EXPECT_EQ(hvtest::ReadFile(PrefsDir() / "EffectPresets.unreadable-2.xml"), damaged);
    EXPECT_EQ(hvtest::ReadFile(PrefsDir() / "EffectPresets.unreadable.xml"), "an older damaged file");

    // From then on the store is written as usual.
    manager.Initialize(false);
    EXPECT_TRUE(manager.HasPresetsBeenInitializedForID(u"hv.Amplify"));
}

TEST_F(PresetManagerTest, MergeWithAndWithoutOnlyExisting)
{
    for (bool onlyExisting : {true, false}) {
        SCOPED_TRACE(onlyExisting);
        // The first pass leaves p1 and p2 behind; without this the second pass would not start
        // from p1 alone.
        Reset();
        manager.GetPresetsForID(u"A")->AppendPreset(u"p1")->GetData().SetValue("GainDb", 1.0);
        PropList source = Versioned();
        AddPreset(source, "A", "p1", 99.0); // the store's own preset of that name stays
        AddPreset(source, "A", "p2", 2.0);
        AddPreset(source, "B", "q1", 3.0);
        // Last settings and last name belong to the user of the store, so a merge must leave them
        // out; the checks below expect neither.
        source.GetSubList("A")->NewSubList("RecentSettings")->SetValue("GainDb", 7.0);
        source.GetSubList("A")->SetValue("RecentPresetName", UTF16String(u"p2"));
        Save(TempFolder() / "import.xml", source);

        // The second argument is false, so the file is added to the store, whereas Reset passes
        // true to replace it. Effect A is known and gains p2 in both passes; B is new and comes in
        // only when the last argument is false.
        manager.InitializeFromFile(FileAt(TempFolder() / "import.xml"), false, false, onlyExisting);
        EXPECT_EQ(Names(u"A"), (std::set<UTF16String>{u"p1", u"p2"}));
        EXPECT_EQ(Gain(u"A", u"p1"), 1.0);
        EXPECT_EQ(Gain(u"A", u"p2"), 2.0);
        EXPECT_TRUE(manager.GetLastSettingsForID(u"A")->GetData().IsEmpty());
        // This is the answer when no name is recorded, so p2 was not taken over from the file.
        EXPECT_EQ(manager.GetLastPresetNameForID(u"A"), u"(Default)");
        EXPECT_EQ(manager.HasPresetsBeenInitializedForID(u"B"), !onlyExisting);
        if (!onlyExisting) {
            EXPECT_EQ(Gain(u"B", u"q1"), 3.0);
        }
    }
}

TEST_F(PresetManagerTest, MergingAnUnreadableFileLeavesTheStore)
{
    manager.GetPresetsForID(u"A")->AppendPreset(u"p1");
    // The list for B is opened but never closed. B must not appear afterwards, as nothing of a
    // file that fails to parse is used.
    hvtest::WriteFile(TempFolder() / "broken.xml", "<proplist version=\"1\"><list k=\"B\">");
    manager.InitializeFromFile(FileAt(TempFolder() / "broken.xml"), false, false, false);
    EXPECT_EQ(Names(u"A"), std::set<UTF16String>{u"p1"});
    EXPECT_FALSE(manager.HasPresetsBeenInitializedForID(u"B"));
    // Nothing was read over the presets file, so it is written as usual.
    EXPECT_TRUE(ReadBack().GetSubList("A"));
}

TEST_F(PresetManagerTest, ThirdPartyDefaultBecomesTheDefaultPreset)
{
    const UTF16String id = u"hv.TubeModeledCompressor";
    manager.InitializePresetsForID(id);
    // Factory names are stored here with their full localisation key, in the form "$$$/path=text".
    EXPECT_EQ(Names(id), (std::set<UTF16String>{u"$$$/AudioComponents/TubeModeledCompressor/Gentle=Gentle", u"(Default)"}));
    double ratio = 0;
    EXPECT_TRUE(manager.GetPresetsForID(id)->GetPreset(u"(Default)")->GetData().GetValue("Ratio", ratio));
    EXPECT_EQ(ratio, 4.0);

    // Once only.
    manager.GetPresetsForID(id)->RemovePreset(u"(Default)");
    // An effect that has been initialised is not filled again, so a default preset that was
    // removed does not come back.
    manager.InitializePresetsForID(id);
    EXPECT_FALSE(manager.GetPresetsForID(id)->GetPreset(u"(Default)"));
}

TEST_F(PresetManagerTest, DefaultPresetOfEffectsWithAndWithoutAnInstance)
{
    manager.InitializePresetsForID(u"hv.Amplify");
    EXPECT_EQ(Names(u"hv.Amplify").size(), 3u);
    EXPECT_EQ(Gain(u"hv.Amplify", u"(Default)"), 0.0);

    // An identifier no effect answers to still gets a default preset, but one without any values.
    manager.InitializePresetsForID(u"unknown.effect");
    EXPECT_EQ(Names(u"unknown.effect"), std::set<UTF16String>{u"(Default)"});
    EXPECT_TRUE(manager.GetPresetsForID(u"unknown.effect")->GetPreset(u"(Default)")->GetData().IsEmpty());
}

TEST_F(PresetManagerTest, LegacyEffectSectionMovesWhole)
{
    PropList file = Versioned();
    PropList* legacy = file.NewSubList(zvcore::UTF16to8(hbe::effects::kVST2AnalogDelayComponentID));
    // The old form is a bare list of floats. Moving the preset turns it into named values: from
    // this list, DelayMs comes out as 4000.
    legacy->NewSubList("Presets")->NewSubList("Long")->SetValue("Parameters", std::vector<float>{1.0f, 0.5f, 0.5f, 0.0f});
    legacy->NewSubList("RecentSettings")->SetValue("Parameters", std::vector<float>{0.0f});
    legacy->SetValue("RecentPresetName", UTF16String(u"Long"));
    Save(PresetsPath(), file);

    manager.Initialize(false);
    EXPECT_FALSE(manager.HasPresetsBeenInitializedForID(hbe::effects::kVST2AnalogDelayComponentID));
    double delay = 0;
    EXPECT_TRUE(manager.GetPresetsForID(u"hv.AnalogDelay")->GetPreset(u"Long")->GetData().GetValue("DelayMs", delay));
    EXPECT_EQ(delay, 4000.0);
    EXPECT_EQ(manager.GetLastPresetNameForID(u"hv.AnalogDelay"), u"Long");
    // The last settings move along unconverted.
    EXPECT_TRUE(manager.GetLastSettingsForID(u"hv.AnalogDelay")->GetData().HasProperty("Parameters"));
    // The old section must vanish from the file as well, or the next start would find it and move
    // it again.
    EXPECT_FALSE(ReadBack().HasProperty(zvcore::UTF16to8(hbe::effects::kVST2AnalogDelayComponentID)));
}

TEST_F(PresetManagerTest, RemapMergesIntoPresetsOfTheNewIdentifier)
{
    // Sets up the three cases of a move: a name known only to the old identifier, a name with
    // equal values in both, and a name with different values in both.
    PropList file = Versioned();
    AddPreset(file, "hv.Gain", "Old only", 1.0);
    AddPreset(file, "hv.Gain", "Both same", 2.0);
    AddPreset(file, "hv.Gain", "Both different", 3.0);
    file.GetSubList("hv.Gain")->SetValue("RecentPresetName", UTF16String(u"Old only"));
    AddPreset(file, "hv.Amplify", "New only", 4.0);
    AddPreset(file, "hv.Amplify", "Both same", 2.0);
    AddPreset(file, "hv.Amplify", "Both different", 5.0);
    Save(PresetsPath(), file);

    manager.Initialize(false);
    // Three old and three new presets give five. "Both same" has gain 2 on both sides and is kept
    // once; "Both different" has 3 and 5, so the one already there keeps its name and the moved
    // one gets " (2)".
    EXPECT_EQ(Names(u"hv.Amplify"), (std::set<UTF16String>{u"Old only", u"Both same", u"Both different",
                                                          u"Both different (2)", u"New only"}));
    EXPECT_EQ(Gain(u"hv.Amplify", u"Both different"), 5.0);
    EXPECT_EQ(Gain(u"hv.Amplify", u"Both different (2)"), 3.0);
    // The new identifier had no last name of its own, so the old one's is taken over.
    EXPECT_EQ(manager.GetLastPresetNameForID(u"hv.Amplify"), u"Old only");
    EXPECT_FALSE(ReadBack().HasProperty("hv.Gain"));
}

TEST_F(PresetManagerTest, FirstTimeLocalisesStoredNames)
{
    PropList file = Versioned();
    AddPreset(file, "hv.Amplify", "$$$/AudioComponents/Amplify/Boost3dB=+3 dB Boost", 3.0);
    AddPreset(file, "hv.Amplify", "Mine", 1.0);
    file.GetSubList("hv.Amplify")->NewSubList("RecentSettings")->SetValue("GainDb", 9.0);
    file.GetSubList("hv.Amplify")->SetValue("RecentPresetName", UTF16String(u"Mine"));
    Save(PresetsPath(), file);

    // Names with a localisation key are reduced to their text, here "+3 dB Boost", while "Mine"
    // has no key and stays. Gains are untouched, but the last settings and last name are dropped.
    manager.Initialize(true);
    EXPECT_EQ(Names(u"hv.Amplify"), (std::set<UTF16String>{u"+3 dB Boost", u"Mine"}));
    EXPECT_EQ(Gain(u"hv.Amplify", u"+3 dB Boost"), 3.0);
    EXPECT_EQ(Gain(u"hv.Amplify", u"Mine"), 1.0);
    // The first-time pass wrote the file itself.
    PropList onDisk;
    // Loaded directly and not through ReadBack, which would write the store itself and so hide a
    // missing save.
    zvcore::proplist::utils::LoadPropList(zvcore::UTF8to16(PresetsPath().string()), onDisk, false);
    EXPECT_FALSE(onDisk.GetSubList("hv.Amplify")->HasProperty("RecentSettings"));
    EXPECT_FALSE(onDisk.GetSubList("hv.Amplify")->HasProperty("RecentPresetName"));
    EXPECT_TRUE(onDisk.GetSubList("hv.Amplify")->GetSubList("Presets")->GetSubList("+3 dB Boost"));
}

TEST_F(PresetManagerTest, SaveAndLoadKeepEveryPresetByteForByte)
{
    auto list = manager.GetPresetsForID(u"hv.Amplify");
    // Accented letters and a character outside the 16-bit range, which takes a surrogate pair in
    // UTF-16, test the conversion to the file's encoding and back.
    auto added = list->AppendPreset(u"\u00c9t\u00e9 \U0001F3B5");
    ASSERT_TRUE(added);
    PropList& preset = added->GetData();
    preset.SetValue("GainDb", -0.0);
    // One third has no finite decimal form, so the text must carry enough digits, at most 17 for a
    // double, to give back the same bits.
    preset.SetValue("Ratio", 1.0 / 3.0);
    preset.SetValue("Curve", std::vector<float>{0.1f, 1e-30f, 3.4e38f});
    // XML 1.0 does not allow U+0001 even as a character reference, so the format needs its own way
    // of writing it.
    preset.SetValue("Name", UTF16String(u"tab\there\u0001"));
    preset.SetValue("Blob", PropList::Bytes{0, 255, 10});
    manager.GetLastSettingsForID(u"other")->GetData().SetValue("Mix", 0.5f);
    manager.SetLastPresetNameForID(u"other", u"x");
    // Must come before the bytes are read, because this call is what writes the file.
    const PropList before = ReadBack();
    const std::string bytes = hvtest::ReadFile(PresetsPath());

    manager.Initialize(false);
    manager.SerializeToDisk();
    EXPECT_EQ(hvtest::ReadFile(PresetsPath()), bytes);
    EXPECT_EQ(ReadBack(), before);
}

TEST_F(PresetManagerTest, LookupsOfNewAndEmptyIdentifiers)
{
    // Asking about an unknown identifier already creates a section for it, which turns up empty in
    // the file below.
    EXPECT_EQ(manager.GetLastPresetNameForID(u"never.seen"), u"(Default)");
    EXPECT_FALSE(manager.GetPresetsForID(u""));
    EXPECT_FALSE(manager.GetLastSettingsForID(u""));
    // Ignored: the name read back is still the default, and the file gains no section for the
    // empty identifier.
    manager.SetLastPresetNameForID(u"", u"x");
    EXPECT_EQ(manager.GetLastPresetNameForID(u""), u"(Default)");

    PropList expected = Versioned();
    expected.NewSubList("never.seen");
    EXPECT_EQ(ReadBack(), expected);
}

TEST_F(PresetManagerTest, PresetsChangedOncePerRead)
{
    int calls = 0;
    boost::signals2::scoped_connection c = manager.ConnectPresetsChangedSlot([&calls] { ++calls; });
    // A first-time start reads, converts names and writes, yet listeners are told once.
    manager.Initialize(true);
    EXPECT_EQ(calls, 1);
    // Filling in default presets and saving do not count as a read, so the number of calls stays
    // at 1.
    manager.InitializePresetsForID(u"hv.Amplify");
    manager.SerializeToDisk();
    EXPECT_EQ(calls, 1);
}

TEST_F(PresetManagerTest, FormatFactoryPresetsCommand)
{
    manager.Initialize(false);
    manager.InitializePresetsForID(u"hv.ChorusFlanger");
    UTF16String debug;
    // The command writes its result to the debug stream, so that is captured here. The former sink
    // is kept to be put back.
    auto previous = zvcore::utility::streams::SetDebugSink([&debug](const UTF16String& text) { debug += text; });

    zvcore::oUTF16StringStream out;
    ASSERT_TRUE(zvcore::console::CommandRegistry::Execute(u"presets.formatFactoryPresets", u"", out));
    // Without an argument the command only prints its usage to the stream it was given.
    EXPECT_EQ(out.Str(), u"presets.formatFactoryPresets <effect id>\r\n");
    EXPECT_TRUE(debug.empty());

    // By display name; an unknown effect writes nothing.
    ASSERT_TRUE(zvcore::console::CommandRegistry::Execute(u"presets.formatFactoryPresets", u"Chorus/Flanger", out));
    EXPECT_NE(debug.find(u"$$$/AudioComponents/ChorusFlanger/Flanger=Flanger"), UTF16String::npos);
    debug.clear();
    // Running the command counts as a success even if the effect is unknown; the empty debug text
    // is the only sign.
    ASSERT_TRUE(zvcore::console::CommandRegistry::Execute(u"presets.formatFactoryPresets", u"No Such Effect", out));
    EXPECT_TRUE(debug.empty());
    // Put back before the local text goes out of scope, since the temporary sink refers to it.
    zvcore::utility::streams::SetDebugSink(previous);
    zvcore::console::CommandRegistry::UnregisterCommand(u"presets.formatFactoryPresets");
}
