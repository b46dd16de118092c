/*
 * Checks a video document made from an asset whose media reader is a stub, so no movie file is
 * needed. The fixture points the process-wide crash recovery manager at a temporary folder before
 * a document exists, because the document writes its recovery file there as soon as it is made.
 * One test looks at what the document reports about itself and its asset. The other flushes it,
 * reads the recovery file back from that folder, then makes the document ready for close and
 * expects the file to be gone.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetRecoveryData.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/VideoAsset.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/VideoDocument.h"
#include "DocumentTestSupport.h"
#include "Metadata/Metadata.h"
#include "Recovery/CrashRecoveryManager.h"
#include "TempFolders.h"
#include "Undo/MultiUndoer.h"
#include "hbe/MediaReader.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/VideoFormat.h"
#include "hbe/afs/RecoveryFileReader.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/threads/Threads.h"

namespace {

/// The picture of a file: 300 frames at 30 per second, no audio.
class PictureReader : public hbe::MediaReader {
public:
    const std::string& GetPath() const override { return path_; }
    hbe::AudioFormat GetAudioFormat() const override { return {}; }
    // The audio length is zero, so an asset duration above zero has to come from the picture: 300
    // frames at 30 per second make ten seconds.
    int64_t GetDuration() const override { return 0; }
    hbe::VideoFormat GetVideoFormat() const override { return hbe::VideoFormat(30, 640, 360); }
    int GetVideoFrameCount() const override { return 300; }
    zvcore::UTF16String GetAudioFormatDescription() const override { return {}; }
    hbe::ReadInPlace CanReadInPlace() const override { return hbe::ReadInPlace::kNo; }
    // There are no samples to hand out, so a read reports failure and leaves the buffers
    // untouched.
    bool ReadFramesPlanar(int64_t, int64_t, float* const*) const override { return false; }

private:
    std::string path_ = "/media/clip.mov";
};

/// Documents made here keep their recovery files in a folder of the test's own.
class VideoDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first, so that the manager and the documents are used from a thread already
        // registered as the main one.
        zvcore::threads::RegisterMainThread();
        app::CrashRecoveryManager::GetInstance().Initialize(
            zvcore::filesupport::Dir(zvcore::UTF8to16(folder_.Path().string())));
    }
    // The manager is a singleton and outlives the fixture. An empty Dir stops it from pointing at
    // this test's folder once `folder_` is destroyed, which happens after TearDown.
    void TearDown() override { app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir()); }

    static boost::intrusive_ptr<app::VideoAsset> MakeAsset()
    {
        hbe::PlioxFileWrapper wrapper;
        wrapper.SetMediaReader(new PictureReader);
        boost::intrusive_ptr<app::Metadata> metadata(new app::Metadata);
        metadata->Initialize({}, true);
        boost::intrusive_ptr<app::Asset> asset = app::VideoAsset::Create(
            new app::AssetSpecifier(u"/media/clip.mov", zvcore::utility::Guid::Create(), u"stream=1"), wrapper, metadata);
        // Create hands back the base type. Were it another kind of asset, the cast would give
        // null, which the first test checks before it uses the asset.
        return boost::intrusive_ptr<app::VideoAsset>(dynamic_cast<app::VideoAsset*>(asset.get()));
    }

    std::vector<std::filesystem::path> RecoveryFiles() const
    {
        std::vector<std::filesystem::path> files;
        // Walks subfolders too, so the result does not depend on where below the folder the
        // manager puts its files. The order of the paths is unspecified.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.Path()))
            if (entry.path().extension() == ".hvrecovery")
                files.push_back(entry.path());
        return files;
    }

    hvtest::TempDir folder_;
    doctest::ApplicationSettingsScope settings_;
};

TEST_F(VideoDocumentTest, IsAShellWithoutTimeLineAudioOrSelections)
{
    boost::intrusive_ptr<app::VideoAsset> asset = MakeAsset();
    ASSERT_TRUE(asset);
    // Shows that the zero duration expected of the document below is the document's own answer and
    // not an empty asset's.
    ASSERT_GT(asset->GetDuration(), 0);
    boost::intrusive_ptr<app::Document> document = app::VideoDocument::Create(asset);
    // A cast to a reference throws std::bad_cast on the wrong type, so no null check is needed.
    auto& video = dynamic_cast<app::VideoDocument&>(*document);
    EXPECT_EQ(document->GetType(), app::kVideoDocumentID);
    EXPECT_EQ(document->GetAsset(), asset);
    EXPECT_EQ(video.GetVideoAsset(), asset);
    EXPECT_EQ(document->GetDuration(), 0);
    EXPECT_FALSE(document->HasAudio());
    EXPECT_TRUE(document->HasVideo());
    EXPECT_FALSE(document->SupportsTimeSelections());
    EXPECT_FALSE(document->CanTimeSelect());
    // A default Guid means that no waveform document is linked yet.
    EXPECT_EQ(video.GetLinkedWaveDocID(), zvcore::utility::Guid());
    const zvcore::utility::Guid wave = zvcore::utility::Guid::Create();
    video.SetLinkedWaveDocID(wave);
    EXPECT_EQ(video.GetLinkedWaveDocID(), wave);
}

TEST_F(VideoDocumentTest, ItsRecoveryRecordHoldsItsIdentifierAndTheAssetSpecifierOnly)
{
    boost::intrusive_ptr<app::VideoAsset> asset = MakeAsset();
    boost::intrusive_ptr<app::Document> document = app::VideoDocument::Create(asset);
    // Sets a link so that the key list below proves that it stays out of the record.
    dynamic_cast<app::VideoDocument&>(*document).SetLinkedWaveDocID(zvcore::utility::Guid::Create());
    document->FlushForCrashRecovery();

    // Written when the document was made, and again on the flush.
    const std::vector<std::filesystem::path> files = RecoveryFiles();
    // Two writes leave one file: the flush replaces the earlier record and does not add a second.
    ASSERT_EQ(files.size(), 1u);
    hbe::afs::RecoveryFileReader reader(zvcore::filesupport::File(zvcore::UTF8to16(files[0].string())));
    EXPECT_EQ(reader.GetTypeIdentifier(), u"VideoDocument");
    const zvcore::proplist::PropList* list = reader.GetRecoveryPropList();
    ASSERT_TRUE(list);
    std::vector<std::string> keys;
    list->GetPropertyNames(keys);
    // Comparing vectors also fixes the order in which the names are listed.
    EXPECT_EQ(keys, (std::vector<std::string>{"UniqueID", "AssetSpecifierPath"}));
    zvcore::UTF16String id;
    EXPECT_TRUE(list->GetValue("UniqueID", id));
    EXPECT_EQ(id, document->GetUniqueDocID().AsString());
    // Rebuilds the specifier from the record alone, so the path, handler and private settings
    // compared below must have survived the round trip.
    boost::intrusive_ptr<app::AssetSpecifier> specifier = app::GetAssetSpecifierFromRecoveryData(*list);
    ASSERT_TRUE(specifier);
    EXPECT_EQ(specifier->GetPath(), u"/media/clip.mov");
    EXPECT_EQ(specifier->GetPlioxHandlerID(), asset->GetAssetSpecifier()->GetPlioxHandlerID());
    EXPECT_EQ(specifier->GetPrivateSettings(), u"stream=1");

    // Made ready for close, it leaves nothing to recover.
    document->SetDocumentReadyForClose();
    EXPECT_TRUE(RecoveryFiles().empty());
    EXPECT_FALSE(document->GetUndoer());
}

} // namespace
