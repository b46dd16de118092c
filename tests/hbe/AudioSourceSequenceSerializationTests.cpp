/*
 * Checks that an AudioSourceSequence can be written to a PropList as references to audio files and
 * rebuilt from it with the same samples. The usual path is to write an in-memory sequence to a
 * temporary WAV file, open that file as a second sequence read in place, edit and serialize it,
 * and compare the rebuilt one with its source or with an identically edited model. Other tests
 * damage a valid list, or change the file behind it, and expect a refusal with a particular
 * message. Checks that nothing has been loaded come before samples are compared, because comparing
 * reads the audio.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "AudioTestSignals.h"
#include "TempFolders.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaReader.h"
#include "zvcore/proplist/PropList.h"

using namespace hbe;
using zvcore::proplist::PropList;

namespace {

// Holds the same audio in memory and as a file opened again, so a test can set one against the
// other. Members are destroyed in reverse order: both sequences go before dir, so the folder
// outlives the sequence that reads from it.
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
    // The true closes the gap, so 200 samples leave the sequence and the paste below inserts them
    // again at 10. The false in the later removal leaves silence in place, without moving what
    // follows.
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
    // Asks for the block without its samples. This has to come before the comparison below, which
    // reads the audio and would make the block resident.
    back->CopyAllBlocksInTimeRange(blocks, 0, 1);
    EXPECT_FALSE(blocks[0].GetBlocks()[0].block->IsResident());
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(hbetest::Samples(*back, c), hbetest::Samples(*seq, c));
}

TEST(AudioSourceSequenceSerialization, AFileReadInPlaceStaysOneStretchUntilItsAudioIsRead)
{
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    FileSequence f(3 * B + 7);
    auto reader = MediaReader::OpenAudioFile(f.path);
    ASSERT_TRUE(reader);
    // The in-memory original keeps blocks of its own alive, so the counts below are compared with
    // this starting value and not with zero.
    const int64_t before = AudioSourceBlock::GetLiveBlockCount();
    auto seq = AudioSourceSequence::Create(u"source", reader, reader->GetAudioFormatDescription());
    ASSERT_TRUE(seq);
    auto pieces = [](const AudioSourceSequence& s) {
        return std::vector<int64_t>{s.GetAudioSourceChannel(0)->GetBlockReferenceCount(),
                                    s.GetAudioSourceChannel(1)->GetBlockReferenceCount()};
    };
    auto lengths = [](const PropList& l, int c) {
        std::vector<int64_t> v;
        l.GetSubList("Channels")->GetSubList(std::to_string(c))->GetValue("Length", v);
        return v;
    };
    // Opening, cutting and serializing make no block, however long the file.
    EXPECT_EQ(AudioSourceBlock::GetLiveBlockCount(), before);
    EXPECT_EQ(pieces(*seq), (std::vector<int64_t>{1, 1}));
    PropList whole;
    seq->SerializeOut(whole);
    EXPECT_EQ(lengths(whole, 1), (std::vector<int64_t>{3 * B + 7}));
    // The cut runs from 10 samples into the second region to 20 into the third and closes up. Each
    // channel is left with [0, B + 10) and [2B + 20, 3B + 7), which is B + 10 and B - 13 samples.
    seq->RemoveAudio(B + 10, 2 * B + 20, true);
    f.original->RemoveAudio(B + 10, 2 * B + 20, true);
    EXPECT_EQ(pieces(*seq), (std::vector<int64_t>{2, 2}));
    PropList list;
    seq->SerializeOut(list);
    EXPECT_EQ(lengths(list, 0), (std::vector<int64_t>{B + 10, B - 13}));
    zvcore::UTF16String error;
    auto back = AudioSourceSequence::CreateFromSerialized(list, &error);
    ASSERT_TRUE(back) << zvcore::UTF16to8(error);
    EXPECT_EQ(pieces(*back), (std::vector<int64_t>{2, 2}));
    EXPECT_EQ(AudioSourceBlock::GetLiveBlockCount(), before);

    // A read makes the blocks of the region it reads, every channel's, and they stay the same.
    float one[1];
    float* bufs[1] = {one};
    // Position B + 5 lies before the cut, so it is still frame B + 5 of the file. The single
    // buffer asks for channel 0 only, yet the region is loaded for both channels, which is why two
    // blocks appear.
    ASSERT_TRUE(seq->GetAudioData(B + 5, 1, 1, bufs, false));
    EXPECT_EQ(one[0], hbetest::Tag(0, B + 5));
    EXPECT_EQ(AudioSourceBlock::GetLiveBlockCount(), before + 2);
    AudioSelection first, again;
    ASSERT_TRUE(seq->CopyAllBlocksInTimeRange(first, B, B + 1));
    ASSERT_TRUE(seq->CopyAllBlocksInTimeRange(again, 0, -1));
    EXPECT_TRUE(first[1].GetBlocks()[0].block->IsResident());
    // The pieces are B samples of region 0, the first 10 of region 1, B - 20 of region 2 and the
    // last 7, together 2B - 3. The second must be the block the read already made, not a new one
    // for the same region.
    EXPECT_EQ(again[1].GetBlocks().size(), 4u); // the file's four regions, the cut between 1 and 2
    EXPECT_EQ(again[1].GetBlocks()[1].block, first[1].GetBlocks()[0].block);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(hbetest::Samples(*seq, c), hbetest::Samples(*f.original, c));
        EXPECT_EQ(hbetest::Samples(*back, c), hbetest::Samples(*f.original, c));
    }

    // Letting go of the sequences lets go of every block made for them.
    first.clear();
    again.clear();
    seq.reset();
    back.reset();
    EXPECT_EQ(AudioSourceBlock::GetLiveBlockCount(), before);
}

// A file read in place is cut, copied, pasted, written over and restored from its recovery list
// at random, beside the same edits of the same audio in memory: reads, peaks and the restored
// sequence agree wherever the pieces of the file and the blocks made of them meet.
TEST(AudioSourceSequenceSerialization, RandomEditsOfAFileReadInPlaceMatchTheSameEditsInMemory)
{
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    FileSequence f(3 * B + 7);
    // A reference to the fixture's pointer, so the restore step below can swap in the rebuilt
    // sequence and later edits go to that one.
    auto& file = f.fromFile;
    auto& model = f.original;
    ASSERT_TRUE(file);
    // The seed is fixed, so every run makes the same edits and a failing step can be reproduced by
    // its number.
    uint32_t rng = 2024;
    auto next = [&](int64_t mod) {
        // Unsigned overflow wraps, as this generator needs. Its low bits repeat with short
        // periods, so the lowest eight are dropped. The result lies in [0, mod), and a mod of zero
        // gives 0, which keeps next(d) usable even for an empty sequence.
        rng = rng * 1664525u + 1013904223u;
        return mod > 0 ? int64_t((rng >> 8) % uint32_t(mod)) : 0;
    };
    // Short pieces land inside a region, long ones across one or two region boundaries.
    auto span = [&] { return next(4) == 0 ? next(B + B / 2) + 1 : next(300) + 1; };
    auto read = [](const AudioSourceSequence& s, int64_t at, int64_t n) {
        std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
        float* bufs[2] = {a.data(), b.data()};
        EXPECT_TRUE(s.GetAudioData(at, n, 2, bufs, false));
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    for (int step = 0; step < 80; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const int64_t d = model->GetDuration();
        ASSERT_EQ(file->GetDuration(), d);
        // Drawn once and used for both sequences. a + n may run past the end, and both have to
        // treat that alike.
        const int64_t a = next(d), n = span();
        switch (next(5)) {
        case 0:
            ASSERT_EQ(file->RemoveAudio(a, a + n, true), model->RemoveAudio(a, a + n, true));
            break;
        case 1: {
            // Silences channel 0 on even steps and channel 1 on odd ones, so the two channels fall
            // into different pieces while the duration stays.
            const auto one = [&](AudioSourceSequence& s) {
                return s.RemoveAudio(s.GetAudioSourceChannelGroup(std::vector<int>{int(step % 2)}), a, a + n, false);
            };
            ASSERT_EQ(one(*file), one(*model));
            break;
        }
        case 2: {
            AudioSelection fromFile, fromModel;
            const bool copied = file->CopyAllBlocksInTimeRange(fromFile, a, a + n);
            ASSERT_EQ(copied, model->CopyAllBlocksInTimeRange(fromModel, a, a + n));
            if (!copied)
                break;
            // Drawing from d + 1 values lets the paste land exactly at the end, which appends.
            const int64_t to = next(d + 1);
            SetStartOffsetOfSelection(fromFile, to);
            SetStartOffsetOfSelection(fromModel, to);
            ASSERT_TRUE(file->AddAudio(fromFile, false));
            ASSERT_TRUE(model->AddAudio(fromModel, false));
            break;
        }
        // Writes the step number over both channels as a constant. From here on the file's
        // sequence mixes pieces of the file with blocks made in memory, and the restore step has
        // to bring back both kinds.
        case 3:
            ASSERT_TRUE(file->AddAudio(hbetest::Constant({0, 1}, a, n, float(step)), true));
            ASSERT_TRUE(model->AddAudio(hbetest::Constant({0, 1}, a, n, float(step)), true));
            break;
        // Only the file's sequence is rebuilt and the model is left alone, so a loss in the round
        // trip shows up in the comparisons of this step or a later one.
        default: {
            PropList list;
            file->SerializeOut(list);
            zvcore::UTF16String error;
            auto back = AudioSourceSequence::CreateFromSerialized(list, &error);
            ASSERT_TRUE(back) << zvcore::UTF16to8(error);
            file = back;
        }
        }
        const int64_t now = model->GetDuration();
        ASSERT_EQ(file->GetDuration(), now);
        // A short read anywhere, one across a region boundary, and one past the end.
        for (auto [at, count] : {std::pair{next(now), span()}, std::pair{B - 3 - next(5), int64_t(9)},
                                 std::pair{now - 5, int64_t(12)}}) {
            ASSERT_EQ(read(*file, at, count), read(*model, at, count)) << at << " " << count;
        }
        // The range may end past the last sample. Minimum and maximum are compared exactly, since
        // both sequences hold identical samples.
        const int64_t from = next(now), to = from + span();
        for (int c = 0; c < 2; ++c) {
            float lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
            ASSERT_EQ(file->GetPeakMinMax(c, from, to, lo1, hi1), model->GetPeakMinMax(c, from, to, lo2, hi2));
            EXPECT_EQ(lo1, lo2) << c << " [" << from << ", " << to << ")";
            EXPECT_EQ(hi1, hi2) << c << " [" << from << ", " << to << ")";
        }
    }
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(hbetest::Samples(*file, c), hbetest::Samples(*model, c)) << c;
}

TEST(AudioSourceSequenceSerialization, RefusesWhatItCannotRecoverClearly)
{
    FileSequence f(1000);
    PropList good;
    f.fromFile->SerializeOut(good);

    // Each row spoils one thing in a list that is otherwise valid. The same list is recovered
    // undamaged after the loop, which shows that the refusals come from the damage.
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
             // Adding the piece's length to this offset would overflow int64_t, so a bounds check
             // cannot simply add the two.
             l.GetSubList("Channels")->GetSubList("0")->SetValue("Offset", std::vector<int64_t>{INT64_MAX});
         }},
        {"file changed",
         [](PropList& l) { l.GetSubList("Sources")->GetSubList("0")->SetValue("Frames", int64_t(999)); }},
        {"identity missing", [](PropList& l) { l.GetSubList("Sources")->GetSubList("0")->RemoveValue("Inode"); }},
        {"another file at the path",
         [](PropList& l) { l.GetSubList("Sources")->GetSubList("0")->SetValue("Inode", uint64_t(1)); }},
        {"file gone",
         [](PropList& l) { l.GetSubList("Sources")->GetSubList("0")->SetValue("Path", std::string("/nonexistent.wav")); }},
        {"more sources than described", [](PropList& l) { l.GetSubList("Sources")->SetValue("Count", int32_t(2)); }},
        {"a version to come", [](PropList& l) { l.SetValue("Version", int32_t(5)); }},
        {"huge layout", [](PropList& l) { l.SetValue("ChannelLayout", std::vector<uint32_t>(100000, 100)); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The damage reaches into sublists through pointers, so this copy has to be deep. With
        // shared sublists one row's damage would carry over into the next and into the good list.
        PropList list = good;
        r.damage(list);
        zvcore::UTF16String error;
        EXPECT_FALSE(AudioSourceSequence::CreateFromSerialized(list, &error));
        EXPECT_NE(zvcore::UTF16to8(error).find("cannot be recovered"), std::string::npos);
    }
    EXPECT_TRUE(AudioSourceSequence::CreateFromSerialized(good));

    // New audio lives in temporary files and comes back from them.
    auto made = hbetest::MakeSequence(1, 10);
    PropList list;
    made->SerializeOut(list);
    auto rebuilt = AudioSourceSequence::CreateFromSerialized(list);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(hbetest::Samples(*rebuilt, 0), hbetest::Samples(*made, 0));
    // An empty sequence needs no source at all.
    auto empty = AudioSourceSequence::CreateEmpty(u"e", AudioFormat::CreateDefaultAudioFormat(2, 44100));
    list.Clear();
    empty->SerializeOut(list);
    auto back = AudioSourceSequence::CreateFromSerialized(list);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetAudioFormat(), empty->GetAudioFormat());
}

TEST(AudioSourceSequenceSerialization, RefusesALengthBeyondTheFarthestFileTime)
{
    // A record of silence only: nothing but its length limits what it rebuilds (and what a save of
    // it would write).
    const auto empty = AudioSourceSequence::CreateEmpty(u"e", AudioFormat::CreateDefaultAudioFormat(1, 48000));
    PropList base;
    empty->SerializeOut(base);
    // Builds a record with one entry in each of the parallel arrays, which must keep equal sizes.
    // Source -1 names no file, so no file's length can set the limit.
    auto silence = [&](int64_t length) {
        PropList list = base;
        list.SetValue("Duration", length);
        PropList* channel = list.GetSubList("Channels")->GetSubList("0");
        channel->SetValue("Kind", std::vector<int32_t>{0});
        channel->SetValue("Source", std::vector<int32_t>{-1});
        channel->SetValue("FileChannel", std::vector<int32_t>{0});
        channel->SetValue("Offset", std::vector<int64_t>{0});
        channel->SetValue("Length", std::vector<int64_t>{length});
        return list;
    };
    // 1 << 53 is 9007199254740992, the limit itself, and is still accepted; one sample more is
    // refused below. INT64_MAX covers the far end, where adding anything to the length would
    // overflow.
    const auto farthest = AudioSourceSequence::CreateFromSerialized(silence(int64_t(1) << 53));
    ASSERT_TRUE(farthest);
    EXPECT_EQ(farthest->GetDuration(), int64_t(1) << 53);

    for (const int64_t length : {(int64_t(1) << 53) + 1, INT64_MAX}) {
        SCOPED_TRACE(length);
        zvcore::UTF16String error;
        EXPECT_FALSE(AudioSourceSequence::CreateFromSerialized(silence(length), &error));
        EXPECT_EQ(zvcore::UTF16to8(error), "The audio cannot be recovered: its length of " + std::to_string(length) +
                                               " samples lies beyond the 9007199254740992 samples a file can hold.");
    }
}

TEST(AudioSourceSequenceSerialization, FilesOfManyChannelsRoundTrip)
{
    // More than eight channels read in shorter regions; the references must land on the same grid.
    hvtest::TempDir dir;
    // The cut below ends at 40000, so this length has to be greater; otherwise the tail built from
    // length - 40000 would have a negative count.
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
        // After the cut, sample 100 of the sequence is sample 40000 of the file, so the expected
        // audio is the first 100 samples followed by everything from 40000 on.
        std::vector<float> expected = hbetest::Ramp(c, 0, 100), tail = hbetest::Ramp(c, 40000, length - 40000);
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(hbetest::Samples(*seq, c), expected);
    }

    // A copy of some channels, which keep their indices, comes back channel by channel too.
    auto some = AudioSourceSequence::CreateByCopy(seq, seq->GetAudioSourceChannelGroup(std::vector<int>{3, 7}), true);
    ASSERT_EQ(some->GetAudioSourceChannel(1)->GetChannelIndex(), 7);
    PropList someList;
    some->SerializeOut(someList);
    auto someBack = AudioSourceSequence::CreateFromSerialized(someList);
    ASSERT_TRUE(someBack);
    EXPECT_EQ(hbetest::Samples(*someBack, 0), hbetest::Samples(*seq, 3));
    EXPECT_EQ(hbetest::Samples(*someBack, 1), hbetest::Samples(*seq, 7));
}

TEST(AudioSourceSequenceSerialization, AFileSavedOverItsSourceIsRefusedUntilTheSequenceIsRebasedOnIt)
{
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    FileSequence f(B + 5000);
    auto& seq = f.fromFile;
    // An edit that keeps the length, channels and rate: the saved file looks like the source.
    AudioSelection cut;
    ASSERT_TRUE(seq->CopyAllBlocksInTimeRange(cut, 100, 1100));
    seq->RemoveAudio(100, 1100, true);
    // The removal shortened the sequence to B + 4000, and inserting the piece at B restores B +
    // 5000. In file frames it now runs 0 to 100, 1100 to B + 1000, 100 to 1100, then B + 1000 to
    // the end.
    SetStartOffsetOfSelection(cut, B);
    seq->AddAudio(cut, false);
    const std::vector<float> edited0 = hbetest::Samples(*seq, 0), edited1 = hbetest::Samples(*seq, 1);
    // Describes the file that is at the path now; the save below puts another one in its place.
    PropList beforeSave;
    seq->SerializeOut(beforeSave);

    // Saved over its own source: written beside it and renamed over it.
    ASSERT_TRUE(WriteAudioFile(f.path, *seq, 0, -1, AudioFileWriteSettings{}));
    zvcore::UTF16String error;
    EXPECT_FALSE(AudioSourceSequence::CreateFromSerialized(beforeSave, &error));
    EXPECT_NE(zvcore::UTF16to8(error).find("replaced"), std::string::npos) << zvcore::UTF16to8(error);
    // The sequence itself still reads its audio from the file it has open.
    EXPECT_EQ(hbetest::Samples(*seq, 0), edited0);

    auto saved = MediaReader::OpenAudioFile(f.path);
    ASSERT_TRUE(saved);
    // A reader of another length is no saved copy of this sequence.
    auto other = MediaReader::OpenAudioFile(FileSequence(1000).path);
    EXPECT_FALSE(seq->RebaseOnSavedFile(other));
    ASSERT_TRUE(seq->RebaseOnSavedFile(saved));
    AudioSelection blocks;
    // The four stretches left by the edit are gone. The saved file holds the edited audio in plain
    // order, so each channel is B samples of region 0 and 5000 of region 1.
    seq->CopyAllBlocksInTimeRange(blocks, 0, -1);
    EXPECT_EQ(blocks[0].GetBlocks().size(), 2u); // one reference per region of the saved file
    EXPECT_FALSE(blocks[0].GetBlocks()[0].block->IsResident());
    EXPECT_EQ(hbetest::Samples(*seq, 0), edited0);

    PropList afterRebase;
    seq->SerializeOut(afterRebase);
    auto back = AudioSourceSequence::CreateFromSerialized(afterRebase, &error);
    ASSERT_TRUE(back) << zvcore::UTF16to8(error);
    EXPECT_EQ(hbetest::Samples(*back, 0), edited0);
    EXPECT_EQ(hbetest::Samples(*back, 1), edited1);

    // A file rewritten in place (same inode, new time) is refused for its own reason.
    auto time = std::filesystem::last_write_time(f.path);
    std::filesystem::last_write_time(f.path, time + std::chrono::seconds(2));
    EXPECT_FALSE(AudioSourceSequence::CreateFromSerialized(afterRebase, &error));
    EXPECT_NE(zvcore::UTF16to8(error).find("rewritten"), std::string::npos) << zvcore::UTF16to8(error);

    // Lists of another form are refused, not guessed at.
    afterRebase.SetValue("Version", int32_t(2));
    EXPECT_FALSE(AudioSourceSequence::CreateFromSerialized(afterRebase, &error));
    EXPECT_NE(zvcore::UTF16to8(error).find("another version"), std::string::npos);
}

TEST(AudioSourceSequenceSerialization, ASequenceReadsInPlaceFromItsFileOnlyUntilOtherAudioJoinsIt)
{
    FileSequence f(AudioSourceBlock::kDefaultBlockLength + 5000);
    auto& seq = f.fromFile;
    const zvcore::UTF16String path = zvcore::UTF8to16(f.path);
    EXPECT_TRUE(seq->ReadsInPlaceFrom(path));
    // The answer depends on the path asked for, not just on whether the sequence reads from some
    // file.
    EXPECT_FALSE(seq->ReadsInPlaceFrom(zvcore::UTF8to16((f.dir / "other.wav").string())));
    EXPECT_FALSE(seq->ReadsInPlaceFrom(u""));
    // Moved and shared pieces of the file still are the file's; a copy's blocks too.
    AudioSelection cut;
    ASSERT_TRUE(seq->CopyAllBlocksInTimeRange(cut, 100, 1100));
    seq->RemoveAudio(100, 1100, true);
    SetStartOffsetOfSelection(cut, 2000);
    seq->AddAudio(cut, false);
    EXPECT_TRUE(seq->ReadsInPlaceFrom(path));
    EXPECT_TRUE(AudioSourceSequence::CreateByCopy(seq, 0, 3000)->ReadsInPlaceFrom(path));
    // Audio made in memory is not.
    AudioSelection made;
    // Ten samples from memory, inserted at 0, are enough to turn the answer, although the file's
    // pieces are all still in the sequence.
    ASSERT_TRUE(f.original->CopyAllBlocksInTimeRange(made, 0, 10));
    SetStartOffsetOfSelection(made, 0);
    seq->AddAudio(made, false);
    EXPECT_FALSE(seq->ReadsInPlaceFrom(path));
    // The file was written from this sequence, but that does not make the sequence read from it.
    EXPECT_FALSE(f.original->ReadsInPlaceFrom(path));
}
