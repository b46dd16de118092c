/*
 * Follows presets from their JSON text through the cache to the choice each mode makes. User
 * presets come from a file and need only a path, while templates come from the library's modes and
 * the session handler, so tests that expect particular templates hold a Library for their whole
 * length. A handler filters the cache's templates for one mode and remembers the current one; the
 * configuration manager keeps those handlers and the cache they read. TempFile and Library clean
 * up in their destructors, so an assertion that leaves a test early leaves nothing behind for the
 * next.
 */
#include <cstdio>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "LibraryDoubles.h"
#include "tonewise/ConfigurationManager.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/PresetsCache.h"
#include "tonewise/Tonewise.h"
#include "tonewise/TonewiseConstants.h"

using tonewise::ConfigPresetData;
using tonewise::Preset;
using tonewise::PresetsCache;
using tonewise::UserPresetData;
using zvcore::utility::Guid;

namespace {

// The roles vary by test: the first two also serve as GUIDs that nothing carries, and kPresetB
// once as the template of another mode.
const std::string kPresetA = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
const std::string kPresetB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const std::string kTemplate = "9a1b2c3d-0000-4000-8000-00000000abcd";

// The pieces are pasted in without escaping, so a quote or backslash in them would break the JSON.
// `values` is raw JSON, which lets the damaged cases pass something other than an object.
std::string PresetText(const std::string& guid, const std::string& name, const std::string& templ,
                       const std::string& values = "{}")
{
    return R"({"guid": ")" + guid + R"(", "name": ")" + name + R"(", "template": ")" + templ +
           R"(", "values": )" + values + "}";
}

// Sets only the GUID, name and mode; the template's models stay as a new preset has them.
Preset<ConfigPresetData> SessionTemplate(const std::string& guid, const std::string& mode)
{
    Preset<ConfigPresetData> preset;
    preset.presetGuid = Guid::FromString(guid);
    preset.name = "Session " + mode;
    preset.data.modeID = mode;
    return preset;
}

// A file of the test's own, removed at the end.
struct TempFile {
    std::string path;
    // The running test's name keeps the files of different tests apart. It also means this can
    // only be built while a test is running, and two in one test would share a path.
    explicit TempFile(const std::string& bytes)
        : path(std::string(::testing::TempDir()) + "tw_user_presets_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json")
    {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a cache can open it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The result is ignored, so it does no harm if the test has already removed the file.
    ~TempFile() { std::remove(path.c_str()); }
};

// The library brought up with a session handler holding `session`, taken down at the end.
struct Library {
    boost::intrusive_ptr<tonewisetest::MemorySessionHandler> handler = new tonewisetest::MemorySessionHandler();
    explicit Library(std::vector<Preset<ConfigPresetData>> session = {})
    {
        // Filled in before Initialize, so the library never sees the handler without its
        // templates.
        handler->configurations = std::move(session);
        tonewise::Initialize(handler, nullptr, tonewise::GetDefaultAdjustmentsModeDescriptors());
    }
    // Runs before the members are released, so the handler is still alive during Terminate.
    // Objects a test declares after its Library are destroyed before this.
    ~Library() { tonewise::Terminate(); }
};

} // namespace

TEST(UserPresetsFile, ReadsEveryPresetWithItsTemplateAndValues)
{
    std::vector<Preset<UserPresetData>> presets;
    std::string error;
    // The IDs are JSON keys, so they arrive as strings and come back as numbers. The value 1 is
    // written as an integer on purpose and has to be read as 1.0.
    const std::string text = "[" + PresetText(kPresetA, "Warm", kTemplate, R"({"model_pan": {"1": 0.25, "0": 1}})") +
                             "," + PresetText(kPresetB, "Plain", kTemplate) + "]";
    ASSERT_TRUE(PresetsCache::ParseUserPresets(text, presets, error)) << error;
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].presetGuid, Guid::FromString(kPresetA));
    EXPECT_EQ(presets[0].name, "Warm");
    EXPECT_EQ(presets[0].data.configGuid, Guid::FromString(kTemplate));
    const std::map<int32_t, float> pan = {{0, 1.0f}, {1, 0.25f}};
    EXPECT_EQ(presets[0].data.values.at("model_pan"), pan);
    EXPECT_TRUE(presets[1].data.values.empty());
}

