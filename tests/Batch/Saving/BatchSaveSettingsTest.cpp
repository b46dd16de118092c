// The batch-save settings as a value: defaults, trimmed locations, and a conversion that is
// cloned on every copy and set, never shared.

#include <gtest/gtest.h>

#include "Batch/Saving/BatchSaveSettings.h"

namespace {

// None of these objects calls LoadPrefs, so the values come from construction alone and no
// settings store or host has to be running. Metadata is the one flag here that starts out true.
TEST(BatchSaveSettings, AFreshObjectIncludesMetadataAndNothingElse)
{
    const app::BatchSaveSettings settings;
    EXPECT_TRUE(settings.GetIncludeMetadata());
    EXPECT_FALSE(settings.IsUsingFilenameTemplate());
    EXPECT_FALSE(settings.GetUseSameFolderAsSourceFile());
    EXPECT_FALSE(settings.GetOverwriteExistingFiles());
    EXPECT_FALSE(settings.GetClearDocumentsWhenDone());
    EXPECT_FALSE(settings.GetCloseDocumentsWhenDone());
    EXPECT_FALSE(settings.GetIsSavingACopy());
    EXPECT_FALSE(settings.GetConversionSettings().IsDoingResampling());
}

// SetLocation trims spaces and tabs at both ends but keeps inner ones: u" \t/a b/c\t " becomes "/a
// b/c". The other setters store the text exactly as given, so a prefix of " New " keeps both
// blanks.
TEST(BatchSaveSettings, OnlyTheLocationLosesItsBlanks)
{
    app::BatchSaveSettings settings;
    settings.SetLocation(u" \t/a b/c\t ");
    settings.SetFileNameOptions(u" New ", u"\tFinal");
    settings.SetFilenameTemplate(u" %N ");
    EXPECT_EQ(settings.GetLocation(), u"/a b/c");
    EXPECT_EQ(settings.GetFilenamePrefix(), u" New ");
    EXPECT_EQ(settings.GetFilenamePostfix(), u"\tFinal");
    EXPECT_EQ(settings.GetFilenameTemplate(), u" %N ");
}

TEST(BatchSaveSettings, TheConversionIsClonedNotShared)
{
    app::ConvertSampleTypeBatchAction conversion;
    conversion.SetSampleRateSettings(true, 44100, 50.0, true);
    app::BatchSaveSettings settings;
    settings.SetConversionSettings(conversion);
    // Changed after the set: if settings still referred to this object, the copies taken below
    // would report 96000 instead of 44100.
    conversion.SetSampleRateSettings(true, 96000, 50.0, true);

    app::BatchSaveSettings copy(settings);
    app::BatchSaveSettings assigned;
    assigned = settings;
    // From here the original holds 96000, so a copy that still says 44100 does not follow later
    // sets on its source.
    settings.SetConversionSettings(conversion);
    // Copy construction and assignment are separate operations, so both results go through the
    // same checks.
    for (const app::BatchSaveSettings* s : {&copy, &assigned}) {
        // The outputs start at values other than the expected ones, so a getter that wrote nothing
        // would fail the checks on resample and rate.
        bool resample = false, filter = false;
        uint32_t rate = 0;
        double quality = 0.0;
        s->GetConversionSettings().GetSampleRateSettings(resample, rate, quality, filter);
        EXPECT_TRUE(resample);
        EXPECT_EQ(rate, 44100u);
        EXPECT_NE(&s->GetConversionSettings(), &settings.GetConversionSettings());
    }
}

} // namespace

// --- the preferences

#include <filesystem>
#include <iterator>
#include <string>

#include "Preferences/ApplicationSettings.h"
#include "Preferences/PresetManager.h"
#include "zvaudiofilterhost/PresetData.h"
#include "TempFolders.h"
#include "hbe/PlioxHost.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"

