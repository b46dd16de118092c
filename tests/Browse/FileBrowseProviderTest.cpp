/*
 * Checks what a file node shows and answers about one file: its columns, whether it can be played,
 * how it clones and what its run does. Generated WAV files go through the ordinary readers, while
 * video, odd layouts and damaged lengths come from FakeReader objects that Install() registers
 * under made-up extensions. A node starts with just its name and path; Gathered() reads the media
 * data directly, while Process does so in a run whose completion arrives through the main-thread
 * queue. The settings and the media host are shared instances, so SetUp and TearDown start and end
 * them around each test, in opposite orders.
 */
#include <sndfile.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "Browse/BrowserColumns.h"
#include "Browse/FileBrowseProvider.h"
#include "BrowseTestNode.h"
#include "Document/DocumentManager.h"
#include "MediaTestFiles.h"
#include "Preferences/ApplicationSettings.h"
#include "TempFolders.h"
#include "hbe/MediaReader.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxHost.h"
#include "hbe/PlioxImportHandler.h"
#include "hbe/VideoFormat.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"
#include "zvcore/utility/Guid.h"

namespace {

using app::BaseBrowseProvider;
using app::FileBrowseProvider;
using browsetest::PumpUntil;
using browsetest::Ptr;

/// What a fake media file holds: audio of a layout and sample type at 48 kHz (or none), video
/// frames at a rate (or none).
class FakeReader : public hbe::MediaReader {
public:
    // An empty layout means no audio: GetAudioFormat then returns a default format, whatever
    // audioFrames says.
    zvmediatypes::AudioChannelLayout layout;
    pliox::AudioSampleType sampleType = pliox::kAudioSampleType_16Bit;
    // Counted in samples at the fixed 48 kHz, so 96000 is two seconds.
    int64_t audioFrames = 0;
    // Zero means no video, and the video description is then empty too.
    int videoFrames = 0;
    hbe::VideoFormat videoFormat;

    const std::string& GetPath() const override { return path_; }
    hbe::AudioFormat GetAudioFormat() const override
    {
        if (layout.empty())
            return {};
        hbe::AudioFormat format = hbe::AudioFormat::CreateAudioFormat(layout, 48000);
        format.SetSampleType(sampleType);
        return format;
    }
    int64_t GetDuration() const override { return audioFrames; }
    hbe::VideoFormat GetVideoFormat() const override { return videoFormat; }
    int GetVideoFrameCount() const override { return videoFrames; }
    zvcore::UTF16String GetAudioFormatDescription() const override { return u"Fake audio"; }
    zvcore::UTF16String GetVideoFormatDescription() const override { return videoFrames ? u"Fake video" : u""; }
    hbe::ReadInPlace CanReadInPlace() const override { return hbe::ReadInPlace::kNo; }
    // No samples are ever delivered; the nodes under test need just the format, the lengths and
    // the descriptions.
    bool ReadFramesPlanar(int64_t, int64_t, float* const*) const override { return false; }

private:
    std::string path_ = "/fake";
};

/// An import plug-in that opens every file of its extensions with its reader.
class FakePlugIn : public hbe::PlioxImportHandler {
public:
    FakePlugIn(std::vector<zvcore::UTF16String> extensions, boost::intrusive_ptr<FakeReader> reader)
        : extensions_(std::move(extensions)), reader_(std::move(reader))
    {
    }
    hbe::PlioxInfo GetInfo() const override
    {
        hbe::PlioxInfo info;
        info.ModuleName = u"Fake";
        // The type code here is the one Open puts into the handler ID, so the two must stay the
        // same.
        info.Inputs = {hbe::PlioxFileTypeInfo{u"FAKE", u"Fake", u"", extensions_}};
        return info;
    }
    bool Open(const zvcore::UTF16String&, const zvcore::utility::Guid& id, hbe::PlioxFileWrapper& wrapper,
              hbe::PlioxReaderOpenOptions&) const override
    {
        wrapper.SetMediaReader(reader_);
        // The settings are built from the reader's own format and duration, which keeps the two
        // objects in the wrapper consistent with each other. For a reader without audio this is
        // the default format.
        wrapper.SetSettings(new hbe::PlioxAudioFileSettings(reader_->GetAudioFormat(), reader_->GetDuration(),
                                                            hbe::PlioxHandlerID(id, u"FAKE")));
        return true;
    }

private:
    std::vector<zvcore::UTF16String> extensions_;
    boost::intrusive_ptr<FakeReader> reader_;
};

// The settings are up in memory (the duration column follows the time preferences).
class FileBrowseProviderTest : public hvtest::IsolatedFolders {
protected:
    using Settings = app::ApplicationSettings;

