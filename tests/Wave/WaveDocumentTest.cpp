#include <gtest/gtest.h>

#include "Constants/TypeIdentifiers.h"
#include "Undo/MultiUndoer.h"
#include "Asset/Asset.h"
#include "Wave/WaveDocument.h"

TEST(WaveDocument, IsAWaveformDocumentWithoutContentYet)
{
    boost::intrusive_ptr<app::WaveDocument> document = app::WaveDocument::Create();
    EXPECT_EQ(document->GetType(), app::kWaveDocumentID);
    EXPECT_FALSE(document->GetAsset());
    EXPECT_EQ(document->GetDuration(), 0);
    EXPECT_EQ(document->GetAudioSampleRate(), 0);
    ASSERT_TRUE(document->GetUndoer());
    EXPECT_EQ(document->GetUndoer()->size(), 1u);
}
