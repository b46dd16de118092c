/*
 * Checks the preference helpers against the process-wide settings store: sample rate and channel
 * layout lists, recent items and folders, the time and beat defaults, and the switch for
 * processing bypassed effects. A test typically calls a helper, then reads the stored keys
 * directly as well as through the helper, so that both the key names and the round trip are
 * pinned. The fixture loads the XML layer, initialises the application store from an isolated
 * folder and undoes this in reverse order. The bypass flag of the back end and the document
 * handler lie outside that store, so the test that changes them puts them back itself.
 */
#include <gtest/gtest.h>

#include "Preferences/ApplicationSettings.h"
#include "Preferences/PrefUtils.h"
#include "Preferences/SettingsSignals.h"
#include "Preferences/XMLLoader.h"
#include "TempFolders.h"
#include "hbe/PerfSettings.h"
#include "zvmediatypes/utility/BeatInfo.h"
#include "zvmediatypes/utility/TimecodeFormat.h"

using app::ApplicationSettings;
using zvcore::UTF16String;
namespace PrefUtils = app::PrefUtils;

namespace {

// The one store the fixture initialises, so direct reads and writes have to name it.
constexpr auto kApp = ApplicationSettings::ApplicationSettingsFile;
// Sample rates and layouts, built-in and extra, share this section and are told apart by their key
// prefixes only.
const UTF16String kNewAudioFile = u"Root.Prefs.Dialogs.NewAudioFile";
// Used for both the item and the location list. Each keeps its length under the same key, "Count",
// so a test works with one kind at a time.
const UTF16String kRecent = u"Root.Test.Recent";

class PrefUtilsTest : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        // Comes first because the read that follows must already look in the test's own folder.
        IsolatedFolders::SetUp();
        // The store is the process's and keeps its values from one test to the next: a read of
        // the test's own folder, which holds no settings file, starts each test from none.
        ASSERT_TRUE(app::XMLLoader::Load());
        settings.Initialize(true, kApp, nullptr);
    }
    void TearDown() override
    {
        // The store is closed while the XML layer is still loaded and the folders are still in
        // place, the reverse of the set-up.
        settings.Terminate(kApp, false);
        app::XMLLoader::Unload();
        IsolatedFolders::TearDown();
    }
    // Tells whether a key is stored at all; the value and type it reads are thrown away.
    bool Has(const UTF16String& section, const UTF16String& key)
    {
        UTF16String value, type;
        return settings.GetValueAsString(section, key, value, type, kApp);
    }
    // A failed read is reported with the key's name but does not end the test, because EXPECT
    // cannot return a value. The value-initialised T, 0 for a number, then normally fails the
    // caller's comparison too.
    template <typename T>
    T Get(const UTF16String& section, const UTF16String& key)
    {
        T value{};
        EXPECT_TRUE(settings.GetValue(section, key, value, kApp)) << zvcore::UTF16to8(key);
        return value;
    }

    ApplicationSettings& settings = ApplicationSettings::Get();
};

} // namespace

TEST_F(PrefUtilsTest, FirstReadSeedsTheBuiltInSampleRates)
{
    const std::vector<uint32_t> expected = {192000, 176400, 96000, 88200, 64000, 48000, 44100,
                                            32000,  22050,  16000, 11025, 8000,  6000};
    // The leading 1 shows that the read appends to the vector instead of replacing it: 14 entries
    // come back, the 1 and the 13 built-in rates.
    std::vector<uint32_t> rates{1};
    PrefUtils::GetSampleRatesFromSettings(rates, false);
    std::vector<uint32_t> withOld = {1};
    withOld.insert(withOld.end(), expected.begin(), expected.end());
    EXPECT_EQ(rates, withOld);
    // Reading has also written the defaults to the store, with keys numbered from 1: index 0 of
    // the list is SampleRate1, index 12 is SampleRate13.
    EXPECT_EQ(Get<unsigned>(kNewAudioFile, u"CountSampleRates"), 13u);
    EXPECT_EQ(Get<unsigned>(kNewAudioFile, u"SampleRate1"), 192000u);
    EXPECT_EQ(Get<unsigned>(kNewAudioFile, u"SampleRate13"), 6000u);

    // Stored edits survive; the list is read from the settings from now on.
    ASSERT_TRUE(settings.SetValue<unsigned>(kNewAudioFile, u"SampleRate1", 1234u, nullptr, kApp));
    // Needed because the helper appends; without it the old 14 entries would stay in front.
    rates.clear();
    PrefUtils::GetSampleRatesFromSettings(rates, false);
    EXPECT_EQ(rates.front(), 1234u);
    EXPECT_EQ(rates.size(), 13u);
}

