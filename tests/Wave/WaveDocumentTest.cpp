#include <gtest/gtest.h>

#include "Asset/Asset.h"
#include "Constants/TypeIdentifiers.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"

namespace {

// Documents read the time preferences when they are made.
class WaveDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { app::ApplicationSettings::Get().Initialize(false, kFile, nullptr); }
    void TearDown() override { app::ApplicationSettings::Get().Terminate(kFile, false); }
    static constexpr auto kFile = app::ApplicationSettings::ApplicationSettingsFile;
};

TEST_F(WaveDocumentTest, IsAWaveformDocumentWithoutContentYet)
{
    boost::intrusive_ptr<app::WaveDocument> document = app::WaveDocument::Create();
    EXPECT_EQ(document->GetType(), app::kWaveDocumentID);
    EXPECT_FALSE(document->GetAsset());
    EXPECT_EQ(document->GetDuration(), 0);
    EXPECT_EQ(document->GetAudioSampleRate(), 0);
    ASSERT_TRUE(document->GetUndoer());
    EXPECT_EQ(document->GetUndoer()->size(), 1u);
}

} // namespace
