// The "VideoDocument" class over video documents of test readers (one that renders inside the
// request, one that fails, one that never completes, one that reads synchronously, and none) and
// over a short video the test makes with ffmpeg: where saveVideoFrameAsPng refuses before it
// touches anything, what it writes and when it writes nothing, and which class a video document
// gets with and without the exclusion flag.

#include <atomic>
#include <filesystem>
#include <mutex>

#include <boost/make_shared.hpp>

#include "Asset/AssetSpecifier.h"
#include "Asset/VideoAsset.h"
#include "DocumentScriptTestSupport.h"
#include "Document/VideoDocument.h"
#include "Metadata/Metadata.h"
#include "Scripting/Documents/VideoDocumentProxy.h"
#include "VideoFrameTestSupport.h"
#include "hbe/MediaReader.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/VideoFrameContent.h"
#include "zvcore/utility/Guid.h"
#include "zvplayer/VideoFrame.h"
#include "zvscripting/ScriptingLifecycle.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace documentscripts;
using hsc::dom::VideoDocumentProxy;
namespace fs = std::filesystem;

// Width and height differ so that swapped axes show up, and the picture is small enough to compare
// byte by byte.
constexpr int kWidth = 16;
constexpr int kHeight = 9;
constexpr int kFrames = 50;

/// Pixel (x, y) of frame n as the test readers draw it; alpha varies too.
uint8_t PatternByte(int n, int x, int y, int channel)
{
    // The frame number goes into the first two channels only. Frame 7 at (1, 2) gives 20, 53, 15,
    // 248. Within 16x9 pixels and 50 frames no value leaves 0 to 255, so neighbouring frames
    // always differ by one in those channels.
    const int values[4] = {x * 13 + n, y * 23 + n, (x + y) * 5, 255 - x * 7};
    return uint8_t(values[channel] & 0xff);
}

// Steps from row to row by the header's rowBytes, so a buffer with padded rows is drawn correctly
// too. The buffer must have been reserved, and at least kWidth x kHeight is what the tests expect
// of it.
void Draw(int n, hbe::VideoFrameContent& content)
{
    const zvmediatypes::VideoFrameHeader& header = *content.GetVideoFrameHeader();
    char* base = content.GetVideoFrameBaseAddress();
    for (int y = 0; y < header.height; ++y)
        for (int x = 0; x < header.width; ++x)
            for (int c = 0; c < 4; ++c)
                base[size_t(y) * size_t(header.rowBytes) + size_t(x) * 4 + size_t(c)] = char(PatternByte(n, x, y, c));
}

// The expected pixels without any padding, 16 * 9 * 4 = 576 bytes, in the layout DecodePng
// returns.
std::vector<uint8_t> Pattern(int n)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 4; ++c)
                rgba.push_back(PatternByte(n, x, y, c));
    return rgba;
}

/// A video of kFrames frames of kWidth x kHeight. Counts what it is asked for.
class FrameReader : public hbe::MediaReader {
public:
    enum class Mode {
        kSynchronous,     ///< ReadVideoFrame draws the frame
        kCompletesInside, ///< the render completes inside the request, on the calling thread
        kFailsInside,     ///< the render completes inside the request with `failure`
        kNeverCompletes,  ///< the completion is kept; CompleteNow runs it later
    };
    explicit FrameReader(Mode mode) : mode_(mode) {}

    const std::string& GetPath() const override { return path_; }
    hbe::AudioFormat GetAudioFormat() const override { return {}; }
    int64_t GetDuration() const override { return 0; }
    hbe::VideoFormat GetVideoFormat() const override { return hbe::VideoFormat(25, kWidth, kHeight); }
    int GetVideoFrameCount() const override { return kFrames; }
    zvcore::UTF16String GetAudioFormatDescription() const override { return {}; }
    hbe::ReadInPlace CanReadInPlace() const override { return hbe::ReadInPlace::kNo; }
    bool ReadFramesPlanar(int64_t, int64_t, float* const*) const override { return false; }

