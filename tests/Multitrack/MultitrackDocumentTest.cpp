/*
 * Checks the basic state of a multitrack document, with and without an asset behind it. A bit
 * depth set on the document is passed on to the asset and to the recording helper while one is
 * attached, and without an asset the document still remembers it. A new document already has an
 * undoer, and in the shared document manager it counts as a referrer of the documents it uses
 * until those are removed.
 */
#include <gtest/gtest.h>

#include "Asset/Asset.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Multitrack/MultitrackDocument.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioFormat.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/threads/Threads.h"

using namespace app;

TEST(MultitrackDocument, SetBitDepthReachesAssetAndRecording)
{
    boost::intrusive_ptr<MultitrackAsset> asset(new MultitrackAsset);
    boost::intrusive_ptr<MultitrackDocument> document(new MultitrackDocument(asset));
    EXPECT_EQ(document->GetMultitrackAsset(), asset);

    document->SetBitDepth(pliox::kAudioSampleType_16Bit);
    EXPECT_EQ(document->GetBitDepth(), pliox::kAudioSampleType_16Bit);
    EXPECT_EQ(asset->GetBitDepth(), pliox::kAudioSampleType_16Bit);

    boost::intrusive_ptr<RecordingHelper> helper(new RecordingHelper(nullptr));
    document->SetRecordingHelper(helper);
    // Attaching the helper is enough to give it the document's depth; SetBitDepth is not called
    // again in between.
    EXPECT_EQ(helper->GetBitDepth(), pliox::kAudioSampleType_16Bit);
    document->SetBitDepth(pliox::kAudioSampleType_32BitFloat);
    EXPECT_EQ(helper->GetBitDepth(), pliox::kAudioSampleType_32BitFloat);
    EXPECT_EQ(asset->GetBitDepth(), pliox::kAudioSampleType_32BitFloat);
    // Recordings are not written in 8 bits: the helper keeps its type.
    helper->SetBitDepth(pliox::kAudioSampleType_8Bit);
    EXPECT_EQ(helper->GetBitDepth(), pliox::kAudioSampleType_32BitFloat);

    // Once the recording is over the helper keeps what it had.
    document->SetRecordingHelper(nullptr);
    document->SetBitDepth(pliox::kAudioSampleType_24Bit);
    // The document is at 24 bits now, while the detached helper still reports the 32-bit float it
    // was given last.
    EXPECT_EQ(helper->GetBitDepth(), pliox::kAudioSampleType_32BitFloat);
}

TEST(MultitrackDocument, WithoutAnAsset)
{
    boost::intrusive_ptr<Document> document(new MultitrackDocument(nullptr));
    auto* multitrack = dynamic_cast<MultitrackDocument*>(document.get());
    ASSERT_NE(multitrack, nullptr);
    EXPECT_FALSE(multitrack->GetMultitrackAsset());
    multitrack->SetBitDepth(pliox::kAudioSampleType_16Bit);
    EXPECT_EQ(multitrack->GetBitDepth(), pliox::kAudioSampleType_16Bit);
}

TEST(MultitrackDocument, IsAMultitrackDocumentWithoutContentYet)
{
    boost::intrusive_ptr<MultitrackDocument> document(new MultitrackDocument(nullptr));
    EXPECT_EQ(document->GetType(), kMultitrackDocumentID);
    EXPECT_FALSE(document->GetAsset());
    EXPECT_EQ(document->GetDuration(), 0);
    ASSERT_TRUE(document->GetUndoer());
    // The history of an untouched document has size 1, not 0, so tests that count steps compare
    // with an earlier size.
    EXPECT_EQ(document->GetUndoer()->size(), 1u);
}

TEST(MultitrackDocument, IsTheManagersReferrerOfTheDocumentsItUses)
{
    zvcore::threads::RegisterMainThread();
    app::DocumentManager& manager = app::DocumentManager::Get();
    boost::intrusive_ptr<MultitrackDocument> session(new MultitrackDocument(nullptr));
    boost::intrusive_ptr<Document> wave =
        app::WaveDocument::CreateNew(u"Untitled", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), false);
    manager.AddDocuments({session, wave});
    session->AddReferencedDocument(wave);
    EXPECT_EQ(manager.FindDocumentReferrers(wave, true), std::vector<app::DocumentReferrer*>{session.get()});
    // Taking the wave document out of the manager also makes the session drop its reference,
    // without a call on the session itself.
    manager.RemoveDocument(wave);
    EXPECT_FALSE(session->ReferencesOtherDocuments());
    manager.RemoveDocument(session);
}