    // The folders are isolated first, so that the settings and the host start up inside them. This
    // thread is registered as the main one before any node can queue work for it.
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        zvcore::threads::RegisterMainThread();
        ASSERT_TRUE(Settings::Get().Initialize(false, Settings::ApplicationSettingsFile, nullptr));
        ASSERT_TRUE(hbe::PlioxHost::Instance().Initialize(nullptr, {}, {}));
    }
    void TearDown() override
    {
        for (const zvcore::utility::Guid& id : installed_)
            hbe::PlioxHost::Instance().RemoveTestHandler(id);
        // Released nodes send their last notices through the main-thread queue. It is drained
        // while the host and the settings are still up, so nothing is left to run after they end.
        EXPECT_TRUE(PumpUntil([] { return zvcore::threads::MainThreadQueue::Get().PendingCount() == 0; }));
        hbe::PlioxHost::Instance().Terminate();
        Settings::Get().Terminate(Settings::ApplicationSettingsFile, false);
        IsolatedFolders::TearDown();
    }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
    // A failed write is recorded but does not stop the test; the path is returned either way.
    std::string WriteWav(const std::string& name, int subtype, int channels, int rate, int64_t frames) const
    {
        const std::string path = PathOf(name);
        EXPECT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | subtype, channels, rate, frames));
        return path;
    }
    std::string WriteBytes(const std::string& name, const std::string& bytes) const
    {
        const std::string path = PathOf(name);
        // The stream is a temporary, so it is closed at the end of this statement and the bytes
        // are written out before a node opens the file.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    /// Files of `extension` open with `reader`.
    void Install(const zvcore::UTF16String& extension, boost::intrusive_ptr<FakeReader> reader)
    {
        // A fresh ID for each call lets several fake plug-ins be installed side by side; it is
        // kept so that TearDown can remove exactly these.
        const zvcore::utility::Guid id = zvcore::utility::Guid::Create();
        hbe::PlioxHost::Instance().SetTestHandler(id, std::make_shared<FakePlugIn>(
                                                          std::vector<zvcore::UTF16String>{extension}, std::move(reader)));
        installed_.push_back(id);
    }

    // `supported` is the caller's word for whether the file counts as media. Nothing is read yet,
    // so the path may even be missing.
    static boost::intrusive_ptr<FileBrowseProvider> Node(const std::string& path, bool supported = true)
    {
        return new FileBrowseProvider(zvcore::filesupport::File(zvcore::UTF8to16(path)), supported);
    }
    // RefreshColumnData works on the calling thread, so the columns can be read straight after
    // without pumping the queue.
    static boost::intrusive_ptr<FileBrowseProvider> Gathered(const std::string& path)
    {
        boost::intrusive_ptr<FileBrowseProvider> node = Node(path);
        node->RefreshColumnData();
        return node;
    }
    // Expected times go through the application's own formatter, so they follow the current time
    // preferences and not a layout fixed in the tests.
    static zvcore::UTF16String TimeText(int64_t samples, int rate)
    {
        zvcore::UTF16String text;
        app::DocumentManager::Get().GetTimeString(text, samples, rate, true);
        return text;
    }
    static std::vector<zvcore::UTF16String> Columns(BaseBrowseProvider& node)
    {
        std::vector<zvcore::UTF16String> texts;
        // Ten columns are read although the table has nine, so index 9 also covers a column past
        // the end.
        for (unsigned int column = 0; column < 10; ++column)
            texts.push_back(node.GetDisplayTextAt(column));
        return texts;
    }

    hvtest::TempDir folder_;

private:
    std::vector<zvcore::utility::Guid> installed_;
};