    // Every mode but kSynchronous offers the asynchronous render, so the mode chosen in a test
    // also selects the path that the save takes.
    bool SupportsAsyncFrameRender() const override { return mode_ != Mode::kSynchronous; }
    void RenderVideoFrameAsync(int frameNumber, boost::intrusive_ptr<zvplayer::VideoFrame> frame,
                               const hbe::VideoFrameRenderCompletion& completion) override
    {
        // Counted before the mode is looked at, so `asked` includes requests that fail or stay
        // open, and 0 proves that the reader was left alone.
        ++asked;
        lastFrame = frameNumber;
        switch (mode_) {
        case Mode::kCompletesInside: {
            auto content = boost::make_shared<hbe::VideoFrameContent>();
            content->ReserveBuffer(GetVideoFormat());
            Draw(frameNumber, *content);
            // The pixels must be in the frame before the completion runs, since the receiver may
            // use them at once.
            frame->SetData(content);
            completion(0, frame.get());
            break;
        }
        // The frame is handed back without data; the code in `failure` is what tells the receiver
        // not to use it.
        case Mode::kFailsInside: completion(failure, frame.get()); break;
        default: {
            // Frame and completion are kept together under the lock, because the request and
            // CompleteNow may come from different threads. Holding the frame keeps it alive until
            // then.
            std::lock_guard<std::mutex> lock(mutex_);
            keptFrame_ = frame;
            kept_ = completion;
            break;
        }
        }
    }
    // Does not check the frame number and would draw any frame asked for, so a refusal of frames
    // outside the video has to come from the caller. The caller must also have reserved the
    // buffer.
    bool ReadVideoFrame(int frameNumber, hbe::VideoFrameContent& content) const override
    {
        ++asked;
        lastFrame = frameNumber;
        if (readFails)
            return false;
        Draw(frameNumber, content);
        return true;
    }

    /// Runs a kept completion with a drawn frame.
    void CompleteNow()
    {
        hbe::VideoFrameRenderCompletion completion;
        boost::intrusive_ptr<zvplayer::VideoFrame> frame;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Moved out under the lock but run after it is released, so a completion that calls
            // back into the reader can't block itself. The members are left empty, and a second
            // call stops at the assertion below.
            completion.swap(kept_);
            frame.swap(keptFrame_);
        }
        ASSERT_TRUE(completion && frame);
        auto content = boost::make_shared<hbe::VideoFrameContent>();
        content->ReserveBuffer(GetVideoFormat());
        // Draws the frame last asked for, so what the late completion delivers is a valid picture
        // and not an empty one.
        Draw(lastFrame, *content);
        frame->SetData(content);
        completion(0, frame.get());
    }

    // Mutable because ReadVideoFrame is const, atomic because a script run may ask from another
    // thread. A lastFrame of -1 means that nothing was asked for.
    mutable std::atomic<int> asked{0};
    mutable std::atomic<int> lastFrame{-1};
    // Looked at by the synchronous read only; `failure` belongs to kFailsInside in the same way.
    bool readFails = false;
    int failure = 0;

private:
    Mode mode_;
    // The same for every reader; the paths that keep documents apart are given to the asset in
    // OpenVideo.
    std::string path_ = "/media/clip.mov";
    std::mutex mutex_;
    hbe::VideoFrameRenderCompletion kept_;
    boost::intrusive_ptr<zvplayer::VideoFrame> keptFrame_;
};

class VideoDocumentClass : public DocumentScripts {
protected:
    void TearDown() override
    {
        // The flag is global and would carry over into later tests, which would then see excluded
        // classes published.
        zvscripting::SetIgnoreDOMExcludeFlag(false);
        DocumentScripts::TearDown();
    }

