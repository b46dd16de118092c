#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Document/DocumentManager.h"
#include "SessionTestSupport.h"
#include "Tonewise/ActionExecutor.h"
#include "Tonewise/PresetHandlerAdapter.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "tonewise/TonewiseConstants.h"

namespace tw = app::Tonewise;

namespace {

/// Counts its runs; throws on redo when asked.
class CountingAction : public zvundo::Action {
public:
    explicit CountingAction(bool throws = false) : zvundo::Action(true, false, u"Count"), throws_(throws) {}
    int done = 0;

protected:
    void RedoSelf() override
    {
        if (throws_)
            throw std::runtime_error("redo failed");
        ++done;
    }
    void UndoSelf() override { --done; }

private:
    bool throws_;
};

TEST(TonewiseActionExecutor, GivesEachLibraryTypeItsHistoryType)
{
    const std::pair<zvcore::UTF16String, zvcore::UTF16String> table[] = {
        {tonewise::kActionType_SetMixTypeModelParam, app::kHistoryActionType_Metadata},
        {tonewise::kActionType_SetSectionModelParam, app::kHistoryActionType_AudioFilter},
        {tonewise::kActionType_SetClipLoudness, app::kHistoryActionType_GainChange},
        {u"X;Other", u"X;Other"},
    };
    EXPECT_EQ(app::kHistoryActionType_Metadata, u"M;Dialog");
    for (const auto& [given, recorded] : table) {
        boost::intrusive_ptr<CountingAction> action = new CountingAction();
        action->SetActionType(given);
        const boost::intrusive_ptr<zvundo::Action> wrapper = tw::ActionExecutor::Prepare(action);
        ASSERT_TRUE(wrapper);
        EXPECT_NE(wrapper.get(), action.get()) << "the playback-safe wrapper runs, not the action";
        EXPECT_EQ(wrapper->GetActionType(), recorded);
        EXPECT_EQ(wrapper->GetActionString(), u"Count");
    }
}

TEST(TonewiseActionExecutor, BracketsEveryExecutionWithTwoNotices)
{
    boost::intrusive_ptr<tw::ActionExecutor> executor = new tw::ActionExecutor();
    std::vector<std::pair<bool, bool>> notices;
    boost::signals2::scoped_connection c =
        executor->RegisterForActionExecution([&](bool starting, bool flag) { notices.emplace_back(starting, flag); });
    app::DocumentManager::Get().SetActiveDocument(nullptr);
    boost::intrusive_ptr<CountingAction> action = new CountingAction();
    EXPECT_FALSE(executor->ExecuteAction(action)) << "no document takes it";
    EXPECT_EQ(action->done, 0);
    EXPECT_EQ(notices, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}}));

    notices.clear();
    EXPECT_TRUE(executor->ExecuteActionWithoutUndo(action, false));
    EXPECT_EQ(notices, (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}}));

    notices.clear();
    EXPECT_THROW(executor->ExecuteActionWithoutUndo(new CountingAction(true), true), std::runtime_error);
    EXPECT_EQ(notices, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}})) << "the end notice first";
}

TEST(TonewiseActionExecutor, OneUndoTakesTheWholeWrapperBack)
{
    sessiontest::SessionPtr session = sessiontest::NewSession(48000);
    app::DocumentManager::Get().AddDocuments({session});
    app::DocumentManager::Get().SetActiveDocument(session);
    boost::intrusive_ptr<tw::ActionExecutor> executor = new tw::ActionExecutor();
    boost::intrusive_ptr<CountingAction> action = new CountingAction();
    action->SetActionType(tonewise::kActionType_SetMixTypeModelParam);
    const size_t before = session->GetUndoer()->size();
    ASSERT_TRUE(executor->ExecuteAction(action));
    EXPECT_EQ(action->done, 1);
    EXPECT_EQ(session->GetUndoer()->size(), before + 1);
    ASSERT_TRUE(session->GetUndoer()->CouldUndoAction());
    EXPECT_EQ(session->GetUndoer()->CouldUndoAction()->GetActionType(), u"M;Dialog");
    EXPECT_TRUE(session->GetUndoer()->Undo());
    EXPECT_EQ(action->done, 0);
    app::DocumentManager::Get().SetActiveDocument(nullptr);
    app::DocumentManager::Get().RemoveDocument(session);
}

TEST(TonewisePresetHandlerAdapter, AnswersFromThePresetStore)
{
    boost::intrusive_ptr<tw::PresetHandlerAdapter> adapter = new tw::PresetHandlerAdapter();
    EXPECT_FALSE(adapter->GetPresetsForID(u""));
    const auto first = adapter->GetPresetsForID(u"hv.Reverb");
    const auto second = adapter->GetPresetsForID(u"hv.Reverb");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(&first->GetPropList(), &second->GetPropList());
}

} // namespace