TEST_F(PrefUtilsTest, FirstReadSeedsTheBuiltInLayouts)
{
    PrefUtils::ChannelLayoutList layouts;
    PrefUtils::GetAudioChannelLayoutsFromSettings(layouts, false);
    // ASSERT, because the lines below index the list and would run past its end if it were
    // shorter.
    ASSERT_EQ(layouts.size(), 3u);
    EXPECT_EQ(layouts[0], std::make_pair(zvmediatypes::CreateMonoChannelLayout(), UTF16String(u"Mono")));
    EXPECT_EQ(layouts[1], std::make_pair(zvmediatypes::CreateStereoChannelLayout(), UTF16String(u"Stereo")));
    EXPECT_EQ(layouts[2], std::make_pair(zvmediatypes::CreateBroadcast51ChannelLayout(), UTF16String(u"5.1")));
    EXPECT_EQ(Get<unsigned>(kNewAudioFile, u"CountAudioChannelLayouts"), 3u);
    // Key numbers start at 1, so number 2 is the stereo layout at index 1.
    EXPECT_TRUE(Has(kNewAudioFile, u"AudioChannelLayout2_Channels"));

    // A count set back to 0 seeds again.
    ASSERT_TRUE(settings.SetValue<unsigned>(kNewAudioFile, u"CountAudioChannelLayouts", 0u, nullptr, kApp));
    layouts.clear();
    PrefUtils::GetAudioChannelLayoutsFromSettings(layouts, false);
    EXPECT_EQ(layouts.size(), 3u);
}

TEST_F(PrefUtilsTest, ExtraListsHaveNoDefaults)
{
    PrefUtils::ChannelLayoutList layouts;
    std::vector<uint32_t> rates;
    PrefUtils::GetAudioChannelLayoutsFromSettings(layouts, true);
    PrefUtils::GetSampleRatesFromSettings(rates, true);
    EXPECT_TRUE(layouts.empty());
    EXPECT_TRUE(rates.empty());
    // An empty extra list must stay a pure read. Unlike the built-in lists, it leaves no count
    // behind.
    EXPECT_FALSE(Has(kNewAudioFile, u"CountExtraAudioChannelLayouts"));
    EXPECT_FALSE(Has(kNewAudioFile, u"CountExtraSampleRates"));
}

TEST_F(PrefUtilsTest, CommittingFewerExtraEntriesRemovesTheRest)
{
    // Five entries, then two. The new count of 2 would already hide numbers 3 to 5 from a reader,
    // so the keys themselves are checked for removal.
    PrefUtils::CommitExtraSampleRatesToSettings({1, 2, 3, 4, 5});
    PrefUtils::CommitExtraSampleRatesToSettings({7, 8});
    EXPECT_EQ(Get<unsigned>(kNewAudioFile, u"CountExtraSampleRates"), 2u);
    EXPECT_EQ(Get<unsigned>(kNewAudioFile, u"ExtraSampleRate2"), 8u);
    for (const char16_t* key : {u"ExtraSampleRate3", u"ExtraSampleRate4", u"ExtraSampleRate5"})
        EXPECT_FALSE(Has(kNewAudioFile, key));
    std::vector<uint32_t> rates;
    PrefUtils::GetSampleRatesFromSettings(rates, true);
    EXPECT_EQ(rates, (std::vector<uint32_t>{7, 8}));

    const PrefUtils::ChannelLayoutList three = {{zvmediatypes::CreateMonoChannelLayout(), u"a"},
                                                {zvmediatypes::CreateStereoChannelLayout(), u"b"},
                                                {zvmediatypes::Create51ChannelLayout(), u"c"}};
    PrefUtils::CommitExtraAudioChannelLayoutsToSettings(three);
    // The layout that was third is now the only one and is renumbered to 1. Both the channel and
    // the description keys of the higher numbers have to go.
    PrefUtils::CommitExtraAudioChannelLayoutsToSettings({three[2]});
    PrefUtils::ChannelLayoutList layouts;
    PrefUtils::GetAudioChannelLayoutsFromSettings(layouts, true);
    EXPECT_EQ(layouts, PrefUtils::ChannelLayoutList{three[2]});
    EXPECT_FALSE(Has(kNewAudioFile, u"ExtraAudioChannelLayout1_Channels"));
    EXPECT_FALSE(Has(kNewAudioFile, u"ExtraAudioChannelLayout2_Description"));
}