    /// An open video document over the reader (a reader of no frames leaves the asset without one).
    opentest::DocumentPtr OpenVideo(const boost::intrusive_ptr<hbe::MediaReader>& reader,
                                    std::u16string path = {})
    {
        // The manager opens a file once: each document has a path of its own.
        if (path.empty())
            path = u"/media/clip" + zvcore::UTF8to16(std::to_string(++opened_)) + u".mov";
        // The reader reaches the asset through this wrapper, so no media file has to exist under
        // the path.
        hbe::PlioxFileWrapper wrapper;
        wrapper.SetMediaReader(reader);
        boost::intrusive_ptr<app::Metadata> metadata(new app::Metadata);
        metadata->Initialize({}, true);
        const boost::intrusive_ptr<app::Asset> asset = app::VideoAsset::Create(
            new app::AssetSpecifier(path, zvcore::utility::Guid::Create(), u""), wrapper, metadata);
        const opentest::DocumentPtr document =
            app::VideoDocument::Create(boost::intrusive_ptr<app::VideoAsset>(dynamic_cast<app::VideoAsset*>(asset.get())));
        // From here on the document is open; a proxy connected to it raises InvalidObject once the
        // manager has removed it.
        manager.AddDocuments({document});
        return document;
    }

    /// A "VideoDocument" object connected to the document (whatever the exclusion flag says).
    static boost::intrusive_ptr<VideoDocumentProxy> VideoProxy(const opentest::DocumentPtr& document)
    {
        boost::intrusive_ptr<VideoDocumentProxy> proxy = zvscripting::factory::CreateObject<VideoDocumentProxy>();
        // A null document is allowed and leaves the proxy unconnected, which some tests want.
        if (proxy && document)
            proxy->Connect(document);
        return proxy;
    }

    static Value Save(const ScriptObjectPtr& proxy, int frame, const std::string& destination)
    {
        // The frame goes over as a double, the way a script's number arrives. INT32_MIN fits
        // exactly, so no test value is altered on the way.
        return Call(proxy, "saveVideoFrameAsPng", {Value(double(frame)), Value(zvcore::UTF8to16(destination))});
    }

    std::string Out(const std::string& name) const { return PathOf(name); }

    int opened_ = 0;
};

TEST_F(VideoDocumentClass, MissingDestinationFolderRaisesSixBeforeAnythingElse)
{
    boost::intrusive_ptr<FrameReader> reader(new FrameReader(FrameReader::Mode::kCompletesInside));
    const auto proxy = VideoProxy(OpenVideo(reader));
    EXPECT_EQ(ErrorType([&] { Save(proxy, 1, Out("missing/frame.png")); }), zvscripting::kScriptException_NotFound);
    EXPECT_EQ(reader->asked, 0);
    // Also on a proxy that is not connected: the folder is looked at first.
    const auto unconnected = VideoProxy(nullptr);
    // Two things are wrong here, the folder and the missing connection. NotFound instead of
    // InvalidParameter shows which is checked first.
    EXPECT_EQ(ErrorType([&] { Save(unconnected, 1, Out("missing/frame.png")); }),
              zvscripting::kScriptException_NotFound);
    // The missing folder is not created on the way to the error.
    EXPECT_FALSE(fs::exists(Out("missing")));
}

TEST_F(VideoDocumentClass, RenderCompletingInsideTheRequestWritesTheFrame)
{
    boost::intrusive_ptr<FrameReader> reader(new FrameReader(FrameReader::Mode::kCompletesInside));
    const auto proxy = VideoProxy(OpenVideo(reader));
    EXPECT_TRUE(Save(proxy, 7, Out("frame.png")).GetBool());
    EXPECT_EQ(reader->asked, 1);
    EXPECT_EQ(reader->lastFrame, 7);
    // The completion has already run when the request returns, so the wait must notice that and
    // the gate must not stay closed behind it.
    EXPECT_TRUE(proxy->IsFrameGateOpen());
    const videoframes::Picture picture = videoframes::DecodePng(Out("frame.png"));
    EXPECT_EQ(picture.width, kWidth);
    EXPECT_EQ(picture.height, kHeight);
    // All 576 bytes are compared, including the varying alpha, so lost transparency or a swapped
    // channel would fail.
    EXPECT_EQ(picture.rgba, Pattern(7));
}

