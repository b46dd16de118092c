#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "Recovery/CrashRecoveryManager.h"
#include "TempFolders.h"
#include "TestDocument.h"
#include "Undo/MultiUndoer.h"
#include "hbe/afs/RecoveryFileReader.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/threads/Threads.h"

namespace {

using doctest::TestDocument;

/// Documents made here keep their recovery files in a folder of the test's own.
class DocumentRecovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        app::CrashRecoveryManager::GetInstance().Initialize(
            zvcore::filesupport::Dir(zvcore::UTF8to16(folder_.Path().string())));
    }
    void TearDown() override { app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir()); }

    std::vector<std::filesystem::path> RecoveryFiles() const
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.Path()))
            if (entry.path().extension() == ".hvrecovery")
                files.push_back(entry.path());
        return files;
    }

    hvtest::TempDir folder_;
    doctest::ApplicationSettingsScope settings_;
};

TEST_F(DocumentRecovery, AFlushWritesWhatTheKindSerializes)
{
    boost::intrusive_ptr<TestDocument> document = TestDocument::Create();
    EXPECT_TRUE(RecoveryFiles().empty()) << "nothing is written before the first flush";
    document->recoveryValue = u"first";
    document->FlushForCrashRecovery();
    document->recoveryValue = u"second";
    document->FlushForCrashRecovery();

    const std::vector<std::filesystem::path> files = RecoveryFiles();
    ASSERT_EQ(files.size(), 1u);
    hbe::afs::RecoveryFileReader reader(zvcore::filesupport::File(zvcore::UTF8to16(files[0].string())));
    EXPECT_EQ(reader.GetTypeIdentifier(), u"TestDocument");
    ASSERT_TRUE(reader.GetRecoveryPropList());
    zvcore::UTF16String value;
    EXPECT_TRUE(reader.GetRecoveryPropList()->GetValue("Recovered", value));
    EXPECT_EQ(value, u"second");

    // Ended: the file goes and later flushes write nothing.
    document->DisableCrashRecovery();
    EXPECT_TRUE(RecoveryFiles().empty());
    document->FlushForCrashRecovery();
    EXPECT_TRUE(RecoveryFiles().empty());
}

TEST_F(DocumentRecovery, WithoutAFolderNothingIsWritten)
{
    app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir());
    boost::intrusive_ptr<TestDocument> document = TestDocument::Create();
    document->FlushForCrashRecovery();
    EXPECT_TRUE(RecoveryFiles().empty());
    // The history's state is noted all the same.
    EXPECT_TRUE(document->WasLastFlushAtCurrentUndoStack());
}

TEST_F(DocumentRecovery, ASaveUnderANewNameWritesTheRecoveryCopy)
{
    boost::intrusive_ptr<TestDocument> document = TestDocument::Create();
    document->recoveryValue = u"saved";
    ASSERT_TRUE(document->GetUndoer()->Undo());
    EXPECT_TRUE(document->SaveAsCompletion(zvcore::filesupport::File(u"/tmp/elsewhere.wav")));
    EXPECT_TRUE(document->WasLastFlushAtCurrentUndoStack());
    const std::vector<std::filesystem::path> files = RecoveryFiles();
    ASSERT_EQ(files.size(), 1u);
    hbe::afs::RecoveryFileReader reader(zvcore::filesupport::File(zvcore::UTF8to16(files[0].string())));
    ASSERT_TRUE(reader.GetRecoveryPropList());
    zvcore::UTF16String value;
    EXPECT_TRUE(reader.GetRecoveryPropList()->GetValue("Recovered", value));
    EXPECT_EQ(value, u"saved");
}

TEST_F(DocumentRecovery, TheLastFlushAndTheHistory)
{
    boost::intrusive_ptr<TestDocument> document = TestDocument::Create();
    EXPECT_FALSE(document->WasLastFlushAtCurrentUndoStack()) << "never flushed";
    document->FlushForCrashRecovery();
    EXPECT_TRUE(document->WasLastFlushAtCurrentUndoStack());
    ASSERT_TRUE(document->GetUndoer()->Undo());
    EXPECT_FALSE(document->WasLastFlushAtCurrentUndoStack());
    // Released, the history can no longer have moved on.
    document->SetDocumentReadyForClose();
    EXPECT_TRUE(document->WasLastFlushAtCurrentUndoStack());
}

} // namespace