namespace {

using Settings = app::ApplicationSettings;
constexpr auto kApp = Settings::ApplicationSettingsFile;
constexpr auto kLocal = Settings::NonExportableSettingsFile;

// Starts both settings stores and then the host before each test, and stops them in reverse order.
// The base class goes first on the way up and last on the way down, so what it provides outlasts
// them all.
class BatchSavePrefs : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        // Whatever suite ran before: this one has both stores of its own.
        Settings::Get().Initialize(false, kApp, nullptr);
        // A failed ASSERT here makes gtest skip the test body, yet TearDown still runs.
        ASSERT_TRUE(Settings::Get().Initialize(false, kLocal, nullptr));
        ASSERT_TRUE(hbe::PlioxHost::Instance().Initialize(nullptr, {}, {}));
        // Each test its own section: the stores live for the whole program.
        section_ = u"Root.Prefs.Dialogs.BatchTest." +
                   zvcore::UTF8to16(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        hbe::PlioxHost::Instance().Terminate();
        Settings::Get().Terminate(kLocal, false);
        Settings::Get().Terminate(kApp, false);
        IsolatedFolders::TearDown();
    }
    // Writes straight into the kApp store without going through SavePrefs, so a test can plant
    // values that no settings object would save. Callers with a string literal name T, since
    // deduction would give a character array. A failed ASSERT leaves only this helper; the calling
    // test carries on with the failure recorded.
    template <class T>
    void Put(const std::u16string& key, const T& value)
    {
        ASSERT_TRUE(Settings::Get().SetValue(section_, key, value, nullptr, kApp));
    }
    // Only the handler GUID is given, so the file type stays at its default, which the fallback
    // test expects to be empty.
    static hbe::PlioxHandlerID Wave()
    {
        return hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave));
    }
    // Renders a format as property-list text, the form LoadPrefs reads from the PluginSettingsType
    // keys, so entries can be written by hand.
    static std::u16string FormatText(const hbe::AudioFormat& format)
    {
        zvcore::proplist::PropList list;
        format.SerializeOut(list);
        std::string text;
        zvcore::proplist::utils::WritePropList(list, text);
        return zvcore::UTF8to16(text);
    }

    // Ends in the running test's name, for example
    // Root.Prefs.Dialogs.BatchTest.EveryFieldComesBackFromItsSection, so a value left by one test
    // is not found by another.
    std::u16string section_;
};

TEST_F(BatchSavePrefs, AnObjectReadsItsPreferencesOnceAndCopiesCarryThat)
{
    Put<std::u16string>(u"BatchProcessPrefix", u"First");
    app::BatchSaveSettings loaded;
    loaded.LoadPrefs(section_);
    EXPECT_EQ(loaded.GetFilenamePrefix(), u"First");
    // The store changes behind the loaded object; the second LoadPrefs must leave "First" in
    // place.
    Put<std::u16string>(u"BatchProcessPrefix", u"Second");
    loaded.LoadPrefs(section_);
    EXPECT_EQ(loaded.GetFilenamePrefix(), u"First");
    app::BatchSaveSettings copy;
    // Assignment has to carry the already-loaded state along with the values, or the next
    // LoadPrefs would bring in "Second".
    copy = loaded;
    copy.LoadPrefs(section_);
    EXPECT_EQ(copy.GetFilenamePrefix(), u"First");
    // Shows that the store really did change, so the "First" results above came from the objects.
    app::BatchSaveSettings fresh;
    fresh.LoadPrefs(section_);
    EXPECT_EQ(fresh.GetFilenamePrefix(), u"Second");
}

TEST_F(BatchSavePrefs, MissingKeysFallBackToTheDocumentsFolderAndTheWaveHandler)
{
    // The only key planted in this section: a handler GUID with no file type beside it. The
    // location and the metadata flag have nothing stored to read.
    Put<std::u16string>(u"ExportPluginID", zvcore::UTF16String(Wave().handlerID.AsString()));
    app::BatchSaveSettings settings;
    // A random handler with file type "x" is set first, so the checks below fail if LoadPrefs
    // keeps either part of the old ID.
    settings.SetPluginFilterID(hbe::PlioxHandlerID(zvcore::utility::Guid::Create(), u"x"));
    settings.LoadPrefs(section_);
    EXPECT_EQ(settings.GetLocation(), zvcore::UTF8to16(DocumentsDir().string()));
    EXPECT_EQ(settings.GetPluginFilterID(), Wave());
    EXPECT_TRUE(settings.GetPluginFilterID().fileTypeID.empty());
    EXPECT_TRUE(settings.GetIncludeMetadata());
}

