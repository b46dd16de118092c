#include <gtest/gtest.h>

#include "Asset/Asset.h"
#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Preferences/ApplicationSettings.h"
#include "Racks/EffectsRackContext.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/PreRenderState.h"
#include "zvcore/threads/Threads.h"
#include "zvundo/StateRestorer.h"

namespace {

using app::EffectsRackContext;

class PlainDocument : public app::Document {
public:
    PlainDocument() : Document(u"PlainDocument", kDocumentCreation_None) {}
    const zvcore::utility::Guid& GetType() const override
    {
        static const zvcore::utility::Guid type = zvcore::utility::Guid::FromString("3F1C9A52-6B0E-4D7A-9E21-58C4B7D0A613");
        return type;
    }
    boost::intrusive_ptr<app::Asset> GetAsset() override { return nullptr; }
    int64_t GetDuration() const override { return 0; }

private:
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList&) const override {}
};

class EffectsRackContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        app::ApplicationSettings::Get().Initialize(false, kFile, nullptr);
    }
    void TearDown() override
    {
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
    auto factory = [&made] {
        ++made;
        return boost::intrusive_ptr<zvundo::StateRestorer>(new zvundo::StateRestorer);
    };

    context.SetContext(document, rack, state, factory);
    EXPECT_EQ(context.GetDocument(), document);
    EXPECT_EQ(context.GetRack(), rack);
    EXPECT_EQ(context.GetPreRenderState(), state);
    EXPECT_TRUE(context.GetStateRestorer());
    EXPECT_EQ(made, 1);

    // The same three again: the factory stays, even though none is given.
    context.SetContext(document, rack, state, {});
    EXPECT_TRUE(context.GetStateRestorer());
    EXPECT_EQ(made, 2);

    // Another rack: everything is replaced, and the empty factory clears it.
    context.SetContext(document, hbe::AudioHvCompRack::Create(u"Other"), state, {});
    EXPECT_NE(context.GetRack(), rack);
    EXPECT_FALSE(context.GetStateRestorer());
    EXPECT_EQ(made, 2);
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
    manager.SetActiveDocument(second);
    EXPECT_EQ(context.GetDocument(), second);

    manager.RemoveDocuments({first, second});
    EXPECT_FALSE(context.GetDocument());
    EXPECT_FALSE(context.GetRack());
    EXPECT_EQ(second->RefCount(), 1) << "only the test holds it";
}

} // namespace