TEST(UserPresetsFile, RefusesDamagedTextWithAReasonAndNoPresets)
{
    const std::string ok = PresetText(kPresetA, "x", kTemplate);
    // IDs run from 0 to 255, so 256 is the first one too large. 4294967295 would turn into -1 if
    // it were cut down to 32 signed bits, and "7" and "07" are different JSON keys for the same
    // ID, so duplicates have to be found after conversion. 1e999 is too large for a double, and
    // the string "0.5" is not taken for a number.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not JSON", "[{"},
        {"not an array", "{}"},
        {"a preset that is no object", "[1]"},
        {"no guid", R"([{"name": "x", "template": ")" + kTemplate + R"(", "values": {}}])"},
        {"a guid that is no GUID", "[" + PresetText("not-a-guid", "x", kTemplate) + "]"},
        {"the null guid", "[" + PresetText("00000000-0000-0000-0000-000000000000", "x", kTemplate) + "]"},
        {"a null template", "[" + PresetText(kPresetA, "x", "00000000-0000-0000-0000-000000000000") + "]"},
        {"a name of another kind", R"([{"guid": ")" + kPresetA + R"(", "name": 3, "template": ")" + kTemplate +
                                       R"(", "values": {}}])"},
        {"values of another kind", "[" + PresetText(kPresetA, "x", kTemplate, "[]") + "]"},
        {"a model's values of another kind", "[" + PresetText(kPresetA, "x", kTemplate, R"({"model_pan": 1})") + "]"},
        {"a negative ID", "[" + PresetText(kPresetA, "x", kTemplate, R"({"model_pan": {"-1": 0.5}})") + "]"},
        {"an ID of 2^32 - 1", "[" + PresetText(kPresetA, "x", kTemplate, R"({"model_pan": {"4294967295": 0.5}})") + "]"},
        {"an ID past 255", "[" + PresetText(kPresetA, "x", kTemplate, R"({"model_pan": {"256": 0.5}})") + "]"},
        {"one ID given twice", "[" + PresetText(kPresetA, "x", kTemplate, R"({"model_pan": {"7": 0.5, "07": 0.25}})") + "]"},
        {"an ID that is no number", "[" + PresetText(kPresetA, "x", kTemplate, R"({"model_pan": {"1a": 0.5}})") + "]"},
        {"a value above 1", "[" + PresetText(kPresetA, "x", kTemplate, R"({"model_pan": {"1": 1.5}})") + "]"},
        {"a value that is not finite", "[" + PresetText(kPresetA, "x", kTemplate, R"({"model_pan": {"1": 1e999}})") + "]"},
        {"a value of another kind", "[" + PresetText(kPresetA, "x", kTemplate, R"({"model_pan": {"1": "0.5"}})") + "]"},
        {"a preset given twice", "[" + ok + "," + ok + "]"},
    };
    for (const auto& c : cases) {
        // Starts with one element, so the check for empty below shows that a failed parse clears
        // what the caller passed in.
        std::vector<Preset<UserPresetData>> presets(1);
        std::string error;
        EXPECT_FALSE(PresetsCache::ParseUserPresets(c.text, presets, error)) << c.what;
        EXPECT_TRUE(presets.empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(PresetsCache, HasNoUserPresetsWithoutAFile)
{
    const PresetsCache cache(u"/nonexistent/folder/TonewiseUserPresets.json");
    std::vector<Preset<UserPresetData>> presets(1);
    // A missing file is a normal state: the answer is true with an empty list and no error, unlike
    // a file that exists but can't be used.
    EXPECT_TRUE(cache.GetPresets<UserPresetData>(presets));
    EXPECT_TRUE(presets.empty());
    EXPECT_EQ(cache.GetUserPresetsError(), "");
}

TEST(PresetsCache, ADamagedFileGivesNoPresetsAndAnswersFalse)
{
    // Breaks off after the name's colon, like a file that was only partly written.
    const TempFile file("[{\"guid\": \"" + kPresetA + "\", \"name\": ");
    const PresetsCache cache(zvcore::UTF8to16(file.path));
    std::vector<Preset<UserPresetData>> presets(1);
    EXPECT_FALSE(cache.GetPresets<UserPresetData>(presets));
    EXPECT_TRUE(presets.empty());
    EXPECT_NE(cache.GetUserPresetsError().find("damaged"), std::string::npos) << cache.GetUserPresetsError();
    Preset<UserPresetData> found;
    // The GUID does stand in the broken text, but nothing is salvaged from a file that doesn't
    // parse as a whole.
    EXPECT_FALSE(cache.FindPreset<UserPresetData>(Guid::FromString(kPresetA), found));
}

TEST(PresetsCache, ReadsTheFileWhenFirstAskedAndNeverWaitsOnAPipe)
{
    // Made at start-up, the cache reads nothing until the presets are asked for.
    const TempFile later("");
    // Only the path and the clean-up are wanted from TempFile. The file must not exist while the
    // cache is made, so that finding the preset written afterwards proves the read happened on
    // request.
    std::remove(later.path.c_str());
    const PresetsCache lazy(zvcore::UTF8to16(later.path));
    std::ofstream(later.path, std::ios::binary) << "[" + PresetText(kPresetA, "Warm", kTemplate) + "]";
    Preset<UserPresetData> found;
    EXPECT_TRUE(lazy.FindPreset<UserPresetData>(Guid::FromString(kPresetA), found));

    // A FIFO at the name (nobody writing to it) is refused, not waited on.
    const std::string fifo = later.path + ".fifo";
    // Opening a FIFO for reading normally blocks until someone opens it for writing. Nobody does
    // here, so a cache that simply opened the path would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const PresetsCache piped(zvcore::UTF8to16(fifo));
    std::vector<Preset<UserPresetData>> presets(1);
    // Unlike a missing file, something that is there but is no regular file is an error with a
    // reason.
    EXPECT_FALSE(piped.GetPresets<UserPresetData>(presets));
    EXPECT_TRUE(presets.empty());
    EXPECT_NE(piped.GetUserPresetsError(), "");
    // TempFile removes only its own path, so the FIFO has to be removed by hand.
    std::remove(fifo.c_str());
}

TEST(PresetsCache, FindsUserPresetsOfTheFileByGuidOnly)
{
    const TempFile file("[" + PresetText(kPresetA, "Warm", kTemplate) + "]");
    const PresetsCache cache(zvcore::UTF8to16(file.path));
    Preset<UserPresetData> found;
    ASSERT_TRUE(cache.FindPreset<UserPresetData>(Guid::FromString(kPresetA), found));
    EXPECT_EQ(found.name, "Warm");
    // Carries a name beforehand to show that a failed search leaves the caller's preset as it was.
    Preset<UserPresetData> untouched;
    untouched.name = "kept";
    EXPECT_FALSE(cache.FindPreset<UserPresetData>(Guid::FromString(kPresetB), untouched)) << "unknown GUID";
    EXPECT_FALSE(cache.FindPreset<UserPresetData>(Guid(), untouched)) << "null GUID";
    EXPECT_EQ(untouched.name, "kept");
}

TEST(PresetsCache, MasterTemplatesAreEachModesDefaultThenTheSessions)
{
    const Library library({SessionTemplate(kTemplate, "mode_music")});
    const PresetsCache cache;
    std::vector<Preset<ConfigPresetData>> templates;
    ASSERT_TRUE(cache.GetPresets<ConfigPresetData>(templates));
    const tonewise::AdjustmentsModeDescriptors& modes = tonewise::ModeDescriptorCache::Get().GetDescriptors();
    // One default for each mode in use, plus the single session template.
    ASSERT_EQ(templates.size(), modes.size() + 1);
    // The defaults keep the order of the modes, so the same index fits both lists. Each is named
    // by the mode's display name key and has one model for each section.
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(templates[i].data.modeID, modes[i].GetModeID());
        EXPECT_EQ(templates[i].presetGuid, PresetsCache::GetDefaultConfigGuid(modes[i].GetModeID()));
        EXPECT_FALSE(templates[i].presetGuid.IsNil());
        EXPECT_EQ(templates[i].name, modes[i].GetDisplayNameKey());
        EXPECT_EQ(templates[i].data.models.size(), modes[i].GetSections().size());
    }
    EXPECT_EQ(templates.back().presetGuid, Guid::FromString(kTemplate));

    Preset<ConfigPresetData> found;
    EXPECT_TRUE(cache.FindPreset<ConfigPresetData>(Guid::FromString(kTemplate), found));
    EXPECT_EQ(found.data.modeID, "mode_music");
    // The defaults can be found by GUID just like stored templates, although no session or file
    // holds them.
    EXPECT_TRUE(cache.FindPreset<ConfigPresetData>(PresetsCache::GetDefaultConfigGuid("mode_sfx"), found));
    EXPECT_EQ(found.data.modeID, "mode_sfx");
    EXPECT_FALSE(cache.FindPreset<ConfigPresetData>(Guid(), found));
    EXPECT_FALSE(cache.FindPreset<ConfigPresetData>(Guid::FromString(kPresetA), found));
    // The default GUIDs are fixed by the mode and differ between modes.
    EXPECT_EQ(PresetsCache::GetDefaultConfigGuid("mode_music"), PresetsCache::GetDefaultConfigGuid("mode_music"));
    EXPECT_NE(PresetsCache::GetDefaultConfigGuid("mode_music"), PresetsCache::GetDefaultConfigGuid("mode_sfx"));
}

TEST(ConfigPresetHandler, SelectsAKnownTemplateOrFallsBackToTheModesFirst)
{
    // The second template belongs to another mode, so the music handler has to leave it out: its
    // list has 2 entries, not 3.
    const Library library({SessionTemplate(kTemplate, "mode_music"), SessionTemplate(kPresetB, "mode_sfx")});
    tonewise::ConfigurationManager* manager = tonewise::ConfigurationManager::Get();
    ASSERT_NE(manager, nullptr);
    const auto handler = manager->GetConfigPresetHandler("mode_music");
    ASSERT_TRUE(handler);
    // The current choice lives in the handler, so a new one on each call would forget what was
    // selected.
    EXPECT_EQ(manager->GetConfigPresetHandler("mode_music"), handler) << "kept between calls";
    const Guid first = PresetsCache::GetDefaultConfigGuid("mode_music");
    EXPECT_EQ(manager->GetCurrentConfigGuidForMode("mode_music"), first);
    ASSERT_EQ(handler->GetPresetList().size(), 2u) << "the mode's default and its session template";
    int changes = 0;
    // Declared after `changes`, so it disconnects before the counter it refers to goes away.
    const boost::signals2::scoped_connection connection = handler->RegisterForChanges([&changes] { ++changes; });

    handler->SelectPreset(Guid::FromString(kTemplate));
    EXPECT_EQ(manager->GetCurrentConfigGuidForMode("mode_music"), Guid::FromString(kTemplate));
    EXPECT_FALSE(handler->IsPresetMissing());

    // An unknown GUID still leaves a usable preset current, the first in the list, and the flag
    // records that the wanted one wasn't found.
    handler->SelectPreset(Guid::FromString(kPresetA)); // names nothing
    EXPECT_EQ(handler->GetCurrentPresetGuid(), first);
    EXPECT_TRUE(handler->IsPresetMissing());

    // The null GUID names no particular preset, so it selects the same first one without counting
    // as missing, and clears the flag set before.
    handler->SelectPreset(Guid());
    EXPECT_EQ(handler->GetCurrentPresetGuid(), first);
    EXPECT_FALSE(handler->IsPresetMissing());

    // Another mode's template is not one of this mode's: the fallback, flagged.
    handler->SelectPreset(Guid::FromString(kPresetB));
    EXPECT_EQ(handler->GetCurrentPresetGuid(), first);
    EXPECT_TRUE(handler->IsPresetMissing());
    // One notification for each of the four selections. The last two leave the current GUID at
    // `first`, so listeners are told even when the GUID stays the same.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(manager->GetCurrentConfigGuidForMode("mode_sfx"), PresetsCache::GetDefaultConfigGuid("mode_sfx"))
        << "each mode has its own choice";
}

TEST(ConfigPresetHandler, AnEmptyListMakesTheEmptyPresetCurrent)
{
    const std::shared_ptr<const PresetsCache> cache = std::make_shared<PresetsCache>();
    // The filter turns down every template, so the handler's list is empty whatever the cache
    // holds.
    tonewise::CacheBasedPresetsHandler<ConfigPresetData, PresetsCache> handler(
        cache, [](const Preset<ConfigPresetData>&) { return false; });
    handler.SelectPreset(Guid::FromString(kTemplate));
    // With no first entry to fall back to, the current preset is a default-constructed one, and
    // the requested GUID still counts as missing.
    EXPECT_EQ(handler.GetCurrentPreset(), Preset<ConfigPresetData>());
    EXPECT_TRUE(handler.IsPresetMissing());
}

TEST(ConfigurationManager, KnowsNoHandlerForAModeNotInUse)
{
    const Library library;
    tonewise::ConfigurationManager* manager = tonewise::ConfigurationManager::Get();
    ASSERT_NE(manager, nullptr);
    for (const std::string mode : {tonewise::kAdjustmentsModeUnknown, std::string("not_set"), std::string()}) {
        // A null handler and a null GUID are the answers here, so callers have to check the
        // handler before using it.
        EXPECT_FALSE(manager->GetConfigPresetHandler(mode)) << mode;
        EXPECT_TRUE(manager->GetCurrentConfigGuidForMode(mode).IsNil()) << mode;
    }
    // A cache is there from the start, without anyone having set one.
    EXPECT_TRUE(manager->GetPresetsCache());
}

TEST(ConfigurationManager, ANewPresetsCacheStartsEveryModeAtItsDefault)
{
    const Library library({SessionTemplate(kTemplate, "mode_music")});
    tonewise::ConfigurationManager* manager = tonewise::ConfigurationManager::Get();
    // Moves the mode away from its default first; otherwise the return to it below would prove
    // nothing.
    manager->GetConfigPresetHandler("mode_music")->SelectPreset(Guid::FromString(kTemplate));
    const TempFile file("[" + PresetText(kPresetA, "Warm", kTemplate) + "]");
    manager->SetPresetsCache(std::make_shared<PresetsCache>(zvcore::UTF8to16(file.path)));
    // The chosen template still exists in the session, so the reset comes from changing the cache
    // and not from a failed search.
    EXPECT_EQ(manager->GetCurrentConfigGuidForMode("mode_music"), PresetsCache::GetDefaultConfigGuid("mode_music"));
    Preset<UserPresetData> found;
    EXPECT_TRUE(manager->GetPresetsCache()->FindPreset<UserPresetData>(Guid::FromString(kPresetA), found));
    // Null doesn't leave the manager without a cache: another one takes its place, and the preset
    // from the test's file is no longer found.
    manager->SetPresetsCache(nullptr);
    EXPECT_TRUE(manager->GetPresetsCache());
    EXPECT_FALSE(manager->GetPresetsCache()->FindPreset<UserPresetData>(Guid::FromString(kPresetA), found));
}
