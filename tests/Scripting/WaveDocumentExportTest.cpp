// "WaveDocument" export and saveAs over a 48 kHz 24-bit stereo WAV the test writes: the refusals
// by format, extension and sample type, the conversion before the write, the plug-in's settings,
// a back end that does not finish in time (and finishes after the proxy is gone), a cancelled
// export over an existing file, and saveAs through the export controller. Files written are read
// back with the sound-file library.

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "DocumentScriptTestSupport.h"
#include "MediaTestFiles.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Export/ExportController.h"
#include "Scripting/Documents/WaveDocumentProxy.h"
#include "Wave/WaveDocument.h"
#include "zvscripting/ScriptException.h"

namespace {

using namespace documentscripts;
namespace fs = std::filesystem;

constexpr int64_t kFrames = 4800;

/// Sample i of channel c of the document's file: on the 24-bit grid, apart per channel.
float Source(int64_t i, int c)
{
    const double v = 0.5 * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * double(i) / 48000.0);
    return float(std::round(v * 8388608.0) / 8388608.0);
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string Message(zvscripting::ScriptExceptionType type) { return zvscripting::GetExceptionString(type); }

class WaveDocumentExport : public DocumentScripts {
protected:
    void SetUp() override
    {
        DocumentScripts::SetUp();
        source_ = PathOf("source.wav");
        ASSERT_TRUE(mediatest::WriteSoundFile(source_, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, kFrames, &Source));
        wave_ = boost::dynamic_pointer_cast<app::WaveDocument>(OpenOne(source_));
        ASSERT_TRUE(wave_);
        ASSERT_TRUE(assettest::PumpUntil([this] { return !wave_->IsBusy() && hbe::AsyncQueueManager::IsIdle(); }));
        app::DocumentManager::Get().SetActiveDocument(wave_);
    }
    void TearDown() override
    {
        hsc::dom::WaveDocumentProxy::SetOperationWaitLimit(360000);
        app::ExportController::SetOperationMaker({});
        wave_.reset();
        DocumentScripts::TearDown();
    }

    /// What the script prints for `export(path, format, ...rest)`: its answer, or the error's text.
    std::string Export(const std::string& path, const std::string& format, const std::string& rest = "")
    {
        const Lines lines = RunAll("var d = app.activeDocument; try { console.log(d.export(" + Quoted(path) + ", " +
                                   format + rest + ")); } catch (e) { console.log(e.message); }");
        return lines.empty() ? "(nothing)" : lines.front();
    }

    /// Empty when the file holds the samples of the document's file, else what differs.
    std::string SourceDiffers(const std::string& path) const
    {
        const mediatest::SoundFile written = mediatest::ReadSoundFile(path), source = mediatest::ReadSoundFile(source_);
        if (written.channels != source.channels || written.frames != source.frames || written.rate != source.rate)
            return path + ": " + std::to_string(written.channels) + " channels of " + std::to_string(written.frames);
        return written.samples == source.samples ? "" : path + ": other samples";
    }
    fs::path DocumentPath() const
    {
        return fs::path(zvcore::UTF16to8(wave_->GetWaveAsset()->GetAssetSpecifier()->GetPath()));
    }

