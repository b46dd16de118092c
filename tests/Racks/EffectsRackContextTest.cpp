/*
 * Tests the one shared rack context that the program reaches through GetInstance: which document,
 * rack and render state it holds, and how an effect action gets into the document's undo history.
 * The context lives on from test to test, so the fixture empties it at the end of each one and
 * brings the application settings up and down around it. Signals are checked by counting calls,
 * and the restorer factory by counting what it makes. A minimal document and an action with empty
 * undo and redo keep the results down to what the context itself does.
 */
#include <gtest/gtest.h>

#include "Asset/Asset.h"
#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Preferences/ApplicationSettings.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentStateMaintainer.h"
#include "Racks/EffectsRackContext.h"
#include "Racks/EffectsRackContextSignals.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/PreRenderState.h"
#include "zvcore/threads/Threads.h"
#include "zvundo/Action.h"
#include "zvundo/StateRestorer.h"

namespace {

using app::EffectsRackContext;

// The smallest document the context accepts: it has no asset and writes nothing for crash
// recovery. Its fixed duration of 1000 is what the posting test later finds as the length of the
// action region.
class PlainDocument : public app::Document {
public:
    PlainDocument() : Document(u"PlainDocument", kDocumentCreation_None) {}
    const zvcore::utility::Guid& GetType() const override
    {
        static const zvcore::utility::Guid type = zvcore::utility::Guid::FromString("3F1C9A52-6B0E-4D7A-9E21-58C4B7D0A613");
        return type;
    }
    boost::intrusive_ptr<app::Asset> GetAsset() override { return nullptr; }
    int64_t GetDuration() const override { return 1000; }

private:
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList&) const override {}
};

/// Counts a context signal.
struct SignalCounter {
    // The slot captures this, so a counter has to stay where it was built. The connection is
    // declared after the count and is therefore destroyed first, which means no late signal can
    // touch a count that is gone.
    explicit SignalCounter(app::EffectsRackContextSignal& signal) : connection(signal.connect([this] { ++count; })) {}
    int count = 0;
    boost::signals2::scoped_connection connection;
};

/// Does nothing; undo and redo are left to the restorers around it.
class PlainAction : public zvundo::Action {
public:
    PlainAction() : Action(true, false, u"Plain") {}

protected:
    void RedoSelf() override {}
    void UndoSelf() override {}
};

class EffectsRackContextTest : public ::testing::Test {
protected:
    // The calling thread is registered as the main thread before the settings are initialised. The
    // mode test reads and writes these settings through the same file constant.
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        app::ApplicationSettings::Get().Initialize(false, kFile, nullptr);
    }
    void TearDown() override
    {
        // The context outlives the test, so its references to the document, rack and state are
        // dropped here, before the settings end. The last test depends on this: it posts to the
        // context without setting a document and expects a refusal.
        EffectsRackContext::GetInstance().SetContext(nullptr, nullptr, nullptr, {});
        app::ApplicationSettings::Get().Terminate(kFile, false);
    }
    static constexpr auto kFile = app::ApplicationSettings::ApplicationSettingsFile;
};

TEST_F(EffectsRackContextTest, TheFactoryIsReplacedOnlyWithTheContext)
{
    EffectsRackContext& context = EffectsRackContext::GetInstance();
    boost::intrusive_ptr<app::Document> document(new PlainDocument);
    boost::intrusive_ptr<hbe::AudioHvCompRack> rack = hbe::AudioHvCompRack::Create(u"Rack");
    boost::intrusive_ptr<hbe::PreRenderState> state(new hbe::PreRenderState);
    int made = 0;
    // Each call raises made, so the test can tell when the context really asks for a restorer.
    auto factory = [&made] {
        ++made;
        return boost::intrusive_ptr<zvundo::StateRestorer>(new zvundo::StateRestorer);
    };
    // Connected before the first SetContext, so that the first setting counts as change number
    // one.
    SignalCounter changes(context.GetContextChangedSignal());

    context.SetContext(document, rack, state, factory);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(context.GetDocument(), document);
    EXPECT_EQ(context.GetRack(), rack);
    EXPECT_EQ(context.GetPreRenderState(), state);
    // The factory runs on request: one GetStateRestorer brings made to 1, so SetContext itself did
    // not call it.
    EXPECT_TRUE(context.GetStateRestorer());
    EXPECT_EQ(made, 1);

    // The same three again: nothing is announced, and the factory stays, even though none (or
    // another) is given.
    context.SetContext(document, rack, state, {});
    // This factory would return null and leave made alone. The non-null restorer and the count of
    // 2 below show that the first factory is still the one in use.
    context.SetContext(document, rack, state, [] { return boost::intrusive_ptr<zvundo::StateRestorer>(); });
    EXPECT_EQ(changes.count, 1);
    EXPECT_TRUE(context.GetStateRestorer());
    EXPECT_EQ(made, 2);

    // Another rack: everything is replaced, and the empty factory clears it.
    context.SetContext(document, hbe::AudioHvCompRack::Create(u"Other"), state, {});
    // The document and the state are the same as before, so a single differing member is enough to
    // replace the whole context and raise the signal a second time.
    EXPECT_NE(context.GetRack(), rack);
    EXPECT_FALSE(context.GetStateRestorer());
    EXPECT_EQ(made, 2);
    EXPECT_EQ(changes.count, 2);
}

