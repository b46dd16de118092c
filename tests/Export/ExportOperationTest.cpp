// The export operation the controller builds itself, run on waveform documents: the operation
// with and without a conversion, the export signals with their types and errors, and what a
// save and a copy leave in the document.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Export/ExportController.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/MultiAsyncOperation.h"
#include "zvcore/filesupport/File.h"

namespace {

using wavedoctest::WaveDocumentPtr;

class ExportOperationTest : public wavedoctest::WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        started_ = app::ExportController::GetExportStartedSignal().connect(
            [this](boost::intrusive_ptr<app::Document>, hbe::ExportConstants::ExportType type) {
                startedTypes_.push_back(int(type));
            });
        finished_ = app::ExportController::GetExportFinishedSignal().connect(
            [this](boost::intrusive_ptr<app::Document>, hbe::ExportConstants::ExportType type,
                   const zvcore::UTF16String& error, const zvcore::UTF16String&, double) {
                finishedTypes_.push_back(int(type));
                error_ = zvcore::UTF16to8(error);
            });
    }

    zvcore::filesupport::File In(const std::string& name) const
    {
        return zvcore::filesupport::File(zvcore::UTF8to16((dir_ / name).string()));
    }

    /// Starts the export and waits for the back end to be idle.
    bool Export(app::ExportController& controller, const zvcore::filesupport::File& target)
    {
        zvcore::UTF16String message;
        const bool started = controller.PerformExport(target, message);
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        return started;
    }

    hvtest::TempDir dir_;
    boost::signals2::scoped_connection started_, finished_;
    std::vector<int> startedTypes_, finishedTypes_;
    std::string error_;
};

TEST_F(ExportOperationTest, AConversionIsBuiltOnlyWhenItChangesTheAudio)
{
    const WaveDocumentPtr document = NewDocument(4800);
    const struct {
        int32_t rate;
        int32_t bits;
        bool converts;
    } rows[] = {
        {48000, 0, false}, // the document's own rate
        {0, 32, false},    // its own depth (float)
        {44100, 0, true},
        {0, 16, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rate + r.bits);
        app::ExportController controller(document, document->GetAsset(), true);
        hbe::ConvertSampleTypeParameters conversion;
        conversion.targetSampleRate = r.rate;
        conversion.targetBitDepth = r.bits;
        controller.SetFileConversionSettings(conversion);
        zvcore::UTF16String message;
        const auto operation = controller.CreateExportOperation(In("x.wav"), message);
        ASSERT_TRUE(operation) << zvcore::UTF16to8(message);
        EXPECT_EQ(dynamic_cast<hbe::MultiAsyncOperation*>(operation.get()) != nullptr, r.converts);
        EXPECT_EQ(dynamic_cast<hbe::ExportAudioOperation*>(operation.get()) == nullptr, r.converts);
    }
}

TEST_F(ExportOperationTest, ACopyLeavesTheDocumentAndASaveAsTakesTheFile)
{
    const WaveDocumentPtr document = NewDocument(4800, true);
    {
        app::ExportController copy(document, document->GetAsset(), true);
        copy.SetIsSavingACopy(true);
        ASSERT_TRUE(Export(copy, In("copy.wav")));
    }
    EXPECT_EQ(mediatest::ReadSoundFile(In("copy.wav").NativePath()).frames, 4800);
    EXPECT_TRUE(document->IsDirty(app::Document::kDirtyState_Any));
    {
        app::ExportController save(document, document->GetAsset(), true);
        ASSERT_TRUE(Export(save, In("saved.wav")));
    }
    EXPECT_FALSE(document->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_EQ(startedTypes_, (std::vector<int>{3, 2}));
    EXPECT_EQ(finishedTypes_, (std::vector<int>{3, 2}));
    EXPECT_EQ(error_, "");
}

TEST_F(ExportOperationTest, AFailedWriteStillSignalsTheEndWithItsError)
{
    const WaveDocumentPtr document = NewDocument(4800, true);
    app::ExportController controller(document, document->GetAsset(), true);
    ASSERT_TRUE(Export(controller, In("missing/x.wav")));
    EXPECT_EQ(finishedTypes_, (std::vector<int>{2}));
    EXPECT_NE(error_, "");
    EXPECT_TRUE(document->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

} // namespace