TEST_F(BatchSavePrefs, EveryFieldComesBackFromItsSection)
{
    std::vector<hbe::PlioxHandlerID> exporters;
    app::BatchSaveSettings::GetPlioxFilterIDs(exporters, false);
    ASSERT_FALSE(exporters.empty());
    // back() needs a non-empty list, hence the ASSERT before it.
    const hbe::PlioxHandlerID exporter = exporters.back();
    app::BatchSaveSettings saved;
    saved.UseFilenameTemplate(true);
    // The literal holds a single backslash, so the round trip covers that character too.
    saved.SetFilenameTemplate(u"%A\\%N");
    saved.SetFileNameOptions(u"New", u"Final");
    saved.SetLocation(zvcore::UTF8to16((TempFolder() / "out").string()));
    saved.SetLocationOptions(true, true);
    saved.SetPluginFilterID(exporter);
    app::BatchSaveSettings::PluginSettingsMap map;
    map[hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000)] = u"stereo settings";
    map[hbe::AudioFormat::CreateDefaultAudioFormat(1, 44100)] = u"mono settings";
    saved.SetPluginSettingsMap(map);
    app::ConvertSampleTypeBatchAction conversion;
    conversion.SetSampleRateSettings(true, 32000, 70.0, false);
    saved.SetConversionSettings(conversion);
    saved.SetDoneActionSettings(true, true);
    saved.SetIncludeMetadata(false);
    saved.SetIsSavingACopy(true);
    saved.SavePrefs(section_);

    app::BatchSaveSettings read;
    read.LoadPrefs(section_);
    EXPECT_TRUE(read.IsUsingFilenameTemplate());
    EXPECT_EQ(read.GetFilenameTemplate(), u"%A\\%N");
    EXPECT_EQ(read.GetFilenamePrefix(), u"New");
    EXPECT_EQ(read.GetFilenamePostfix(), u"Final");
    EXPECT_EQ(read.GetLocation(), saved.GetLocation());
    EXPECT_TRUE(read.GetUseSameFolderAsSourceFile());
    EXPECT_TRUE(read.GetOverwriteExistingFiles());
    EXPECT_EQ(read.GetPluginFilterID(), exporter);
    EXPECT_EQ(read.GetPluginSettingsMap(), map);
    // Both flags start as the opposite of what was saved, so each has to be written by the getter.
    bool resample = false, filter = true;
    uint32_t rate = 0;
    double quality = 0.0;
    read.GetConversionSettings().GetSampleRateSettings(resample, rate, quality, filter);
    EXPECT_TRUE(resample && !filter);
    EXPECT_EQ(rate, 32000u);
    EXPECT_EQ(quality, 70.0);
    // SavePrefs also leaves the conversion with the preset manager, under an ID made of this
    // prefix and the section.
    EXPECT_TRUE(app::PresetManager::Get().GetLastSettingsForID(u"BatchProcessCst" + section_));
    EXPECT_TRUE(read.GetClearDocumentsWhenDone());
    EXPECT_TRUE(read.GetCloseDocumentsWhenDone());
    EXPECT_FALSE(read.GetIncludeMetadata());
    EXPECT_TRUE(read.GetIsSavingACopy());
    // The folder lives in the non-exportable file.
    std::u16string location;
    EXPECT_TRUE(Settings::Get().GetValue(section_, u"LastBatchLocation", location, kLocal));
    EXPECT_FALSE(Settings::Get().GetValue(section_, u"LastBatchLocation", location, kApp));
}

TEST_F(BatchSavePrefs, TheStoredCountOfPluginSettingsIsTrustedNoFurtherThanTheSection)
{
    const hbe::AudioFormat formats[] = {hbe::AudioFormat::CreateDefaultAudioFormat(1, 48000),
                                        hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000),
                                        hbe::AudioFormat::CreateDefaultAudioFormat(6, 48000)};
    app::BatchSaveSettings::PluginSettingsMap three;
    // The texts become "s1", "s2" and "s6", after the channel counts.
    for (const hbe::AudioFormat& format : formats)
        three[format] = u"s" + zvcore::UTF8to16(std::to_string(format.GetChannelCount()));
    app::BatchSaveSettings settings;
    settings.SetPluginSettingsMap(three);
    settings.SavePrefs(section_);
    // Saving a smaller map rewrites the count and entry 1 but does not erase entries 2 and 3. With
    // a count of 1, LoadPrefs must ignore those leftovers.
    settings.SetPluginSettingsMap({{formats[2], u"only"}});
    settings.SavePrefs(section_);
    int count = 0;
    std::u16string left;
    ASSERT_TRUE(Settings::Get().GetValue(section_, u"PluginSettingsMapCount", count, kApp));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(Settings::Get().GetValue(section_, u"PluginSettingsFormat3", left, kApp));
    app::BatchSaveSettings one;
    one.LoadPrefs(section_);
    EXPECT_EQ(one.GetPluginSettingsMap().size(), 1u);

    // A damaged count, a format that does not read back and a half entry: what exists is read.
    Put<int>(u"PluginSettingsMapCount", 2147483647);
    Put<std::u16string>(u"PluginSettingsType2", u"not a property list");
    // Entry 4 gets a format but no settings text, so it must not appear in the map.
    Put<std::u16string>(u"PluginSettingsType4", FormatText(formats[0]));
    Put<std::u16string>(u"PluginSettingsType5", FormatText(hbe::AudioFormat::CreateDefaultAudioFormat(2, 96000)));
    Put<std::u16string>(u"PluginSettingsFormat5", u"fifth");
    app::BatchSaveSettings damaged;
    damaged.LoadPrefs(section_);
    // Entry 1 as saved last, entry 2 unreadable, entry 3 left from the first save, 4 half, 5 whole.
    app::BatchSaveSettings::PluginSettingsMap expected = {{formats[2], u"only"}};
    // Entries are numbered in map order, so the third element of the map is what the first save
    // wrote as entry 3. Should its key be formats[2] itself, the assignment below replaces "only",
    // just as a later entry of the same format wins on load.
    const auto third = std::next(three.begin(), 2);
    expected[third->first] = third->second;
    expected[hbe::AudioFormat::CreateDefaultAudioFormat(2, 96000)] = u"fifth";
    EXPECT_EQ(damaged.GetPluginSettingsMap(), expected);
}

} // namespace