TEST_F(VideoDocumentClass, FailedRenderWritesNothingAndTheNextSaveWorks)
{
    boost::intrusive_ptr<FrameReader> reader(new FrameReader(FrameReader::Mode::kFailsInside));
    reader->failure = hbe::kVideoFrameRender_Failed;
    const opentest::DocumentPtr document = OpenVideo(reader);
    const auto proxy = VideoProxy(document);
    // A failed render is an answer of false, not a script exception.
    EXPECT_FALSE(Save(proxy, 3, Out("failed.png")).GetBool());
    EXPECT_FALSE(fs::exists(Out("failed.png")));
    // A gate left closed by the failure would affect the next save of this proxy.
    EXPECT_TRUE(proxy->IsFrameGateOpen());

    boost::intrusive_ptr<FrameReader> working(new FrameReader(FrameReader::Mode::kCompletesInside));
    // The same proxy is connected to a second document, so the save that follows also runs on
    // whatever state the failure left behind.
    ASSERT_TRUE(proxy->Connect(OpenVideo(working)));
    EXPECT_TRUE(Save(proxy, 4, Out("failed.png")).GetBool());
    EXPECT_EQ(videoframes::DecodePng(Out("failed.png")).rgba, Pattern(4));
}

TEST_F(VideoDocumentClass, WithoutReaderFalseAlsoAfterATrue)
{
    boost::intrusive_ptr<FrameReader> reader(new FrameReader(FrameReader::Mode::kSynchronous));
    const auto proxy = VideoProxy(OpenVideo(reader));
    // A first save that succeeds, so a result or picture kept in the proxy would show up in the
    // second one.
    ASSERT_TRUE(Save(proxy, 0, Out("first.png")).GetBool());

    // A reader of no frames: the asset keeps none.
    struct NoFrames : FrameReader {
        NoFrames() : FrameReader(Mode::kSynchronous) {}
        int GetVideoFrameCount() const override { return 0; }
    };
    boost::intrusive_ptr<NoFrames> none(new NoFrames);
    const opentest::DocumentPtr noReader = OpenVideo(none);
    // The asset has dropped a reader that reports no frames; without this the test would exercise
    // a reader and not its absence.
    ASSERT_FALSE(boost::dynamic_pointer_cast<app::VideoDocument>(noReader)->GetVideoAsset()->GetReader());
    ASSERT_TRUE(proxy->Connect(noReader));
    EXPECT_FALSE(Save(proxy, 0, Out("second.png")).GetBool());
    EXPECT_FALSE(fs::exists(Out("second.png")));
    // Not even the reader the asset turned down was asked for a picture.
    EXPECT_EQ(none->asked, 0);
}

TEST_F(VideoDocumentClass, SynchronousReaderKeepsTheGateOpenAndAFailedReadWritesNothing)
{
    boost::intrusive_ptr<FrameReader> reader(new FrameReader(FrameReader::Mode::kSynchronous));
    const auto proxy = VideoProxy(OpenVideo(reader));
    EXPECT_TRUE(Save(proxy, 12, Out("sync.png")).GetBool());
    // The synchronous path has no completion that could open the gate, so it must not close it
    // either.
    EXPECT_TRUE(proxy->IsFrameGateOpen());
    EXPECT_EQ(reader->lastFrame, 12);
    EXPECT_EQ(videoframes::DecodePng(Out("sync.png")).rgba, Pattern(12));

    // A failed read is no picture of the video: nothing is written, the earlier file stays.
    reader->readFails = true;
    EXPECT_FALSE(Save(proxy, 13, Out("sync.png")).GetBool());
    // Frame 13 would differ from frame 12 by one in the first two channels, so the comparison
    // notices an overwritten file.
    EXPECT_EQ(videoframes::DecodePng(Out("sync.png")).rgba, Pattern(12));
    // The same failure with no earlier file: no empty or partial one may appear.
    EXPECT_FALSE(Save(proxy, 13, Out("never.png")).GetBool());
    EXPECT_FALSE(fs::exists(Out("never.png")));
    EXPECT_TRUE(proxy->IsFrameGateOpen());
}