TEST_F(FileBrowseProviderTest, GeneratedFilesShowTheirFormatInTheColumns)
{
    struct Case {
        const char* name;
        int subtype;
        int channels;
        int rate;
        // Known layouts go by name, as six channels do with "5.1"; four channels show as a plain
        // count.
        const char16_t* channelsText;
        const char16_t* bitDepthText;
    } cases[] = {
        {"stereo.wav", SF_FORMAT_PCM_16, 2, 48000, u"Stereo", u"16-bit"},
        {"mono.wav", SF_FORMAT_PCM_24, 1, 44100, u"Mono", u"24-bit"},
        {"float.wav", SF_FORMAT_FLOAT, 2, 96000, u"Stereo", u"32-bit (float)"},
        {"surround.wav", SF_FORMAT_PCM_16, 6, 48000, u"5.1", u"16-bit"},
        {"four.wav", SF_FORMAT_PCM_U8, 4, 22050, u"4", u"8-bit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Half a second at each rate, such as 24000 frames at 48000 Hz or 11025 at 22050 Hz, so
        // the duration text is the same length of time throughout.
        const std::string path = WriteWav(c.name, c.subtype, c.channels, c.rate, c.rate / 2);
        // A second, independent open supplies the expected source description, which spares the
        // test from spelling out the reader's wording.
        const boost::intrusive_ptr<hbe::MediaReader> reader = hbe::MediaReader::OpenAudioFile(path);
        ASSERT_TRUE(reader);
        const boost::intrusive_ptr<FileBrowseProvider> node = Gathered(path);
        const std::vector<zvcore::UTF16String> columns = Columns(*node);
        EXPECT_EQ(columns[0], zvcore::UTF8to16(c.name));
        EXPECT_EQ(columns[1], TimeText(c.rate / 2, c.rate));
        EXPECT_EQ(columns[2], u"Audio");
        EXPECT_EQ(columns[3], zvcore::AsciiToUTF16(std::to_string(c.rate)) + u" Hz");
        EXPECT_EQ(columns[4], c.channelsText);
        EXPECT_EQ(columns[5], c.bitDepthText);
        EXPECT_EQ(columns[6], reader->GetAudioFormatDescription());
        EXPECT_EQ(columns[7], u"");
        EXPECT_EQ(columns[8], zvcore::UTF8to16(path));
        EXPECT_EQ(columns[9], u"");
        EXPECT_TRUE(node->IsPlayable());
        EXPECT_TRUE(node->HasAudio());
        EXPECT_FALSE(node->HasVideo());
        EXPECT_EQ(node->GetSampleRate(), c.rate);
        EXPECT_TRUE(node->IsAllowableInMatchVolumePanel());
    }
}

TEST_F(FileBrowseProviderTest, FakeReadersShowLayoutsVideoAndDamagedCounts)
{
    // Two channels that are not left and right show as a count.
    boost::intrusive_ptr<FakeReader> pair(new FakeReader);
    // Two discrete channels have the same count as stereo but not its speaker positions, so the
    // text must come from the layout and not from the number alone.
    pair->layout = {zvmediatypes::kAudioChannel_Discrete0,
                    zvmediatypes::AudioChannelDescription(zvmediatypes::kAudioChannel_Discrete0 + 1)};
    pair->audioFrames = 48000;
    Install(u"pair", pair);
    // 300 frames at 30 fps and no audio: ten seconds at 48000 Hz.
    boost::intrusive_ptr<FakeReader> video(new FakeReader);
    video->videoFrames = 300;
    video->videoFormat = hbe::VideoFormat(boost::rational<int64_t>(30, 1), 640, 360);
    Install(u"vid", video);
    // A damaged header: the length does not fit in 64 bits.
    boost::intrusive_ptr<FakeReader> damaged(new FakeReader);
    // 2147483647 frames at one frame per 10^12 seconds last about 2.1 * 10^21 seconds, or some
    // 10^26 samples at 48000 Hz, while a signed 64-bit value ends near 9.2 * 10^18. The column
    // must then show a length of zero.
    damaged->videoFrames = 2147483647;
    damaged->videoFormat = hbe::VideoFormat(boost::rational<int64_t>(1, 1000000000000LL), 640, 360);
    Install(u"bad", damaged);
    // Video with audio.
    boost::intrusive_ptr<FakeReader> both(new FakeReader);
    both->layout = zvmediatypes::CreateMonoChannelLayout();
    // Audio and video lengths differ on purpose: 96000 samples are two seconds, 30 frames at 30
    // fps are one. The duration column can therefore only match one of them.
    both->audioFrames = 96000;
    both->videoFrames = 30;
    both->videoFormat = hbe::VideoFormat(boost::rational<int64_t>(30, 1), 640, 360);
    Install(u"both", both);

    const auto pairNode = Gathered(WriteBytes("a.pair", "x"));
    EXPECT_EQ(pairNode->GetDisplayTextAt(4), u"2");
    EXPECT_EQ(pairNode->GetDisplayTextAt(6), u"Fake audio");

    const auto videoNode = Gathered(WriteBytes("a.vid", "x"));
    EXPECT_EQ(videoNode->GetDisplayTextAt(1), TimeText(480000, 48000));
    // The one place where the time text is spelled out, which catches a mistake that the formatter
    // and the node would otherwise share.
    EXPECT_EQ(videoNode->GetDisplayTextAt(1), u"0:10.000");
    EXPECT_EQ(videoNode->GetDisplayTextAt(2), u"Video");
    for (unsigned int column : {3u, 4u, 5u, 6u})
        EXPECT_EQ(videoNode->GetDisplayTextAt(column), u"") << column;
    EXPECT_EQ(videoNode->GetDisplayTextAt(7), u"Fake video");
    EXPECT_TRUE(videoNode->HasVideo());
    EXPECT_FALSE(videoNode->HasAudio());
    EXPECT_FALSE(videoNode->IsPlayable());
    EXPECT_FALSE(videoNode->IsAllowableInMatchVolumePanel());
    // The 48000 Hz used to express a video's length is not reported as a sample rate of the file.
    EXPECT_EQ(videoNode->GetSampleRate(), 0);

    EXPECT_EQ(Gathered(WriteBytes("a.bad", "x"))->GetDisplayTextAt(1), TimeText(0, 48000));

    const auto bothNode = Gathered(WriteBytes("a.both", "x"));
    EXPECT_EQ(bothNode->GetDisplayTextAt(2), u"Audio/Video");
    EXPECT_EQ(bothNode->GetDisplayTextAt(1), TimeText(96000, 48000)); // the audio's length
    EXPECT_EQ(bothNode->GetDisplayTextAt(4), u"Mono");
}

TEST_F(FileBrowseProviderTest, PlayabilityAndTheColumnsBeforeGathering)
{
    // An unreadable file: playability known and false, no column data.
    const std::string damaged = WriteBytes("damaged.wav", "RIFF, but not really");
    const auto unreadable = Gathered(damaged);
    EXPECT_FALSE(unreadable->IsPlayable());
    EXPECT_EQ(unreadable->GetDisplayTextAt(2), u"");
    EXPECT_EQ(unreadable->GetDisplayTextAt(8), zvcore::UTF8to16(damaged));
    // The clone takes over the known "not playable" answer without being gathered itself.
    EXPECT_EQ(unreadable->Clone()->IsPlayable(), false);

    // A text file is never previewed, whatever reads it.
    boost::intrusive_ptr<FakeReader> stereo(new FakeReader);
    stereo->layout = zvmediatypes::CreateStereoChannelLayout();
    stereo->audioFrames = 480;
    Install(u"txt", stereo);
    // Both extensions share one reader, so the file name is all that differs between the playable
    // node and the one that is not.
    Install(u"fine", stereo);
    const auto text = Gathered(WriteBytes("notes.txt", "x"));
    EXPECT_EQ(text->GetDisplayTextAt(2), u"Audio");
    EXPECT_FALSE(text->IsPlayable());
    EXPECT_TRUE(Gathered(WriteBytes("notes.fine", "x"))->IsPlayable());

    // Before gathering only the name and the path show.
    const std::string path = WriteWav("later.wav", SF_FORMAT_PCM_16, 2, 48000, 480);
    // Node() and not Gathered(): the file is a valid WAV, so the empty columns and the false
    // answers come solely from not having read it yet.
    const auto node = Node(path);
    EXPECT_EQ(node->GetDisplayTextAt(0), u"later.wav");
    EXPECT_EQ(node->GetDisplayTextAt(1), u"");
    EXPECT_EQ(node->GetDisplayTextAt(8), zvcore::UTF8to16(path));
    EXPECT_EQ(node->GetDisplayTextAt(9), u"");
    EXPECT_FALSE(node->IsPlayable());
    EXPECT_FALSE(node->HasAudio());
    EXPECT_TRUE(node->Exists());
    EXPECT_FALSE(Node(PathOf("missing.wav"))->Exists());
}

TEST_F(FileBrowseProviderTest, AClonesKeepsTheMediaDataNotTheAliasPath)
{
    const std::string path = WriteWav("take.wav", SF_FORMAT_PCM_16, 2, 44100, 4410);
    boost::intrusive_ptr<FileBrowseProvider> node = Gathered(path);
    node->SetDirAliasTo(u"/elsewhere");
    EXPECT_EQ(node->GetResolvedDirAliasPath(), u"/elsewhere");
    std::vector<std::pair<zvcore::UTF16String, bool>> notices;
    node->SetIconCreationCallback([&](Ptr n, bool destroyed) { notices.push_back({n->GetSpecifier(), destroyed}); });
    // Drops whatever has been reported up to here, so that the counts below start with the clone.
    notices.clear();

    Ptr clone = node->Clone();
    ASSERT_TRUE(dynamic_cast<FileBrowseProvider*>(clone.get()));
    // The clone was never gathered by this test, so its equal columns must have been copied from
    // the original.
    EXPECT_EQ(Columns(*clone), Columns(*node));
    EXPECT_TRUE(clone->IsPlayable());
    EXPECT_TRUE(clone->HasAudio());
    EXPECT_EQ(clone->GetSampleRate(), 44100);
    EXPECT_EQ(clone->GetResolvedDirAliasPath(), u"");
    // The clone announces itself through the callback set on the original: one notice with its
    // path, and false because nothing is being destroyed.
    EXPECT_EQ(notices, (std::vector<std::pair<zvcore::UTF16String, bool>>{{zvcore::UTF8to16(path), false}}));

    // Both go on the main thread, each with its notice.
    node.reset();
    clone.reset();
    // One notice from cloning and two from the releases make three. The wait also matters because
    // the callback refers to `notices`, so both must arrive while it still exists.
    ASSERT_TRUE(PumpUntil([&] { return notices.size() == 3; }));
    EXPECT_TRUE(notices[1].second && notices[2].second);
}

// The run of a file node (the directory's run calls it for each new file) gathers only for a
// supported file; Process on a file node still completes.
TEST_F(FileBrowseProviderTest, OnlyASupportedFileGathersInItsRun)
{
    const std::string path = WriteWav("run.wav", SF_FORMAT_PCM_16, 1, 48000, 480);
    for (const bool supported : {true, false}) {
        SCOPED_TRACE(supported ? "supported" : "not supported");
        // The file is the same in both rounds; the flag given to the constructor is what decides
        // whether its run reads the media data.
        const auto node = Node(path, supported);
        int completions = 0;
        ASSERT_TRUE(node->Process(boost::make_shared<BaseBrowseProvider::CompletionCallback>(
                                      [&](Ptr, unsigned int added) {
                                          EXPECT_EQ(added, 0u);
                                          ++completions;
                                      }),
                                  nullptr, nullptr));
        // The completion arrives through the queue and refers to `completions`, so it has to be
        // waited for within the same round.
        ASSERT_TRUE(PumpUntil([&] { return completions == 1; }));
        // The channels column serves as the sign of gathering: the mono file shows text there once
        // read and stays empty otherwise.
        EXPECT_EQ(node->GetDisplayTextAt(4), supported ? u"Mono" : u"");
    }
}

TEST_F(FileBrowseProviderTest, TheFileSystemColumns)
{
    std::vector<BaseBrowseProvider::ColumnDefinition> columns;
    zvcore::UTF16String name;
    app::GetFilesystemColumnDefinitions(columns, name);
    EXPECT_EQ(name, u"FilesystemColumns");
    // The positions here are the column numbers used throughout these tests, such as 1 for
    // duration, 4 for channels and 8 for the path. Each title is a lookup key with its default
    // text after the equals sign.
    const std::vector<BaseBrowseProvider::ColumnDefinition> expected{
        {"$$$/app/DrivesTopBrowseProvider/Name=Name", 200, true, true, true},
        {"$$$/app/DrivesTopBrowseProvider/Duration=Duration", 100, false, true, false},
        {"$$$/app/DrivesTopBrowseProvider/MediaType=Media Type", 70, false, false, false},
        {"$$$/app/DrivesTopBrowseProvider/SampleRate=Sample Rate", 75, false, true, false},
        {"$$$/app/DrivesTopBrowseProvider/Channels=Channels", 70, false, true, false},
        {"$$$/app/DrivesTopBrowseProvider/BitDepth=Bit Depth", 75, false, true, false},
        {"$$$/app/DrivesTopBrowseProvider/AudioSourceFormat=Audio Source Format", 225, false, true, false},
        {"$$$/app/DrivesTopBrowseProvider/VideoSourceFormat=Video Source Format", 225, false, true, false},
        {"$$$/app/DrivesTopBrowseProvider/FilePath=File Path", 220, false, false, true},
    };
    EXPECT_EQ(columns, expected);
    // The flag functions must agree with the table row by row, so a changed flag has to be changed
    // in both places.
    for (unsigned int column = 0; column < 9; ++column) {
        EXPECT_EQ(app::GetFilesystemColumnSortLeafVsNonLeafProvidersAt(column), expected[column].sortLeafVsNonLeafProviders);
        EXPECT_EQ(app::GetFilesystemColumnSortNumericsSmartlyAt(column), expected[column].sortNumericsSmartly);
        EXPECT_EQ(app::GetFilesystemColumnUsePathEllipsisTruncationAt(column), expected[column].usePathEllipsisTruncation);
    }
    // Index 9 is the first one past the table and must give false for all three flags.
    EXPECT_FALSE(app::GetFilesystemColumnSortLeafVsNonLeafProvidersAt(9));
    EXPECT_FALSE(app::GetFilesystemColumnSortNumericsSmartlyAt(9));
    EXPECT_FALSE(app::GetFilesystemColumnUsePathEllipsisTruncationAt(9));

    // A file node hands out the table but not its flags.
    const auto node = Node(PathOf("a.wav"));
    std::vector<BaseBrowseProvider::ColumnDefinition> fromNode;
    zvcore::UTF16String nodeSet;
    node->GetColumnDefinitions(fromNode, nodeSet);
    EXPECT_EQ(fromNode, expected);
    EXPECT_EQ(nodeSet, u"FilesystemColumns");
    // Column 0 has all three flags set in the table, yet the file node answers false even there.
    for (unsigned int column = 0; column < 10; ++column) {
        EXPECT_FALSE(node->GetSortLeafVsNonLeafProvidersAt(column));
        EXPECT_FALSE(node->GetSortNumericsSmartlyAt(column));
        EXPECT_FALSE(node->GetUsePathEllipsisTruncation(column));
    }
    zvcore::UTF16String path;
    BaseBrowseProvider::FilesystemItemType type{};
    std::string icon;
    // a.wav is never written in this test, so the icon details must come from the node's path and
    // type, not from the disk.
    EXPECT_TRUE(node->UseFilesystemForIcon(path, type, icon));
    EXPECT_EQ(path, zvcore::UTF8to16(PathOf("a.wav")));
    EXPECT_EQ(type, BaseBrowseProvider::kFilesystemItemType_File);
    EXPECT_EQ(icon, "Document_Sm");
    EXPECT_FALSE(node->GetAllowsChildren());
    EXPECT_TRUE(node->IsSpecifierAFilesystemPath());
    // A folder node counts its own path as inside itself; a file node does not.
    EXPECT_FALSE(node->IsSpecifierDecendent(zvcore::UTF8to16(PathOf("a.wav"))));
}

TEST_F(FileBrowseProviderTest, SessionsAndCDLayoutsWithoutAudioMayJoinMatchVolume)
{
    struct Case {
        const char* name;
        bool allowed;
    } cases[] = {
        {"s.hvsx", true}, {"l.hvcd", true}, {"s.HVSX", false}, {"l.HVCD", false}, {"a.wav", false}, {"hvsx", false},
    };
    // None of these files exists and no node is gathered, so the answer rests on the name alone.
    // The extension must match in lower case, and a bare "hvsx" without a dot has none; a.wav is
    // refused because its audio is not known yet.
    for (const Case& c : cases)
        EXPECT_EQ(Node(PathOf(c.name), false)->IsAllowableInMatchVolumePanel(), c.allowed) << c.name;
}

} // namespace
