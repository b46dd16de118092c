/*
 * Checks the two jobs of the session handler: turning stored configuration text into presets and
 * back, and following the active document with its clip selection. The text tests call static
 * functions and need no session. The others use a fixture that registers a session with the
 * document manager, then activate it and watch the notices and clip models that come out. Reports
 * caused by added clips go through the main queue, so those tests run the queue until idle before
 * they count.
 */
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Document/DocumentManager.h"
#include "AsyncTestOperations.h"
#include "SessionTestSupport.h"
#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/SessionHandler.h"
#include "tonewise/TonewiseConstants.h"

namespace tw = app::Tonewise;

namespace {

using Presets = tw::SessionHandler::Presets;

// Table test for the parser: text it can read gives a number of presets, and text it cannot read
// throws, so a caller has to be ready to catch.
TEST(TonewiseConfigurations, StoredTextReadsAsTheListItHolds)
{
    struct Case {
        const char* what;
        std::string text;
        size_t presets;
        bool throws;
    };
    // The models come as a list of name and value pairs, which, unlike an object, can hold
    // model_pan twice without breaking JSON's habits.
    const std::string one = R"([{"Guid":"4c5a3f5e-1111-4222-8333-444455556666","Name":"Mine",)"
                            R"("PresetData":{"ModeID":"mode_music","Models":[["model_pan",{"x":1}],["model_pan",{"x":2}]]}}])";
    // Length 3 on the "[]" literal takes in its terminating NUL. A stray element such as 7 still
    // counts as a preset, so [7,{"Name":"A"}] gives 2, whereas a known field of the wrong kind
    // rejects the whole text. The last row nests 100 arrays, well formed but past the accepted
    // depth.
    const Case cases[] = {
        {"an empty list", "[]", 0, false},
        {"an empty list with its NUL", std::string("[]", 3), 0, false},
        {"wrapped", R"({"SerializerWrappedObject":[{"Name":"A"},{"Name":"B"}]})", 2, false},
        {"an element that is no object", R"([7,{"Name":"A"}])", 2, false},
        {"models as pairs", one, 1, false},
        {"not JSON", "not JSON", 0, true},
        {"a name of another kind", R"([{"Name":5}])", 0, true},
        {"models of another kind", R"([{"PresetData":{"Models":"x"}}])", 0, true},
        {"a top level of another kind", R"({"Name":"A"})", 0, true},
        {"too deep", std::string(100, '[') + std::string(100, ']'), 0, true},
    };
    for (const Case& c : cases) {
        // The count is not looked at for a throwing row, since no list is returned.
        if (c.throws) {
            EXPECT_ANY_THROW(tw::SessionHandler::ParseConfigurations(c.text)) << c.what;
            continue;
        }
        const Presets presets = tw::SessionHandler::ParseConfigurations(c.text);
        EXPECT_EQ(presets.size(), c.presets) << c.what;
    }
    const Presets read = tw::SessionHandler::ParseConfigurations(one);
    // Fatal on purpose, as are the count checks below: the lines after them index into the list
    // and the model map.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "Mine");
    EXPECT_EQ(read[0].data.modeID, "mode_music");
    ASSERT_EQ(read[0].data.models.count("model_pan"), 1u);
    int64_t x = 0;
    EXPECT_TRUE(read[0].data.models.at("model_pan").GetValue("x", x));
    EXPECT_EQ(x, 1) << "a repeated key keeps its first entry";
    // Written back, the pairs become an object.
    EXPECT_NE(tw::SessionHandler::FormatConfigurations(read).find(R"("Models":{"model_pan":{"x":1}})"),
              std::string::npos);
}

// Round trip over a preset with a number, a UTF-16 string, a nested list and an empty property
// list, so a type lost in the text would show as a difference.
TEST(TonewiseConfigurations, APresetWrittenAndReadBackIsTheSame)
{
    tonewise::Preset<tonewise::ConfigPresetData> preset;
    preset.presetGuid = zvcore::utility::Guid::Create();
    preset.typeGuid = zvcore::utility::Guid::Create();
    preset.name = "Podcast voice";
    preset.data.modeID = "mode_dialogue";
    zvcore::proplist::PropList clarity;
    clarity.SetValue("amount", 0.75);
    clarity.SetValue("label", u"warm");
    clarity.NewSubList("EQ")->SetValue("on", true);
    preset.data.models["model_clarity"] = clarity;
    preset.data.models["model_pan"] = zvcore::proplist::PropList();
    // The second preset is left at its defaults, so unset GUIDs and empty names have to survive
    // the trip too.
    const Presets written{preset, tonewise::Preset<tonewise::ConfigPresetData>()};
    const std::string text = tw::SessionHandler::FormatConfigurations(written);
    EXPECT_NE(text.find(R"("Version":1)"), std::string::npos);
    EXPECT_EQ(tw::SessionHandler::ParseConfigurations(text), written);
}

class TonewiseSessionHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = sessiontest::NewSession(48000 * 20);
        track = sessiontest::AddTrack(session);
        first = sessiontest::AddClip(session, track, 0, 48000);
        second = sessiontest::AddClip(session, track, 96000, 144000);
        app::DocumentManager::Get().AddDocuments({session});
    }
    // The document is deactivated before it is removed, so the manager is not left with an active
    // document it no longer lists.
    void TearDown() override
    {
        app::DocumentManager::Get().SetActiveDocument(nullptr);
        app::DocumentManager::Get().RemoveDocument(session);
    }

    sessiontest::SessionPtr session;
    sessiontest::TrackPtr track;
    sessiontest::ClipPtr first, second;
};

