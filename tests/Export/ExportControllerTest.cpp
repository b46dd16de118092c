#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "Asset/WaveAsset.h"
#include "Document/Document.h"
#include "Export/ExportController.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceChannel.h"
#include "hbe/InjectXmpOperation.h"
#include "hbe/PlioxHost.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

namespace {

class Done : public hbe::AsyncOperation {
public:
    Done() : AsyncOperation(u"Saving...", u"Save") {}

protected:
    void Process() override {}
};

/// The maker is process-wide: each test leaves none installed.
class ExportControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        hbe::PlioxHost::Instance().Initialize(nullptr, {}, {});
    }
    void TearDown() override
    {
        app::ExportController::SetOperationMaker({});
        hbe::PlioxHost::Instance().Terminate();
    }

    /// A new wave asset without a file.
    static boost::intrusive_ptr<app::Asset> MakeAsset()
    {
        return app::WaveAsset::CreateNew(u"a", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000));
    }
};

TEST_F(ExportControllerTest, TheMakerIsHandedTheSettingsAsSet)
{
    boost::intrusive_ptr<app::Asset> asset = MakeAsset();
    app::ExportController controller(nullptr, asset, true);
    // A new asset is written by the native WAVE handler until told otherwise.
    EXPECT_EQ(controller.GetFilterID(),
              hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave)));
    EXPECT_TRUE(controller.GetMetadataInclusion());
    EXPECT_FALSE(controller.IsDoingFileConversion());

    // A handler the host has a writer for (an unknown one is refused: see the settings tests).
    const hbe::PlioxHandlerID handler(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_LSF), u"FLAC");
    hbe::ConvertSampleTypeParameters conversion;
    conversion.targetSampleRate = 44100;
    EXPECT_TRUE(controller.SetFilterID(handler));
    controller.SetFileConversionSettings(conversion);
    controller.SetMetadataInclusion(false);
    controller.SetExecuteWithoutUndo(true);
    controller.SetSelectionToExport(10, 20, true);
    controller.SetChannelsToExport({{1, nullptr}});
    EXPECT_EQ(controller.GetFilterID(), handler);
    EXPECT_EQ(controller.GetFileConversionSettings(), conversion);
    EXPECT_TRUE(controller.IsDoingFileConversion());
    EXPECT_FALSE(controller.GetMetadataInclusion());
    EXPECT_TRUE(controller.GetExecuteWithoutUndo());

    app::ExportController::Settings seen;
    std::string target;
    boost::intrusive_ptr<hbe::AsyncOperation> operation(new Done);
    app::ExportController::SetOperationMaker(
        [&](const app::ExportController::Settings& settings, const zvcore::filesupport::File& file, zvcore::UTF16String&) {
            seen = settings;
            target = file.NativePath();
            return operation;
        });
    zvcore::UTF16String message;
    EXPECT_EQ(controller.CreateExportOperation(zvcore::filesupport::File(u"/out/a.flac"), message), operation);
    EXPECT_TRUE(message.empty());
    EXPECT_EQ(target, "/out/a.flac");
    EXPECT_EQ(seen.asset, asset);
    EXPECT_TRUE(seen.isSaveAs);
    EXPECT_EQ(seen.filterID, handler);
    EXPECT_EQ(seen.fileConversionSettings, conversion);
    EXPECT_FALSE(seen.includeMetadata);
    EXPECT_TRUE(seen.executeWithoutUndo);
    EXPECT_EQ(seen.rangeStart, 10);
    EXPECT_EQ(seen.rangeLength, 20);
    EXPECT_TRUE(seen.passRangeToOperation);
    EXPECT_TRUE(seen.exportingSelection);
    EXPECT_EQ(seen.channelsToExport.size(), 1u);
}

TEST_F(ExportControllerTest, WithoutAMakerOrAnAssetThereIsNoOperation)
{
    app::ExportController controller(nullptr, MakeAsset(), false);
    zvcore::UTF16String message;
    EXPECT_FALSE(controller.CreateExportOperation(zvcore::filesupport::File(u"/out/a.wav"), message));
    EXPECT_EQ(message, u"No exporter is available for this document.");

    bool asked = false;
    app::ExportController::SetOperationMaker(
        [&](const app::ExportController::Settings&, const zvcore::filesupport::File&, zvcore::UTF16String&) {
            asked = true;
            return app::ExportController::OperationPtr();
        });
    app::ExportController none(nullptr, nullptr, false);
    EXPECT_FALSE(none.SetFilterID(hbe::PlioxHandlerID(zvcore::utility::Guid::Create())));
    EXPECT_FALSE(none.GetSettings());
    EXPECT_FALSE(none.GetMetadataInclusion());
    EXPECT_FALSE(none.CreateExportOperation(zvcore::filesupport::File(u"/out/a.wav"), message));
    EXPECT_FALSE(asked);
}

TEST_F(ExportControllerTest, PerformExportStartsTheOperationAsAJobOfTheAsset)
{
    const boost::intrusive_ptr<app::Asset> asset = MakeAsset();
    app::ExportController controller(nullptr, asset, false);
    zvcore::UTF16String message;
    EXPECT_FALSE(controller.PerformExport(zvcore::filesupport::File(u"/out/a.wav"), message)) << "no maker";
    EXPECT_EQ(message, u"No exporter is available for this document.");
    EXPECT_FALSE(asset->GetCurrentProcessingJob(false));

    boost::intrusive_ptr<hbe::AsyncOperation> operation(new Done);
    app::ExportController::SetOperationMaker(
        [&](const app::ExportController::Settings&, const zvcore::filesupport::File&, zvcore::UTF16String&) {
            return operation;
        });
    ASSERT_TRUE(controller.PerformExport(zvcore::filesupport::File(u"/out/a.wav"), message));
    EXPECT_EQ(asset->GetCurrentProcessingJob(false), operation);
    ASSERT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil(
        [&] { return operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed; },
        std::chrono::seconds(20)));

    // Metadata only: the asset's packet is written into the file in place, whatever the maker.
    const boost::intrusive_ptr<app::Asset> stamped = MakeAsset();
    app::ExportController metadataOnly(nullptr, stamped, false);
    metadataOnly.SetForceMetadataOnly(true);
    EXPECT_TRUE(metadataOnly.GetForceMetadataOnly());
    app::ExportController::SetOperationMaker({});
    ASSERT_TRUE(metadataOnly.PerformExport(zvcore::filesupport::File(u"/out/missing.wav"), message));
    const auto* inject = dynamic_cast<const hbe::InjectXmpOperation*>(stamped->GetCurrentProcessingJob(false).get());
    ASSERT_TRUE(inject);
    EXPECT_EQ(inject->GetPath(), u"/out/missing.wav");
    // The file is not there: the job fails, the asset's books close.
    ASSERT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil(
        [&] { return !stamped->GetCurrentProcessingJob(false); }, std::chrono::seconds(20)));
}

} // namespace