TEST_F(EffectsRackContextTest, LetsGoOfTheDocumentThatStopsBeingActive)
{
    EffectsRackContext& context = EffectsRackContext::GetInstance();
    app::DocumentManager& manager = app::DocumentManager::Get();
    boost::intrusive_ptr<app::Document> first(new PlainDocument), second(new PlainDocument);
    manager.AddDocuments({first, second});
    manager.SetActiveDocument(first);
    context.SetContext(first, hbe::AudioHvCompRack::Create(), nullptr, {});

    // Another document's change leaves the context alone.
    context.SetContext(second, nullptr, nullptr, {});
    // The document that stops being active here is first, but the context has moved on to second,
    // so it has nothing to let go of.
    manager.SetActiveDocument(second);
    EXPECT_EQ(context.GetDocument(), second);

    // Now the active document itself goes, and the context drops it. The reference count of 1
    // below proves that neither the manager nor the context still holds second.
    manager.RemoveDocuments({first, second});
    EXPECT_FALSE(context.GetDocument());
    EXPECT_FALSE(context.GetRack());
    EXPECT_EQ(second->RefCount(), 1) << "only the test holds it";
}

TEST_F(EffectsRackContextTest, TheModeIsKeptInTheSettingsAndReadByTheNextContext)
{
    app::ApplicationSettings& settings = app::ApplicationSettings::Get();
    // After a reset the next GetInstance gives a new context that takes its mode from the
    // settings. That is why the instance is fetched again in every statement here and not kept in
    // a reference.
    EffectsRackContext::ResetInstanceForTesting();
    EXPECT_EQ(EffectsRackContext::GetInstance().GetMultitrackMode(), EffectsRackContext::kMultitrackMode_Track)
        << "a fresh installation edits the tracks' racks";

    SignalCounter modes(EffectsRackContext::GetInstance().GetMultitrackModeChangedSignal());
    EffectsRackContext::GetInstance().SetMultitrackMode(EffectsRackContext::kMultitrackMode_Clip);
    EffectsRackContext::GetInstance().SetMultitrackMode(EffectsRackContext::kMultitrackMode_Clip);
    EXPECT_EQ(modes.count, 1) << "the same mode again is no change";
    bool clip = false;
    ASSERT_TRUE(settings.GetValue<bool>(app::kSection_RootPrefsMultitrack, u"EffectsRackModeIsClip", clip, kFile));
    EXPECT_TRUE(clip);

    EffectsRackContext::ResetInstanceForTesting();
    EXPECT_EQ(EffectsRackContext::GetInstance().GetMultitrackMode(), EffectsRackContext::kMultitrackMode_Clip);
    // Going back to Track must write false over the stored true. It also leaves the shared context
    // in the mode it started with.
    EffectsRackContext::GetInstance().SetMultitrackMode(EffectsRackContext::kMultitrackMode_Track);
    ASSERT_TRUE(settings.GetValue<bool>(app::kSection_RootPrefsMultitrack, u"EffectsRackModeIsClip", clip, kFile));
    EXPECT_FALSE(clip);
}

TEST_F(EffectsRackContextTest, WithoutAFactoryAnActionIsPostedBetweenTwoDocumentMaintainers)
{
    EffectsRackContext& context = EffectsRackContext::GetInstance();
    boost::intrusive_ptr<app::Document> document(new PlainDocument);
    context.SetContext(document, hbe::AudioHvCompRack::Create(), nullptr, {});
    // A region of 100 and 50 differs from the whole document, 0 and 1000, so the restoring done
    // while posting becomes visible below.
    document->SetActionRegion(100, 50);
    const boost::intrusive_ptr<zvundo::Action> action(new PlainAction);

    // Posting also carries the action out and enters it in the document's own undo history, which
    // the next two checks show.
    ASSERT_TRUE(context.PostEffectAction(action));
    EXPECT_TRUE(action->IsDone());
    EXPECT_EQ(document->GetUndoer()->CouldUndoAction(), action);
    // With no factory the context makes the restorers itself. They have to be two separate
    // objects, one for each side of the action.
    const auto* before = dynamic_cast<app::DocumentStateMaintainer*>(action->GetBeforeRestorer().get());
    const auto* after = dynamic_cast<app::DocumentStateMaintainer*>(action->GetAfterRestorer().get());
    ASSERT_TRUE(before && after);
    EXPECT_NE(before, after);
    EXPECT_EQ(document->GetActionRegionLeft(), 0) << "the first maintainer was restored at once";
    EXPECT_EQ(document->GetActionRegionLength(), 1000);

    // The region is moved away again. Without this the values after Undo would already be 0 and
    // 1000, and the check would prove nothing.
    document->SetActionRegion(100, 50);
    ASSERT_TRUE(document->GetUndoer()->Undo());
    EXPECT_EQ(document->GetActionRegionLeft(), 0);
    EXPECT_EQ(document->GetActionRegionLength(), 1000);
    document->SetDocumentReadyForClose(); // the history's maintainers hold the document
}

TEST_F(EffectsRackContextTest, NothingIsPostedWithoutADocumentOrAnAction)
{
    EffectsRackContext& context = EffectsRackContext::GetInstance();
    const boost::intrusive_ptr<zvundo::Action> action(new PlainAction);
    EXPECT_FALSE(context.PostEffectAction(action)) << "the context has no document";
    // The static overload takes the document as an argument and refuses a null one just as the
    // member does.
    EXPECT_FALSE(EffectsRackContext::PostEffectAction(nullptr, action));
    // A refused post leaves the action untouched: not carried out, and with no restorer attached.
    EXPECT_FALSE(action->IsDone());
    EXPECT_FALSE(action->GetBeforeRestorer());
    boost::intrusive_ptr<app::Document> document(new PlainDocument);
    EXPECT_FALSE(EffectsRackContext::PostEffectAction(document, nullptr));
}

} // namespace