    std::string source_;
    boost::intrusive_ptr<app::WaveDocument> wave_;
};

TEST_F(WaveDocumentExport, RefusalsNameTheirCauseAndQueueNothing)
{
    struct Case {
        const char* name;
        const char* format;
        const char* rest;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // Extensions compare exactly: a format listing "wav" does not take "WAV".
        {"OUT.WAV", "new IOFormat('wav')", "", Message(zvscripting::kScriptException_WrongExtension)},
        {"noextension", "new IOFormat('wav')", "", Message(zvscripting::kScriptException_WrongExtension)},
        {"a.flac", "new IOFormat('wav')", "", Message(zvscripting::kScriptException_WrongExtension)},
        {"b.wav", "null", "", Message(zvscripting::kScriptException_Unusable)},
        {"b.wav", "new IOFormat('nope')", "", Message(zvscripting::kScriptException_Unusable)},
        // A SampleType nothing initialised would convert to a rate of 0.
        {"b.wav", "new IOFormat('wav')", ", '', true, new SampleType()", Message(zvscripting::kScriptException_Unusable)},
    };
    for (const Case& c : cases) {
        const std::string path = PathOf(c.name);
        EXPECT_EQ(Export(path, c.format, c.rest), c.expected) << c.name << " " << c.format << c.rest;
        EXPECT_FALSE(fs::exists(path)) << c.name;
    }
    // An object of another class is refused by the declared class, before the member runs.
    const std::string other = Export(PathOf("b.wav"), "new SampleType()");
    EXPECT_NE(other.find("format"), std::string::npos) << other;
    EXPECT_FALSE(fs::exists(PathOf("b.wav"))) << other;
}

TEST_F(WaveDocumentExport, AFormatThatCannotHoldTheSamplesNeedsTheConversionAllowed)
{
    // FLAC holds no float samples: the writer asks for 24 bits.
    const std::string floats = PathOf("floats.wav");
    ASSERT_TRUE(mediatest::WriteSoundFile(floats, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, kFrames, &Source));
    const opentest::DocumentPtr document = OpenOne(floats);
    ASSERT_TRUE(document);
    ASSERT_TRUE(assettest::PumpUntil([&] { return !document->IsBusy() && hbe::AsyncQueueManager::IsIdle(); }));
    app::DocumentManager::Get().SetActiveDocument(document);
    const std::string path = PathOf("floats.flac");
    EXPECT_EQ(Export(path, "new IOFormat('flac')", ", '', false"), Message(zvscripting::kScriptException_Unsupported));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Export(path, "new IOFormat('flac')", ", '', true"), "true");
    const mediatest::SoundFile read = mediatest::ReadSoundFile(path);
    EXPECT_EQ(read.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    EXPECT_EQ(read.frames, kFrames);
}

TEST_F(WaveDocumentExport, ExportWritesTheDocumentsSamplesInTheFormat)
{
    const std::string path = PathOf("out.flac");
    EXPECT_EQ(Export(path, "new IOFormat('flac')"), "true");
    EXPECT_EQ(SourceDiffers(path), "");
    const mediatest::SoundFile read = mediatest::ReadSoundFile(path);
    EXPECT_EQ(read.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    EXPECT_EQ(read.rate, 48000);
    // The document keeps its own file.
    EXPECT_EQ(DocumentPath(), fs::path(source_));
}

TEST_F(WaveDocumentExport, ASixteenBitSampleTypeConvertsBeforeTheWrite)
{
    const std::string path = PathOf("out16.wav");
    EXPECT_EQ(Export(path, "new IOFormat('wav')", ", '', true, (function () { var t = d.createSampleType(); "
                                                   "t.depth = 16; return t; })()"),
              "true");
    const mediatest::SoundFile read = mediatest::ReadSoundFile(path);
    ASSERT_EQ(read.channels, 2);
    EXPECT_EQ(read.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(read.frames, kFrames);
    // The converter's output: every sample on the 16-bit grid, within its dither of the source.
    const mediatest::SoundFile source = mediatest::ReadSoundFile(source_);
    for (size_t i = 0; i < read.samples.size(); ++i) {
        const float v = read.samples[i];
        ASSERT_EQ(v * 32768.0f, std::round(v * 32768.0f)) << i;
        ASSERT_NEAR(v, source.samples[i], 3.0 / 32768.0) << i;
    }
    // Without conversion allowed the same SampleType has no effect.
    const std::string kept = PathOf("kept.wav");
    EXPECT_EQ(Export(kept, "new IOFormat('wav')", ", '', false, (function () { var t = d.createSampleType(); "
                                                   "t.depth = 16; return t; })()"),
              "true");
    EXPECT_EQ(mediatest::ReadSoundFile(kept).format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
}

TEST_F(WaveDocumentExport, SettingsTextReachesThePlugIn)
{
    const std::string plain = PathOf("plain.mp3"), small = PathOf("small.mp3");
    // MP3 converts the 24-bit source itself when allowed (the default).
    EXPECT_EQ(Export(plain, "new IOFormat('mp3')"), "true");
    EXPECT_EQ(Export(small, "new IOFormat('mp3')", ", 'BitRate:0:32;'"), "true");
    ASSERT_TRUE(fs::exists(plain) && fs::exists(small));
    EXPECT_LT(fs::file_size(small) * 2, fs::file_size(plain));
}

TEST_F(WaveDocumentExport, ABackEndThatDoesNotFinishInTimeAnswersFalseAndFinishesHarmlessly)
{
    hsc::dom::WaveDocumentProxy::SetOperationWaitLimit(200);
    const std::vector<asynctest::BlockerPtr> blockers = asynctest::OccupyWorkers();
    const std::string path = PathOf("late.wav");
    EXPECT_EQ(Export(path, "new IOFormat('wav')"), "false");
    EXPECT_FALSE(fs::exists(path));
    // The document and its script object go before the export runs and reports.
    app::DocumentManager::Get().SetActiveDocument(nullptr);
    app::DocumentManager::Get().RemoveDocuments({wave_});
    wave_.reset();
    asynctest::ReleaseAll(blockers);
    EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    // It wrote the snapshot it took.
    EXPECT_EQ(SourceDiffers(path), "");
}

TEST_F(WaveDocumentExport, ACancelledExportLeavesTheFileThereAsItWas)
{
    const std::string path = PathOf("existing.wav");
    ASSERT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 1000));
    const std::string before = Bytes(path);
    hsc::dom::WaveDocumentProxy::SetOperationWaitLimit(200);
    const std::vector<asynctest::BlockerPtr> blockers = asynctest::OccupyWorkers();
    EXPECT_EQ(Export(path, "new IOFormat('wav')"), "false");
    // Every waiting and running operation is cancelled, the export among them.
    hbe::AsyncQueueManager::Shutdown();
    EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    EXPECT_EQ(Bytes(path), before);
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        EXPECT_EQ(entry.path().filename().string().rfind("~$", 0), std::string::npos) << entry.path();
    // A later export replaces it whole.
    hsc::dom::WaveDocumentProxy::SetOperationWaitLimit(360000);
    EXPECT_EQ(Export(path, "new IOFormat('wav')"), "true");
    EXPECT_EQ(SourceDiffers(path), "");
}

class WaveDocumentSaveAs : public WaveDocumentExport {
protected:
    std::string SaveAs(const std::string& path, bool copy)
    {
        const Lines lines =
            RunAll("var d = app.activeDocument; try { console.log(d.saveAs(" + Quoted(path) + ", " +
                   (copy ? "true" : "false") + ")); } catch (e) { console.log(e.message); }");
        return lines.empty() ? "(nothing)" : lines.front();
    }
};

TEST_F(WaveDocumentSaveAs, DestinationsThatCannotBeWrittenAnswerFalse)
{
    const std::string locked = PathOf("locked.wav");
    ASSERT_TRUE(mediatest::WriteSoundFile(locked, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 100));
    const std::string before = Bytes(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(SaveAs(locked, false), "false");
    EXPECT_EQ(Bytes(locked), before);
    EXPECT_EQ(SaveAs(PathOf("missing/a.wav"), false), "false");
    EXPECT_FALSE(fs::exists(PathOf("missing")));
}

TEST_F(WaveDocumentSaveAs, ACopyLeavesTheDocumentItsPathAndIsCompleteOnReturn)
{
    const std::string copy = PathOf("copy.wav");
    EXPECT_EQ(SaveAs(copy, true), "true");
    // Complete when the member answered: read before any further pumping.
    EXPECT_EQ(SourceDiffers(copy), "");
    EXPECT_EQ(DocumentPath(), fs::path(source_));

    const std::string renamed = PathOf("renamed.wav");
    EXPECT_EQ(SaveAs(renamed, false), "true");
    EXPECT_EQ(SourceDiffers(renamed), "");
    EXPECT_EQ(DocumentPath(), fs::path(renamed));
}

TEST_F(WaveDocumentSaveAs, ARefusedStartRaisesTheControllersMessageAndAFailedWriteAnswersFalse)
{
    app::ExportController::SetOperationMaker(
        [](const app::ExportController::Settings&, const zvcore::filesupport::File&, zvcore::UTF16String& message) {
            message = u"The test refuses this export.";
            return app::ExportController::OperationPtr();
        });
    EXPECT_EQ(SaveAs(PathOf("refused.wav"), true), "The test refuses this export.");

    app::ExportController::SetOperationMaker(
        [](const app::ExportController::Settings&, const zvcore::filesupport::File&, zvcore::UTF16String&) {
            return app::ExportController::OperationPtr(new asynctest::TestOperation(
                "failing write", nullptr, [](asynctest::TestOperation&) { throw std::runtime_error("disk full"); }));
        });
    EXPECT_EQ(SaveAs(PathOf("failed.wav"), true), "false");
}

} // namespace
