/*
 * Drives the library through start-up and shut-down and checks what depends on that state:
 * creating section models, looking up modes, ordering effects and migrating presets. The objects
 * behind these calls are shared by the whole process, so tests that call Initialize end with
 * Terminate, and the first one also starts with Terminate to reach a known state. Where functions
 * are registered, a call by ID follows, and a counter or recorded ID shows which function ran.
 */
#include <gtest/gtest.h>

#include "TestModels.h"
#include "tonewise/ConfigurationManager.h"
#include "tonewise/EffectOrderRegistry.h"
#include "tonewise/Factory.h"
#include "tonewise/PresetUtils.h"
#include "tonewise/SectionConfigs.h"
#include "tonewise/Tonewise.h"

using zvcore::proplist::PropList;

namespace {

/// A model class function that makes one test model and records the definition it was given.
struct Recorder {
    // ID from the latest definition; a later call overwrites it, so read it before the next
    // creation that could reach this recorder.
    std::string model;
    int calls = 0;
    // The returned function captures `this`, so the recorder has to outlive every call made
    // through it.
    tonewise::factory::ModelClassFunction Function()
    {
        return [this](const std::string&, const tonewise::SectionDefinition& definition,
                      const boost::intrusive_ptr<tonewise::SessionHandlerInterface>&, const tonewise::ClipModelList&,
                      bool, boost::intrusive_ptr<tonewise::SectionModelInterface>& result) {
            model = definition.GetModelID();
            ++calls;
            // Assigning to the intrusive_ptr takes a reference and releases the model `out` still
            // holds from an earlier creation.
            result = new tonewisetest::MemorySectionModel();
        };
    }
};

TEST(TonewiseFactory, CreatesThroughTheRegisteredClassOrTheGenericFunction)
{
    boost::intrusive_ptr<tonewise::SectionModelInterface> out;
    const tonewise::ClipModelList none;
    tonewise::Terminate();
    EXPECT_EQ(tonewise::ConfigurationManager::Get(), nullptr);
    // With no configuration manager in place the creation is refused rather than crashing on the
    // null session handler or the missing modes.
    EXPECT_FALSE(tonewise::factory::CreateSectionModel(tonewise::kModelDuration, "mode_music", nullptr, none, false, out));

    tonewise::Initialize(nullptr, nullptr, tonewise::GetDefaultAdjustmentsModeDescriptors());
    ASSERT_NE(tonewise::ConfigurationManager::Get(), nullptr);
    // Registering an empty function counts as having none. With both ways taken away, the refusal
    // below can only come from that: the same mode and model succeed further down once functions
    // are registered.
    tonewise::factory::SetGenericFactoryFunction({});
    tonewise::factory::RegisterModelClass(tonewise::kModelDuration, {});
    EXPECT_FALSE(tonewise::factory::CreateSectionModel(tonewise::kModelDuration, "mode_music", nullptr, none, false, out))
        << "neither a class nor the generic function";

    Recorder duration, generic;
    tonewise::factory::RegisterModelClass(tonewise::kModelDuration, duration.Function());
    tonewise::factory::SetGenericFactoryFunction(generic.Function());
    EXPECT_TRUE(tonewise::factory::CreateSectionModel(tonewise::kModelDuration, "mode_music", nullptr, none, false, out));
    EXPECT_TRUE(out);
    EXPECT_EQ(duration.model, tonewise::kModelDuration);
    // No class is registered here for this model, so the request falls through to the generic
    // function.
    EXPECT_TRUE(tonewise::factory::CreateSectionModel(tonewise::kModelRestoration, "mode_dialogue", nullptr, none, false, out));
    EXPECT_EQ(generic.model, tonewise::kModelRestoration);
    // The mode must show the section, and be known.
    EXPECT_FALSE(tonewise::factory::CreateSectionModel(tonewise::kModelRestoration, "mode_music", nullptr, none, false, out));
    // The mode is looked up before any function is called, so an unknown mode fails even though
    // the generic function could serve this model.
    EXPECT_FALSE(tonewise::factory::CreateSectionModel(tonewise::kModelPan, "nope", nullptr, none, false, out));
    // One call each for duration and restoration makes 2; the two refused requests reached neither
    // recorder.
    EXPECT_EQ(duration.calls + generic.calls, 2);

    PropList configuration;
    EXPECT_TRUE(tonewise::ConfigurationManager::Get()->GetModelConfiguration("mode_music", tonewise::kModelPan, configuration));
    // A known mode is not enough: a model that the mode has no configuration for also answers
    // false.
    EXPECT_FALSE(tonewise::ConfigurationManager::Get()->GetModelConfiguration("mode_music", "model_nope", configuration));
    tonewise::factory::SetGenericFactoryFunction({});
    tonewise::Terminate();
    EXPECT_FALSE(tonewise::IsInitialized());
}

TEST(TonewiseLibrary, InitializeKeepsAndTerminateDropsItsObjects)
{
    // Smallest concrete preset manager. It hands out no list, because only its reference count
    // matters to this test.
    struct Provider : tonewise::presetutils::PresetManager {
        boost::intrusive_ptr<zvaudiofilterhost::PresetList> GetPresetsForID(const zvcore::UTF16String&) override
        {
            return nullptr;
        }
    };
    boost::intrusive_ptr<Provider> provider = new Provider();
    tonewise::Initialize(nullptr, nullptr, tonewise::GetDefaultAdjustmentsModeDescriptors());
    tonewise::presetutils::RegisterPresetManager(provider);
    EXPECT_EQ(tonewise::presetutils::GetPresetManager(), provider);
    // One reference is the local pointer, the other the library's own, so registering shares
    // ownership instead of borrowing the object.
    EXPECT_EQ(provider->RefCount(), 2);
    tonewise::Terminate();
    EXPECT_FALSE(tonewise::presetutils::GetPresetManager());
    // The library has let go and only the local pointer is left, which frees the provider when the
    // test ends.
    EXPECT_EQ(provider->RefCount(), 1);
    EXPECT_FALSE(tonewise::GetSessionHandler());
}

// The modes given to Initialize are the ones in use: the mode cache and the configuration manager
// answer from them (and not from the defaults), and the caller's own list is left alone; without
// a list both answer from the library's own modes.
TEST(TonewiseLibrary, TheModesGivenAreThoseTheCacheAndTheManagerRead)
{
    PropList pan;
    // A value to recognise this configuration by: reading 7 back shows the answer came from the
    // list given here.
    pan.SetValue("Marker", 7);
    tonewise::AdjustmentsModeDescriptors modes;
    // One music mode with a single section, pan, and a configuration stored under that section's
    // model ID.
    modes.emplace_back("mode_test", tonewise::kClipType_Music, "$$$/test/Mode=Test",
                       std::vector<std::string>{tonewise::kModelPan},
                       std::map<std::string, PropList>{{tonewise::kModelPan, pan}});
    const tonewise::AdjustmentsModeDescriptors given = modes;
    tonewise::Initialize(nullptr, nullptr, given);
    ASSERT_EQ(given.size(), 1u);

    // This reference is used again after the second Initialize below, so the cache has to take up
    // new modes in place; code may hold on to it across a change of modes.
    const tonewise::ModeDescriptorCache& cache = tonewise::ModeDescriptorCache::Get();
    ASSERT_EQ(cache.GetDescriptors().size(), 1u);
    EXPECT_EQ(cache.FindDescriptor("mode_dialogue"), nullptr);
    // Starts at a different type, so Music can only have been written by the call.
    tonewise::ClipType type = tonewise::kClipType_Other;
    ASSERT_TRUE(cache.GetClipTypeFromAdjustmentsMode("mode_test", type));
    EXPECT_EQ(type, tonewise::kClipType_Music);
    PropList read;
    ASSERT_TRUE(tonewise::ConfigurationManager::Get()->GetModelConfiguration("mode_test", tonewise::kModelPan, read));
    int marker = 0;
    EXPECT_TRUE(read.GetValue("Marker", marker));
    EXPECT_EQ(marker, 7);
    // This pair exists in the library's own modes, as the end of the test shows, so a true here
    // would mean the defaults had leaked in.
    EXPECT_FALSE(tonewise::ConfigurationManager::Get()->GetModelConfiguration("mode_music", tonewise::kModelPan, read));

    // A manager made over no list knows no modes.
    const tonewise::ConfigurationManager empty(std::shared_ptr<const tonewise::AdjustmentsModeDescriptors>{});
    // The installed manager knows this very mode at this moment, so the refusal shows that a
    // manager answers from the list it was made with.
    EXPECT_FALSE(empty.GetModelConfiguration("mode_test", tonewise::kModelPan, read));

    // Without a list the library's own modes are back, in the cache and the manager.
    tonewise::Initialize(nullptr, nullptr);
    // Initialize ran a second time with no Terminate between, and the one-mode list was replaced,
    // not added to.
    EXPECT_EQ(cache.GetDescriptors().size(), tonewise::GetDefaultAdjustmentsModeDescriptors().size());
    EXPECT_NE(cache.FindDescriptor("mode_dialogue"), nullptr);
    EXPECT_TRUE(tonewise::ConfigurationManager::Get()->GetModelConfiguration("mode_music", tonewise::kModelPan, read));
    EXPECT_FALSE(tonewise::ConfigurationManager::Get()->GetModelConfiguration("mode_test", tonewise::kModelPan, read));
    tonewise::Terminate();
}

TEST(EffectOrderRegistry, KnowsWhatWasRegistered)
{
    // Registered with the higher number first, to show that a lookup goes by name and not by the
    // order of registration.
    tonewise::EffectOrderRegistry::RegisterEffect(u"test.Second", 60);
    tonewise::EffectOrderRegistry::RegisterEffect(u"test.First", 20);
    EXPECT_EQ(tonewise::EffectOrderRegistry::GetEffectOrderNumber(u"test.First"), 20);
    EXPECT_EQ(tonewise::EffectOrderRegistry::GetEffectOrderNumber(u"test.Second"), 60);
    // Registering a name again replaces its number, here 60 by 61.
    tonewise::EffectOrderRegistry::RegisterEffect(u"test.Second", 61);
    EXPECT_EQ(tonewise::EffectOrderRegistry::GetEffectOrderNumber(u"test.Second"), 61);
    // -1 is the answer for a name that was never registered.
    EXPECT_EQ(tonewise::EffectOrderRegistry::GetEffectOrderNumber(u"test.Unknown"), -1);
}

TEST(TonewisePresets, ControlBasedPresetsMigrate)
{
    const std::string key = tonewise::SectionSoundEffectsConfig::kConfig_ReverbPresets;
    PropList configuration;
    // A chosen name becomes its position divided by the last position. With three names that is
    // 0/2 = 0, 1/2 = 0.5 and 2/2 = 1.
    configuration.SetValue(key, std::vector<std::string>{"Small Room", "Hall", "Large Hall"});
    struct Case {
        const char* what;
        const char* chosen; ///< null: the preset names none
        // Slot of `values` that receives the migrated number; it must lie in 0 to values - 1.
        int index;
        size_t values;
        bool migrates;
        // Expected content of that slot afterwards; 9 means it was left as it was.
        float value;
    };
    // With four values, index 3 is the last usable one and 4 is already refused. A failed
    // migration must also leave the values alone, which the unknown and missing names check.
    const Case cases[] = {
        {"first preset", "Small Room", 3, 4, true, 0.0f},
        {"middle preset", "Hall", 3, 4, true, 0.5f},
        {"last preset", "Large Hall", 1, 2, true, 1.0f},
        {"unknown name", "Cave", 3, 4, false, 9.0f},
        {"no name", nullptr, 3, 4, false, 9.0f},
        {"index past the values", "Hall", 4, 4, false, 9.0f},
        {"negative index", "Hall", -1, 4, false, 9.0f},
    };
    for (const Case& c : cases) {
        PropList preset;
        if (c.chosen)
            preset.SetValue(key, std::string(c.chosen));
        // 9 lies outside the 0..1 range of a migrated value, so an untouched slot can't be
        // mistaken for a written one.
        std::vector<float> values(c.values, 9.0f);
        EXPECT_EQ(tonewise::presetutils::MigratePresetControlBasedPreset(preset, configuration, key, c.index, values),
                  c.migrates)
            << c.what;
        // The cases with a bad index have no slot to look at; without this guard the test itself
        // would read outside the vector.
        if (c.index >= 0 && size_t(c.index) < values.size())
            EXPECT_FLOAT_EQ(values[size_t(c.index)], c.value) << c.what;
    }
    PropList other;
    other.SetValue(key, int32_t(1)); // of another type
    std::vector<float> values(4, 9.0f);
    EXPECT_FALSE(tonewise::presetutils::MigratePresetControlBasedPreset(other, configuration, key, 3, values));

    int calls = 0;
    // Counts its calls and answers true from the first one on, so the result below is the
    // registered function's own.
    tonewise::ConfigurationManager::RegisterModelForPresetMigration(
        "model_test", [&](const PropList&, const PropList&, std::vector<float>&) { return ++calls > 0; });
    // The arguments don't matter to the registered function; this checks only that the call is
    // passed on by model ID. An unregistered ID answers false and leaves the count at 1.
    EXPECT_TRUE(tonewise::ConfigurationManager::MigratePreset("model_test", other, configuration, values));
    EXPECT_FALSE(tonewise::ConfigurationManager::MigratePreset("model_unregistered", other, configuration, values));
    EXPECT_EQ(calls, 1);
}

} // namespace