TEST_F(VideoDocumentClass, SavingTwiceReplacesTheFileAndLeavesNoTemporaryFile)
{
    boost::intrusive_ptr<FrameReader> reader(new FrameReader(FrameReader::Mode::kCompletesInside));
    const auto proxy = VideoProxy(OpenVideo(reader));
    const fs::path folder = fs::path(Out("twice"));
    // A folder of its own, so that the count at the end sees nothing but what these two saves
    // left.
    fs::create_directory(folder);
    ASSERT_TRUE(Save(proxy, 1, (folder / "f.png").string()).GetBool());
    ASSERT_TRUE(Save(proxy, 2, (folder / "f.png").string()).GetBool());
    EXPECT_EQ(videoframes::DecodePng((folder / "f.png").string()).rgba, Pattern(2));
    // One entry is the picture itself; a temporary file left behind by either save would make it
    // two.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(VideoDocumentClass, FramesOutsideTheVideoAreRefusedWithoutAskingTheReader)
{
    // Both paths are tried, since a range check in just one of them would let the other ask the
    // reader.
    for (const auto mode : {FrameReader::Mode::kSynchronous, FrameReader::Mode::kCompletesInside}) {
        boost::intrusive_ptr<FrameReader> reader(new FrameReader(mode));
        const auto proxy = VideoProxy(OpenVideo(reader));
        // One below the first frame, the first past the end (50, as frames run from 0 to 49), one
        // far beyond, and the smallest int.
        for (const int frame : {-1, kFrames, kFrames + 1000, INT32_MIN}) {
            SCOPED_TRACE(frame);
            EXPECT_FALSE(Save(proxy, frame, Out("outside.png")).GetBool());
        }
        EXPECT_EQ(reader->asked, 0);
        EXPECT_FALSE(fs::exists(Out("outside.png")));
        // The last frame is inside.
        EXPECT_TRUE(Save(proxy, kFrames - 1, Out("last.png")).GetBool());
    }
}

TEST_F(VideoDocumentClass, UnconnectedRaisesTwoAndClosedRaisesInvalidObject)
{
    const auto unconnected = VideoProxy(nullptr);
    // The destination folder exists this time, so the folder check passes and the missing
    // connection is what raises.
    EXPECT_EQ(ErrorType([&] { Save(unconnected, 1, Out("x.png")); }), zvscripting::kScriptException_InvalidParameter);
    EXPECT_EQ(ErrorType([&] { unconnected->GetVideoDocumentSharedPtr(); }),
              zvscripting::kScriptException_InvalidParameter);

    // Connected to a document that is no video document.
    const auto wave = VideoProxy(document_);
    // Being connected is not enough: with another kind of document the proxy raises the same type
    // as without any.
    EXPECT_EQ(ErrorType([&] { Save(wave, 1, Out("x.png")); }), zvscripting::kScriptException_InvalidParameter);

    boost::intrusive_ptr<FrameReader> reader(new FrameReader(FrameReader::Mode::kCompletesInside));
    const opentest::DocumentPtr video = OpenVideo(reader);
    // Connected while the document is still open. That makes the error differ from the unconnected
    // case above.
    const auto closed = VideoProxy(video);
    manager.RemoveDocument(video);
    EXPECT_EQ(ErrorText([&] { Save(closed, 1, Out("x.png")); }),
              zvscripting::GetExceptionString(zvscripting::kScriptException_InvalidObject));
    EXPECT_EQ(reader->asked, 0);
    EXPECT_FALSE(fs::exists(Out("x.png")));
}

TEST_F(VideoDocumentClass, RenderThatNeverCompletesEndsAtTheTimeLimitAndItsLateCompletionIsHarmless)
{
    boost::intrusive_ptr<FrameReader> reader(new FrameReader(FrameReader::Mode::kNeverCompletes));
    // A path of its own lets the script below pick this document out of all the open ones.
    OpenVideo(reader, u"/media/stuck.mov");
    const std::string destination = Out("late.png");
    zvscripting::ScriptRunSettings settings;
    // saveVideoFrameAsPng is excluded from scripts, so the run could not call it without this
    // setting.
    settings.ignoreExclusion = true;
    // Long enough for the script to reach the save, short enough not to hold up the tests: the run
    // waits it out in full, since the render does not complete.
    settings.timeLimit = std::chrono::milliseconds(300);
    const scripttest::Ran ran = scripttest::RunSource(R"(
        var video = app.documents.filter(function (d) { return d.path == '/media/stuck.mov'; })[0];
        console.log(video.saveVideoFrameAsPng(5, ')" + destination + R"('));
    )", settings);
    EXPECT_FALSE(ran.outcome.succeeded);
    EXPECT_NE(ran.outcome.error.find(zvscripting::GetExceptionString(zvscripting::kScriptException_TimeLimit)),
              std::string::npos)
        << ran.outcome.error;
    // console.log was not reached: the save ended with the error and gave the script no value to
    // print.
    EXPECT_TRUE(ran.lines.empty());
    // The reader was asked, so the time was spent waiting for the render, and there is a kept
    // completion for CompleteNow to run.
    ASSERT_EQ(reader->asked, 1);

    // The proxies go with the documents; the completion comes afterwards and writes nothing.
    manager.RemoveDocuments(opentest::DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
    // The script classes go as well, so the completion has to cope without the proxy, the document
    // and the classes. The test's own pointer keeps the reader alive.
    hsc::dom::TerminateScriptClasses();
    // Reports success with a full picture, so it is the ended request and not a render error that
    // keeps the file from being written.
    reader->CompleteNow();
    EXPECT_FALSE(fs::exists(destination));
    // Set up again for the tests that follow in the same process.
    hsc::dom::InitializeScriptClasses();
}

TEST_F(VideoDocumentClass, FramesOfARealVideoMatchWhatFfmpegDecodes)
{
    const std::string clip = Out("clip.mp4");
    ASSERT_TRUE(videoframes::MakeVideo(clip));
    opentest::DocumentPtr video;
    OpenOne(clip);
    for (const opentest::DocumentPtr& document : Listed())
        if (boost::dynamic_pointer_cast<app::VideoDocument>(document))
            video = document;
    ASSERT_TRUE(video);
    const boost::intrusive_ptr<hbe::MediaReader> reader =
        boost::dynamic_pointer_cast<app::VideoDocument>(video)->GetVideoAsset()->GetReader();
    ASSERT_TRUE(reader);
    // The frame numbers below rely on this: 49 is the last frame and 50 the first one outside.
    ASSERT_EQ(reader->GetVideoFrameCount(), 50);
    EXPECT_TRUE(reader->SupportsAsyncFrameRender());

    const auto proxy = VideoProxy(video);
    // The first frame, one in the middle and the last one, where an error of one in seeking would
    // show most easily.
    for (const int frame : {0, 10, 49}) {
        SCOPED_TRACE(frame);
        const std::string out = Out("frame" + std::to_string(frame) + ".png");
        ASSERT_TRUE(Save(proxy, frame, out).GetBool());
        const videoframes::Picture saved = videoframes::DecodePng(out);
        ASSERT_EQ(saved.width, 64);
        ASSERT_EQ(saved.height, 48);
        const videoframes::Picture reference = videoframes::FfmpegFrame(clip, frame, 64, 48);
        // Both must hold 64 * 48 * 4 = 12288 bytes, because the loop uses one index for the two.
        ASSERT_EQ(reference.rgba.size(), saved.rgba.size());
        // Both convert the decoder's YUV: they may differ by the conversion's rounding, no more.
        int worst = 0;
        for (size_t i = 0; i < saved.rgba.size(); ++i)
            worst = std::max(worst, std::abs(int(saved.rgba[i]) - int(reference.rgba[i])));
        EXPECT_LE(worst, 2);
        // And the neighbouring frames differ plainly: the frame asked for is the one written.
        for (const int neighbour : {frame - 1, frame + 1}) {
            // Frame 0 has no frame before it and frame 49 none after it, so those two have one
            // neighbour each and frame 10 has two.
            if (neighbour < 0 || neighbour >= 50)
                continue;
            const videoframes::Picture other = videoframes::FfmpegFrame(clip, neighbour, 64, 48);
            ASSERT_EQ(other.rgba.size(), saved.rgba.size());
            int apart = 0;
            for (size_t i = 0; i < saved.rgba.size(); ++i)
                apart = std::max(apart, std::abs(int(saved.rgba[i]) - int(other.rgba[i])));
            // At least one byte differs by more than 20, well above the 2 allowed for rounding, so
            // a neighbour could not have passed as the right frame.
            EXPECT_GT(apart, 20) << neighbour;
        }
    }

    // The reader's synchronous read gives the same pixels as the render.
    hbe::VideoFrameContent content;
    ASSERT_TRUE(content.ReserveBuffer(reader->GetVideoFormat()));
    ASSERT_TRUE(reader->ReadVideoFrame(10, content));
    const char* base = content.GetVideoFrameBaseAddress();
    // Reads the buffer as one run of 12288 bytes, which expects rows without padding. The file was
    // written in the loop above, so frame 10 must stay in its list.
    EXPECT_EQ(std::vector<uint8_t>(base, base + 64 * 48 * 4), videoframes::DecodePng(Out("frame10.png")).rgba);
    // Unlike the test reader, the real one checks the range itself, at both ends.
    EXPECT_FALSE(reader->ReadVideoFrame(50, content));
    EXPECT_FALSE(reader->ReadVideoFrame(-1, content));
}

TEST_F(VideoDocumentClass, PublishedOnlyWithTheExclusionFlag)
{
    boost::intrusive_ptr<FrameReader> reader(new FrameReader(FrameReader::Mode::kSynchronous));
    const opentest::DocumentPtr video = OpenVideo(reader);

    zvscripting::SetIgnoreDOMExcludeFlag(false);
    // Without the flag the video document still gets a proxy, but of the general class.
    const ScriptObjectPtr plain = hsc::dom::utility::CreateDocumentProxy(video);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetDefinition()->GetName(), "Document");
    EXPECT_FALSE(dynamic_cast<VideoDocumentProxy*>(plain.get()));

    zvscripting::SetIgnoreDOMExcludeFlag(true);
    const ScriptObjectPtr published = hsc::dom::utility::CreateDocumentProxy(video);
    ASSERT_TRUE(dynamic_cast<VideoDocumentProxy*>(published.get()));
    EXPECT_EQ(published->GetDefinition()->GetName(), "VideoDocument");
    EXPECT_TRUE(published->GetDefinition()->GetObjectFlags().HasAny(zvscripting::kObjectFlag_Excluded));
    EXPECT_TRUE(published->GetDefinition()->GetObjectFlags().HasAny(zvscripting::kObjectFlag_EventTarget));

    // Of its items only "path" and "id" are published without the flag.
    std::vector<std::string> unexcluded;
    for (const auto& item : published->GetDefinition()->GetItems())
        if (!item->IsExcluded())
            unexcluded.push_back(item->GetName());
    // Sorted so that the check does not depend on the order of the items in the definition.
    std::sort(unexcluded.begin(), unexcluded.end());
    EXPECT_EQ(unexcluded, (std::vector<std::string>{"id", "path"}));
    const auto& save = ItemOf(*published, "saveVideoFrameAsPng");
    // Compared as a whole, so any flag added to or taken from the item has to be changed here too.
    EXPECT_EQ(save.GetFlags().Get(), 0x24004u);
}

} // namespace