TEST_F(PrefUtilsTest, RecentItemsDropRepeatsAndKeepTheLimit)
{
    struct Case {
        uint32_t max;
        std::vector<UTF16String> stored;
    } cases[] = {
        {2, {u"A", u"B"}},
        {4, {u"A", u"B", u"C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        // Fills Item1 to Item4 before each case, so that what the next commit leaves behind can be
        // seen.
        PrefUtils::CommitRecentItemsToSettings({u"x1", u"x2", u"x3", u"x4"}, kRecent, kApp, 4);
        // With a maximum of 2, A and B fill the list, and the old Item4 lies beyond the range that
        // is cleared, so it stays. With 4, the second A is skipped without using up a place, C
        // becomes the third item and Item4 is removed.
        PrefUtils::CommitRecentItemsToSettings({u"A", u"B", u"A", u"C"}, kRecent, kApp, c.max);
        EXPECT_EQ(Get<unsigned>(kRecent, u"Count"), c.stored.size());
        std::vector<UTF16String> items;
        PrefUtils::GetRecentItemsFromSettings(items, kRecent, kApp, 1); // the maximum is not used here
        EXPECT_EQ(items, c.stored);
        // Entries are removed from the count up to the maximum only.
        EXPECT_EQ(Has(kRecent, u"Item4"), c.max < 4);
    }
    // Case matters.
    PrefUtils::CommitRecentItemsToSettings({u"a", u"A"}, kRecent, kApp, 5);
    std::vector<UTF16String> items;
    PrefUtils::GetRecentItemsFromSettings(items, kRecent, kApp, 5);
    EXPECT_EQ(items, (std::vector<UTF16String>{u"a", u"A"}));
}

TEST_F(PrefUtilsTest, RecentLocationsAreNormalisedAndMustExist)
{
    // Real folders are needed, since the reading helper leaves out paths that do not exist.
    const std::filesystem::path one = DocumentsDir() / "one";
    const std::filesystem::path two = DocumentsDir() / "two";
    std::filesystem::create_directories(one);
    std::filesystem::create_directories(two);
    const UTF16String oneText = zvcore::UTF8to16(one.string());
    const UTF16String twoText = zvcore::UTF8to16(two.string());

    // The trailing "/" and "/./" are stripped before repeats are looked for, so the first two
    // entries become one and the count is 2, not 3.
    PrefUtils::CommitRecentLocationsToSettings({oneText + u"/", oneText, twoText + u"/./"}, kRecent, kApp, 5);
    EXPECT_EQ(Get<unsigned>(kRecent, u"Count"), 2u);
    EXPECT_EQ(Get<UTF16String>(kRecent, u"Location1"), oneText);
    EXPECT_EQ(Get<UTF16String>(kRecent, u"Location2"), twoText);

    // Only the read filters: the vanished folder is missing from the result while its key stays
    // stored.
    std::filesystem::remove(one);
    std::vector<UTF16String> locations;
    PrefUtils::GetRecentLocationsFromSettings(locations, kRecent, kApp, 5);
    EXPECT_EQ(locations, std::vector<UTF16String>{twoText});
    EXPECT_TRUE(Has(kRecent, u"Location1")); // until the next commit

    // Entries up to the tenth are removed, whatever the maximum.
    for (int n = 1; n <= 10; ++n)
        ASSERT_TRUE(settings.SetValue(kRecent, u"Location" + zvcore::UTF8to16(std::to_string(n)), twoText, nullptr, kApp));
    // Location10 goes although the maximum is 2. This differs from recent items, where clearing
    // stops at the maximum.
    PrefUtils::CommitRecentLocationsToSettings({twoText}, kRecent, kApp, 2);
    EXPECT_TRUE(Has(kRecent, u"Location1"));
    EXPECT_FALSE(Has(kRecent, u"Location2"));
    EXPECT_FALSE(Has(kRecent, u"Location10"));
}

TEST_F(PrefUtilsTest, CommitSendsOneNotification)
{
    int notifications = 0;
    // The slot refers to a local counter, so the connection must end with the test; the store and
    // its signals live on.
    boost::signals2::scoped_connection c =
        settings.GetSectionChangedSignal(kRecent, kApp)->connect([&](void*) { ++notifications; });
    // Three items and a count are written, yet listeners hear of the section once, after a single
    // commit.
    PrefUtils::CommitRecentItemsToSettings({u"A", u"B", u"C"}, kRecent, kApp, 3);
    EXPECT_EQ(notifications, 1);
}

TEST_F(PrefUtilsTest, CustomFrameRateIsClampedWhenRead)
{
    // With nothing stored the default of 12 applies.
    EXPECT_EQ(app::GetDefaultCustomFramerate(), 12);
    // Pairs of stored and returned value. The range is 2 to 1000 with both ends allowed: 0 and -7
    // give 2, 5000 gives 1000, and 25 passes unchanged.
    const std::pair<int, int> cases[] = {{0, 2}, {5000, 1000}, {2, 2}, {1000, 1000}, {25, 25}, {-7, 2}};
    for (auto [stored, read] : cases) {
        ASSERT_TRUE(settings.SetValue<int>(u"Root.Prefs.Time", u"CustomFPS", stored, nullptr, kApp));
        EXPECT_EQ(app::GetDefaultCustomFramerate(), read) << stored;
    }
}

TEST_F(PrefUtilsTest, TimeAndBeatInfoDefaultsAndRoundTrip)
{
    zvmediatypes::utility::TimecodeFormat format{};
    int current = 0, custom = 0;
    zvmediatypes::utility::BeatInfo beat;
    app::GetDefaultTimeAndBeatInfo(format, current, custom, beat);
    EXPECT_EQ(int(format), 0);
    EXPECT_EQ(current, 30);
    EXPECT_EQ(custom, 12);
    EXPECT_EQ(beat.ticksPerQuarterNote, 16);
    EXPECT_EQ(beat.tempo, 120.0);
    EXPECT_EQ(beat.beatsPerBar, 4);
    EXPECT_EQ(beat.noteLength, 4);

    // Only the address matters: it is handed over as the sender and must reach the slot unchanged,
    // so that a listener can recognise its own change.
    int senderTag = 0;
    void* seen = nullptr;
    int notifications = 0;
    boost::signals2::scoped_connection c = settings.GetSectionChangedSignal(u"Root.Prefs.Time", kApp)->connect(
        [&](void* sender) {
            seen = sender;
            ++notifications;
        });
    zvmediatypes::utility::BeatInfo stored = beat;
    stored.tempo = 96.5;
    // The custom rate of 5000 is out of range on purpose: it is stored as it is and comes back as
    // 1000.
    app::SetDefaultTimeAndBeatInfo(zvmediatypes::utility::TimecodeFormat(3), 25, 5000, stored, &senderTag);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(seen, &senderTag);
    app::GetDefaultTimeAndBeatInfo(format, current, custom, beat);
    EXPECT_EQ(int(format), 3);
    EXPECT_EQ(current, 25);
    EXPECT_EQ(custom, 1000);
    EXPECT_EQ(beat, stored);
    EXPECT_EQ(Get<int>(u"Root.Prefs.Time", u"CustomFPS"), 5000); // stored unchecked
}

TEST_F(PrefUtilsTest, BypassedEffectsPreference)
{
    // The flag belongs to the process and may hold either value here, so the test works with this
    // value and its opposite and ends on the one it found.
    const bool saved = hbe::perf::GetShouldProcessEffectsWhenBypassed();
    std::vector<bool> handed;
    PrefUtils::SetProcessBypassDocumentHandler([&handed](bool process) { handed.push_back(process); });

    // The back end's value already: nothing at all happens.
    PrefUtils::UpdateForProcessBypassedEffectsDuringPlayback(saved);
    EXPECT_TRUE(handed.empty());

    // The opposite is stored so that initialising finds a difference to act on; an equal value
    // would change nothing, as shown above.
    ASSERT_TRUE(settings.SetValue<bool>(u"Root.Prefs.Data", u"ProcessBypassedEffectsDuringPlayback", !saved, nullptr, kApp));
    PrefUtils::InitializeProcessBypassedEffectsDuringPlayback();
    EXPECT_EQ(hbe::perf::GetShouldProcessEffectsWhenBypassed(), !saved);
    // Besides setting the back end, the change is handed to the document handler exactly once.
    EXPECT_EQ(handed, std::vector<bool>{!saved});

    // An empty handler removes the one above, which refers to a local vector and must not outlive
    // it. The update that follows shows that the back end is still set when no handler is there.
    PrefUtils::SetProcessBypassDocumentHandler({});
    PrefUtils::UpdateForProcessBypassedEffectsDuringPlayback(saved);
    EXPECT_EQ(hbe::perf::GetShouldProcessEffectsWhenBypassed(), saved);
    EXPECT_EQ(handed.size(), 1u);
}