TEST_F(TonewiseSessionHandler, FollowsTheActiveSessionAndItsSelection)
{
    // Made while no document is active, so everything it learns about the session has to come from
    // the activation below.
    boost::intrusive_ptr<tw::SessionHandler> handler = new tw::SessionHandler();
    EXPECT_FALSE(handler->HasSession());
    std::vector<std::pair<bool, bool>> notices;
    boost::signals2::scoped_connection c =
        handler->RegisterForSessionChanges([&](bool has, bool deactivating) { notices.emplace_back(has, deactivating); });
    app::DocumentManager::Get().SetActiveDocument(session);
    EXPECT_TRUE(handler->HasSession());
    EXPECT_EQ(handler->GetDocument(), session);
    EXPECT_EQ(notices.back(), std::make_pair(true, false));

    int selections = 0;
    boost::signals2::scoped_connection s = handler->RegisterForSelectionChanges(
        [&](const tonewise::ClipModelList& models) { selections += int(models.size()); });
    // The second clip is put first on purpose: the models must follow the order of the selection,
    // not the order on the timeline.
    session->GetClipSelectionManager()->ReplaceSelection({second, first}, true);
    // Sizes are added up, so one report of two models gives 2 and a repeated report would give 4.
    EXPECT_EQ(selections, 2);
    const tonewise::ClipModelList selected = handler->GetSelectedClipModels();
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(static_cast<tw::MixTypeClipModel*>(selected.front().get())->GetClip(), second);
    // Two models of one clip are different objects, so compare the clips they hold and not the
    // model pointers.
    EXPECT_NE(handler->GetSelectedClipModels().front(), selected.front()) << "new models every time";
    EXPECT_EQ(handler->GetAllClipModels().size(), 2u);

    EXPECT_TRUE(handler->SelectClipModels({selected.back()}));
    EXPECT_EQ(session->GetClipSelectionManager()->GetSelection().size(), 1u);
    // The answer tells whether anything was selected. An empty list returns false and still clears
    // the selection.
    EXPECT_FALSE(handler->SelectClipModels({}));
    EXPECT_TRUE(session->GetClipSelectionManager()->GetSelection().empty());

    Presets presets;
    EXPECT_FALSE(handler->GetConfigurations(presets)) << "nothing stored";
    // Text that is present but unreadable counts as stored: the call returns true with an empty
    // list and lets no exception out.
    session->SetProperty(tonewise::kSessionPropertyKey_Configurations, "not JSON");
    EXPECT_TRUE(handler->GetConfigurations(presets));
    EXPECT_TRUE(presets.empty());
    tonewise::Preset<tonewise::ConfigPresetData> mine;
    mine.name = "Mine";
    // False here does not mean that nothing was saved, as the read that follows finds the preset.
    EXPECT_FALSE(handler->SetConfigurations({mine}, false));
    ASSERT_TRUE(handler->GetConfigurations(presets));
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].name, "Mine");

    handler->SetSessionSignalingSuspended(true);
    notices.clear();
    // Muting stops only the notices. The handler still lets go of the session, so its selection is
    // empty and storing configurations is refused.
    app::DocumentManager::Get().SetActiveDocument(nullptr);
    EXPECT_TRUE(notices.empty()) << "muted";
    EXPECT_FALSE(handler->HasSession());
    EXPECT_TRUE(handler->GetSelectedClipModels().empty());
    EXPECT_FALSE(handler->SetConfigurations({mine}, true));
    handler->SetSessionSignalingSuspended(false);
    app::DocumentManager::Get().SetActiveDocument(session);
    app::DocumentManager::Get().SetActiveDocument(nullptr);
    // Leaving a session sends two notices: first (true, true), with the session still there and
    // about to go, then (false, false) once it is gone. Listeners can use the first to finish work
    // on the old session.
    EXPECT_EQ(notices, (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}, {false, false}}));
}

