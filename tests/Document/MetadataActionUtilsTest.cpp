// Whether a direct marker edit enters the document's history: the preference, the state maintainer
// it is posted with, and a document that has lost its history.
#include <gtest/gtest.h>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentStateMaintainer.h"
#include "Document/MetadataActionUtils.h"
#include "DocumentTestSupport.h"
#include "Metadata/MarkerAddDeleteAction.h"
#include "Metadata/Metadata.h"
#include "Preferences/ApplicationSettings.h"
#include "TestDocument.h"
#include "Undo/MultiUndoer.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "zvcore/threads/Threads.h"

namespace {

using app::ApplicationSettings;
using app::MetadataActionUtils::PostMarkerAction;

// The asset, document and metadata agree on a length of 48000, which the undo test later expects
// as the length of the restored action region. Members are destroyed in reverse order, so the
// document goes before its asset, and the settings scope goes last.
class PostMarkerActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        document_->duration = 48000;
        document_->asset = asset_;
        asset_->GetMetadata()->SetReadyForUse(48000);
    }
    void TearDown() override
    {
        // The history's maintainers hold the document.
        document_->SetDocumentReadyForClose();
        // Removing the key brings back the default, which the test of the default case needs when
        // another test has stored a value before it.
        ApplicationSettings::Get().RemoveKey(app::kSection_RootPrefsData, app::kPref_Data_AddDirectMarkerChangesToHistory,
                                             nullptr, ApplicationSettings::ApplicationSettingsFile);
    }

    void SetPreference(bool addToHistory)
    {
        // A failed ASSERT leaves only this helper, so the calling test would go on with the old
        // preference.
        ASSERT_TRUE(ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsData,
                                                              app::kPref_Data_AddDirectMarkerChangesToHistory,
                                                              addToHistory, nullptr,
                                                              ApplicationSettings::ApplicationSettingsFile));
    }

    // Only builds the action. The marker enters the container when the action is carried out, so
    // MarkerCount stays the same until then. Each call makes a new marker and replaces marker_.
    boost::intrusive_ptr<zvundo::Action> AddMarkerAction()
    {
        marker_ = new hbe::Marker(hbe::kMarkerType_Cue, u"Cue 1", 1000);
        return new app::MarkerAddDeleteAction(asset_->GetMetadata(), app::MarkerAddDeleteAction::kAdd, {marker_},
                                              hbe::kMarkerType_Cue);
    }
    size_t MarkerCount() const { return asset_->GetMetadata()->GetMarkerContainer()->GetAllMarkers().size(); }

    doctest::ApplicationSettingsScope settings_;
    boost::intrusive_ptr<doctest::TestAsset> asset_ = doctest::MakeAssetWithMetadata();
    boost::intrusive_ptr<doctest::TestDocument> document_ = doctest::TestDocument::Create();
    boost::intrusive_ptr<hbe::Marker> marker_;
};

TEST_F(PostMarkerActionTest, WithThePreferenceOffTheMarkerIsAddedOutsideTheHistory)
{
    SetPreference(false);
    // Both values are read before posting. The size shows that no entry was added, and the serial
    // number that the history did not move on in any other way.
    const int serial = document_->GetUndoer()->GetCurSerialNumber();
    const size_t entries = document_->GetUndoer()->size();
    PostMarkerAction(AddMarkerAction(), document_);
    EXPECT_EQ(MarkerCount(), 1u);
    EXPECT_EQ(document_->GetUndoer()->size(), entries);
    EXPECT_EQ(document_->GetUndoer()->GetCurSerialNumber(), serial);
    EXPECT_TRUE(document_->IsDirty(app::Document::kDirtyState_Metadata));
}

// Undo at the end of the first pass takes the marker out again, so both passes start with no
// markers and expect exactly one after posting.
TEST_F(PostMarkerActionTest, WithThePreferenceOnItIsOneEntryWithOneMaintainer)
{
    // On by default, and when set.
    for (bool set : {false, true}) {
        SCOPED_TRACE(set ? "set" : "default");
        if (set)
            SetPreference(true);
        // The second pass starts with the first pass's action undone but still stored. With n done
        // entries the size is n + 1 and the level 1, which gives n again. Posting discards the
        // undone entry, so the expected size is n + 1 and not n + 2.
        const size_t entries = document_->GetUndoer()->size() - document_->GetUndoer()->GetLevel(); // done entries
        boost::intrusive_ptr<zvundo::Action> action = AddMarkerAction();
        PostMarkerAction(action, document_);
        EXPECT_EQ(document_->GetUndoer()->size(), entries + 1);
        // Compares pointers: the newest entry must be the posted action itself, not a copy or a
        // wrapper around it.
        EXPECT_EQ(*document_->GetUndoer()->rbegin(), action);
        ASSERT_TRUE(action->GetBeforeRestorer());
        // One maintainer serves both directions, so undo and redo restore through the same object.
        EXPECT_EQ(action->GetBeforeRestorer(), action->GetAfterRestorer());
        EXPECT_TRUE(dynamic_cast<app::DocumentStateMaintainer*>(action->GetBeforeRestorer().get()));
        EXPECT_EQ(MarkerCount(), 1u);

        // Undo takes the marker away and puts the whole document back as the action region.
        document_->SetActionRegion(10, 20);
        // The region was just set to 10 and 20, so finding 0 and 48000 afterwards proves that undo
        // changed it.
        ASSERT_TRUE(document_->GetUndoer()->Undo());
        EXPECT_EQ(MarkerCount(), 0u);
        EXPECT_EQ(document_->GetActionRegionLeft(), 0);
        EXPECT_EQ(document_->GetActionRegionLength(), 48000);
    }
}

// Closing the document drops its undoer, so posting has to work without one. TearDown closes the
// same document a second time.
TEST_F(PostMarkerActionTest, WithoutAHistoryTheActionIsAppliedAndNothingHappensWithoutADocument)
{
    document_->SetDocumentReadyForClose();
    ASSERT_FALSE(document_->GetUndoer());
    PostMarkerAction(AddMarkerAction(), document_);
    EXPECT_EQ(MarkerCount(), 1u);
    EXPECT_TRUE(document_->IsDirty(app::Document::kDirtyState_Metadata));

    // This action must stay undone, because without a document it is not carried out at all. The
    // count of 1 comes from the earlier post.
    boost::intrusive_ptr<zvundo::Action> action = AddMarkerAction();
    PostMarkerAction(action, nullptr);
    PostMarkerAction(nullptr, document_);
    EXPECT_FALSE(action->IsDone());
    EXPECT_EQ(MarkerCount(), 1u);
}

} // namespace
