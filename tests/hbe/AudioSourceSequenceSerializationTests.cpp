#include <gtest/gtest.h>

#include "AudioTestSignals.h"
#include "TempFolders.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaReader.h"
#include "zvcore/proplist/PropList.h"

using namespace hbe;
using zvcore::proplist::PropList;

namespace {

struct FileSequence {
    hvtest::TempDir dir;
    std::string path;
    boost::intrusive_ptr<AudioSourceSequence> original; // in memory, for comparison
    boost::intrusive_ptr<AudioSourceSequence> fromFile;

    explicit FileSequence(int64_t length)
    {
        original = hbetest::MakeSequence(2, length);
        path = (dir / "source.wav").string();
        EXPECT_TRUE(WriteAudioFile(path, *original, 0, -1, AudioFileWriteSettings{}));
        auto reader = MediaReader::OpenAudioFile(path);
        fromFile = AudioSourceSequence::Create(u"source", reader, reader->GetAudioFormatDescription());
    }
};

} // namespace

TEST(AudioSourceSequenceSerialization, EditedFileAudioComesBackFromReferencesOnly)
{
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    FileSequence f(2 * B + 500);
    auto& seq = f.fromFile;
    // Cut a range across the block boundary and paste it at the start; silence a piece.
    AudioSelection cut;
    ASSERT_TRUE(seq->CopyAllBlocksInTimeRange(cut, B - 100, B + 100));
    seq->RemoveAudio(B - 100, B + 100, true);
    SetStartOffsetOfSelection(cut, 10);
    seq->AddAudio(cut, false);
    seq->RemoveAudio(seq->GetAudioSourceChannelGroup(std::vector<int>{1}), 0, 5, false);
    seq->GetAudioSourceChannel(1)->SetMute(true);

    PropList list;
    seq->SerializeOut(list);

    zvcore::UTF16String error;
    auto back = AudioSourceSequence::CreateFromSerialized(list, &error);
    ASSERT_TRUE(back) << zvcore::UTF16to8(error);
    EXPECT_EQ(back->GetAudioFormat(), seq->GetAudioFormat());
    EXPECT_EQ(back->GetName(), u"source");
    EXPECT_TRUE(back->GetAudioSourceChannel(1)->IsMute());
    // Nothing was read to rebuild it.
    AudioSelection blocks;
    back->CopyAllBlocksInTimeRange(blocks, 0, 1);
    EXPECT_FALSE(blocks[0].GetBlocks()[0].block->IsResident());
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(hbetest::Samples(*back, c), hbetest::Samples(*seq, c));
}

TEST(AudioSourceSequenceSerialization, RefusesWhatItCannotRecoverClearly)
{
    FileSequence f(1000);
    PropList good;
    f.fromFile->SerializeOut(good);

    struct {
        const char* name;
        std::function<void(PropList&)> damage;
    } rows[] = {
        {"no version", [](PropList& l) { l.RemoveValue("Version"); }},
        {"negative duration", [](PropList& l) { l.SetValue("Duration", int64_t(-5)); }},
        {"lengths beyond the duration", [](PropList& l) { l.SetValue("Duration", int64_t(10)); }},
        {"missing channel", [](PropList& l) { l.GetSubList("Channels")->RemoveValue("1"); }},
        {"arrays of different sizes",
         [](PropList& l) { l.GetSubList("Channels")->GetSubList("0")->SetValue("Length", std::vector<int64_t>{}); }},
        {"source index out of range",
         [](PropList& l) { l.GetSubList("Channels")->GetSubList("0")->SetValue("Source", std::vector<int32_t>{7}); }},
        {"file frame out of range",
         [](PropList& l) {
             l.GetSubList("Channels")->GetSubList("0")->SetValue("Offset", std::vector<int64_t>{INT64_MAX});
         }},
        {"file changed", [](PropList& l) { l.GetSubList("Sources")->SetValue("Frames", std::vector<int64_t>{999}); }},
        {"file gone",
         [](PropList& l) { l.GetSubList("Sources")->SetValue("Path", std::vector<std::string>{"/nonexistent.wav"}); }},
        {"huge layout", [](PropList& l) { l.SetValue("ChannelLayout", std::vector<uint32_t>(100000, 100)); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        PropList list = good;
        r.damage(list);
        zvcore::UTF16String error;
        EXPECT_FALSE(AudioSourceSequence::CreateFromSerialized(list, &error));
        EXPECT_NE(zvcore::UTF16to8(error).find("cannot be recovered"), std::string::npos);
    }
    EXPECT_TRUE(AudioSourceSequence::CreateFromSerialized(good));

    // Audio that lived only in memory is not kept across a crash; the list says so.
    auto memory = hbetest::MakeSequence(1, 10);
    PropList list;
    memory->SerializeOut(list);
    zvcore::UTF16String error;
    EXPECT_FALSE(AudioSourceSequence::CreateFromSerialized(list, &error));
    EXPECT_NE(zvcore::UTF16to8(error).find("memory"), std::string::npos);
    // An empty sequence needs no source at all.
    auto empty = AudioSourceSequence::CreateEmpty(u"e", AudioFormat::CreateDefaultAudioFormat(2, 44100));
    list.Clear();
    empty->SerializeOut(list);
    auto back = AudioSourceSequence::CreateFromSerialized(list);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetAudioFormat(), empty->GetAudioFormat());
}

TEST(AudioSourceSequenceSerialization, FilesOfManyChannelsRoundTrip)
{
    // More than eight channels read in shorter regions; the references must land on the same grid.
    hvtest::TempDir dir;
    const int64_t length = AudioSourceBlock::kDefaultBlockLength / 2 + 123;
    auto original = hbetest::MakeSequence(12, length);
    std::string path = (dir / "many.wav").string();
    ASSERT_TRUE(WriteAudioFile(path, *original, 0, -1, AudioFileWriteSettings{}));
    auto reader = MediaReader::OpenAudioFile(path);
    ASSERT_TRUE(reader);
    auto seq = AudioSourceSequence::Create(u"many", reader, u"");
    ASSERT_TRUE(seq);
    seq->RemoveAudio(100, 40000, true);
    PropList list;
    seq->SerializeOut(list);
    auto back = AudioSourceSequence::CreateFromSerialized(list);
    ASSERT_TRUE(back);
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(hbetest::Samples(*back, c), hbetest::Samples(*seq, c));
        std::vector<float> expected = hbetest::Ramp(c, 0, 100), tail = hbetest::Ramp(c, 40000, length - 40000);
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(hbetest::Samples(*seq, c), expected);
    }
}