// Filling a track with clips while clips are selected: the selection is reported again once the
// clips are in, not once per clip (each report builds a model per selected clip).
TEST_F(TonewiseSessionHandler, ReportsTheSelectionOnceForARunOfAddedClips)
{
    app::DocumentManager::Get().SetActiveDocument(session);
    boost::intrusive_ptr<tw::SessionHandler> handler = new tw::SessionHandler();
    // Selected before the listener is connected, so this change is not among the reports counted
    // below.
    session->GetClipSelectionManager()->ReplaceSelection({first, second}, true);
    std::vector<size_t> reports;
    boost::signals2::scoped_connection s = handler->RegisterForSelectionChanges(
        [&](const tonewise::ClipModelList& models) { reports.push_back(models.size()); });
    // Each clip is 24000 samples long and starts 48000 after the one before, so the 50 clips never
    // overlap each other or the two selected ones.
    for (int c = 0; c < 50; ++c)
        sessiontest::AddClip(session, track, 200000 + c * 48000, 224000 + c * 48000);
    asynctest::MainQueue().RunUntilIdle();
    // The braces make a list with the single element 2: one report, covering the two clips still
    // selected.
    EXPECT_EQ(reports, std::vector<size_t>{2});

    // A selection change while a report waits is reported at once and takes its place.
    reports.clear();
    // Adding the clip leaves a report waiting, and the selection change comes before the queue has
    // run. Without the replacement there would be a second entry after the queue is drained.
    const sessiontest::ClipPtr added = sessiontest::AddClip(session, track, 9000000, 9048000);
    session->GetClipSelectionManager()->ReplaceSelection({added}, true);
    asynctest::MainQueue().RunUntilIdle();
    EXPECT_EQ(reports, std::vector<size_t>{1});

    // A handler let go with a report waiting reports nothing.
    sessiontest::AddClip(session, track, 9100000, 9148000);
    s.disconnect();
    // The test's reference goes while the queued report is still pending, so the queue then runs
    // work whose handler has been let go.
    handler.reset();
    EXPECT_NO_FATAL_FAILURE(asynctest::MainQueue().RunUntilIdle());
    EXPECT_EQ(reports, std::vector<size_t>{1});
}

} // namespace
