/*
 * Takes a snapshot of a session's time selection and action region, changes both and checks that
 * RestoreState brings the old values back. The snapshot is taken when the restorer is constructed,
 * so the order of construction and changes matters. The merge test checks that MergeIn accepts a
 * restorer of the same class with equal values, and refuses another class or other values.
 */
#include <gtest/gtest.h>

#include "Asset/AssetSpecifier.h"
#include "Asset/MultitrackAsset.h"
#include "Document/DocumentStateMaintainer.h"
#include "Multitrack/MultitrackDocument.h"
#include "Multitrack/MultitrackDocumentStateRestorer.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/threads/Threads.h"

namespace {

using app::MultitrackDocument;
using app::MultitrackDocumentStateRestorer;

boost::intrusive_ptr<MultitrackDocument> SessionOf(int64_t duration)
{
    auto asset = app::MultitrackAsset::CreateNew(new app::AssetSpecifier(u"/s/Mix.hvsx"), 48000,
                                                 zvmediatypes::CreateStereoChannelLayout());
    asset->GetMultitrackSequence()->SetDuration(duration);
    return new MultitrackDocument(asset);
}

TEST(MultitrackDocumentStateRestorer, PutsTheSelectionAndTheActionRegionBack)
{
    zvcore::threads::RegisterMainThread();
    auto session = SessionOf(48000);
    EXPECT_EQ(session->GetDuration(), 48000);
    // The second argument is a length, not an end: 100 and 200 select the range from 100 to 300.
    session->SetTimeSelection(100, 200, app::kCTISync_None, false);
    session->SetActionRegion(5, 6);
    boost::intrusive_ptr<MultitrackDocumentStateRestorer> restorer(new MultitrackDocumentStateRestorer(session));
    session->SetTimeSelection(1000, 50, app::kCTISync_None, false);
    session->SetActionRegion(0, 0);
    restorer->RestoreState();
    EXPECT_EQ(session->GetSelectionLeft(), 100);
    EXPECT_EQ(session->GetSelectionLength(), 200);
    EXPECT_EQ(session->GetActionRegionLeft(), 5);
    EXPECT_EQ(session->GetActionRegionLength(), 6);
}

TEST(MultitrackDocumentStateRestorer, MergesOnlyWithAnEqualMultitrackRestorer)
{
    zvcore::threads::RegisterMainThread();
    auto session = SessionOf(48000);
    session->SetTimeSelection(100, 200, app::kCTISync_None, false);
    boost::intrusive_ptr<MultitrackDocumentStateRestorer> first(new MultitrackDocumentStateRestorer(session));
    EXPECT_TRUE(first->MergeIn(new MultitrackDocumentStateRestorer(session)));
    // The same values in a plain document restorer are another kind of state.
    EXPECT_FALSE(first->MergeIn(new app::DocumentStateRestorer(session)));
    // Only the length differs from what `first` holds, 300 against 200, and that alone is enough
    // for the merge to be refused.
    session->SetTimeSelection(100, 300, app::kCTISync_None, false);
    EXPECT_FALSE(first->MergeIn(new MultitrackDocumentStateRestorer(session)));
}

} // namespace
