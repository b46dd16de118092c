// Split to mono: the channels of a waveform document copied into new mono documents, their names,
// formats, audio, iXML tracks and activation, and a source that stays as it was.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wave/AudioChannelGroup.h"
#include "Undo/MultiUndoer.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/iXMLTrack.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

using namespace wavedoctest;
using app::AudioChannelGroup;

// Fixture for the split tests. A test builds a document with Source, calls SplitToMono on it, then
// lets Finish pump the queued work and return what the manager holds. Sources stay out of the
// manager, so that list contains just the new mono documents.
class WaveDocumentSplitToMono : public WaveDocumentTest {
protected:
    void TearDown() override
    {
        // The manager's documents and the sources need a loop each, since neither list contains
        // the other's documents. Both run before the base class tears down.
        app::DocumentManager& manager = app::DocumentManager::Get();
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
            (*it)->SetDocumentReadyForClose();
        for (const WaveDocumentPtr& document : sources_)
            document->SetDocumentReadyForClose();
        sources_.clear();
        WaveDocumentTest::TearDown();
    }

    /// A document "Take" at 48 kHz in `layout`, holding `frames` frames of a ramp, kept until the
    /// test ends; not in the document manager.
    WaveDocumentPtr Source(const zvmediatypes::AudioChannelLayout& layout, int64_t frames = 4800)
    {
        // The default format knows only how many channels there are, so the labels are set over it
        // in a second step. Taking the count from the layout keeps the two in agreement.
        hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(int(layout.size()), 48000);
        format.SetChannelLayout(layout);
        WaveDocumentPtr document = AsWave(app::WaveDocument::CreateNew(u"Take", format, false));
        // Zero frames leaves the sequence untouched, which is how a test gets a source without
        // audio.
        if (frames > 0)
            AppendAudio(*document->GetWaveAsset()->GetAudioSourceSequence(false), frames);
        sources_.push_back(document);
        return document;
    }

    /// Pumps until every job has ended; the documents the manager holds then, in its order.
    static std::vector<WaveDocumentPtr> Finish()
    {
        // An ASSERT cannot be used in a function that returns a value, so a timeout is recorded as
        // a failure and the list is still collected.
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        std::vector<WaveDocumentPtr> documents;
        const app::DocumentManager& manager = app::DocumentManager::Get();
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
            documents.push_back(AsWave(*it));
        return documents;
    }

    // Display names in list order, so a single comparison checks how many documents there are,
    // their order and their names.
    static std::vector<std::u16string> Names(const std::vector<WaveDocumentPtr>& documents)
    {
        std::vector<std::u16string> names;
        for (const WaveDocumentPtr& document : documents)
            names.push_back(document->GetWaveAsset()->GetDisplayName(false));
        return names;
    }

    // Holds a reference to each source while the copies run and until TearDown.
    std::vector<WaveDocumentPtr> sources_;
};

const zvmediatypes::AudioChannelLayout kStereo{zvmediatypes::kAudioChannel_Left, zvmediatypes::kAudioChannel_Right};

TEST_F(WaveDocumentSplitToMono, EachChannelBecomesAMonoDocumentWithItsAudio)
{
    const WaveDocumentPtr source = Source(kStereo);
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = source->GetWaveAsset()->GetAudioSourceSequence(false);
    // Samples, blocks and history size are taken before the split, so the checks below can show a
    // changed source as well as a wrong copy.
    const std::vector<float> left = wavetest::Samples(*sequence, 0);
    const std::vector<float> right = wavetest::Samples(*sequence, 1);
    hbe::AudioSelection before;
    ASSERT_TRUE(sequence->CopyAllBlocksInTimeRange(before, 0, sequence->GetDuration()));
    const size_t history = source->GetUndoer()->size();

    source->SplitToMono();
    const std::vector<WaveDocumentPtr> made = Finish();
    // This has to be an ASSERT, because the lines below index made[0] and made[1].
    ASSERT_EQ(Names(made), (std::vector<std::u16string>{u"Take_L", u"Take_R"}));
    EXPECT_EQ(app::DocumentManager::Get().GetActiveDocument(), made[1]) << "the last one made is active";

    const zvmediatypes::AudioChannelLabel labels[] = {zvmediatypes::kAudioChannel_Left, zvmediatypes::kAudioChannel_Right};
    const std::vector<float>* samples[] = {&left, &right};
    for (size_t c = 0; c < 2; ++c) {
        hbe::AudioFormat format;
        made[c]->GetAudioFormat(format);
        EXPECT_EQ(format.GetChannelCount(), 1);
        EXPECT_EQ(format.GetChannelDescription(0), labels[c]);
        EXPECT_EQ(format.GetSampleRate(), 48000);
        EXPECT_TRUE(made[c]->IsDirty(app::Document::kDirtyState_Any));
        const auto mono = made[c]->GetWaveAsset()->GetAudioSourceSequence(false);
        EXPECT_EQ(wavetest::Samples(*mono, 0), *samples[c]);

        // The copy holds the source's blocks, not new ones.
        hbe::AudioSelection copied;
        ASSERT_TRUE(mono->CopyAllBlocksInTimeRange(copied, 0, mono->GetDuration()));
        // A selection has one entry per channel: the mono copy has one, while the source's has
        // two. Entry c of the source is therefore compared with entry 0 of document c, by block
        // identity and not by content.
        ASSERT_EQ(copied.size(), 1u);
        ASSERT_FALSE(copied[0].GetBlocks().empty());
        EXPECT_EQ(copied[0].GetBlocks().front().block, before[unsigned(c)].GetBlocks().front().block);
    }

    // The source is as it was: same channels, same audio, nothing in its history.
    EXPECT_EQ(sequence->GetChannelCount(), 2);
    EXPECT_EQ(wavetest::Samples(*sequence, 0), left);
    EXPECT_EQ(wavetest::Samples(*sequence, 1), right);
    EXPECT_EQ(source->GetUndoer()->size(), history);
    EXPECT_FALSE(app::DocumentManager::Get().HasDocument(source));
}

TEST_F(WaveDocumentSplitToMono, NamesCountTheRunsAndNumberUnlabelledChannels)
{
    const WaveDocumentPtr source =
        Source({zvmediatypes::kAudioChannel_Left, zvmediatypes::kAudioChannel_Right, zvmediatypes::kAudioChannel_Unknown});
    // Channel indices count from zero and the number in the name from one, so index 2, which is
    // labelled Unknown, gives Take_3.
    const boost::intrusive_ptr<AudioChannelGroup> third(new AudioChannelGroup(source, AudioChannelGroup::ChannelList{2}));
    // Each run's documents stay open, so later runs' names add up after the earlier ones.
    const std::vector<std::u16string> expected[] = {
        {u"Take_3"},
        {u"Take_3", u"Take_3_1"},
        {u"Take_3", u"Take_3_1", u"Take_3_2"},
    };
    // The same channel is split three times. The first run has no suffix, the second gets _1 and
    // the third _2, and each call of Finish returns the documents of the earlier runs too.
    for (const auto& names : expected) {
        source->SplitToMono(third);
        EXPECT_EQ(Names(Finish()), names);
    }
}

TEST_F(WaveDocumentSplitToMono, AGroupChoosesTheChannelsInItsOrder)
{
    const WaveDocumentPtr source = Source({zvmediatypes::kAudioChannel_Left, zvmediatypes::kAudioChannel_Right,
                                           zvmediatypes::kAudioChannel_Center, zvmediatypes::kAudioChannel_LFE});
    const auto sequence = source->GetWaveAsset()->GetAudioSourceSequence(false);
    // The list runs against the channel order, so the result tells the two orders apart: index 3
    // gives Take_LFE first and index 1 gives Take_R second.
    source->SplitToMono(new AudioChannelGroup(source, AudioChannelGroup::ChannelList{3, 1}));
    const std::vector<WaveDocumentPtr> made = Finish();
    ASSERT_EQ(Names(made), (std::vector<std::u16string>{u"Take_LFE", u"Take_R"}));
    EXPECT_EQ(wavetest::Samples(*made[0]->GetWaveAsset()->GetAudioSourceSequence(false), 0),
              wavetest::Samples(*sequence, 3));
    // The active document is the last in the group's order, although its channel comes before the
    // other one in the source.
    EXPECT_EQ(app::DocumentManager::Get().GetActiveDocument(), made[1]);
}

TEST_F(WaveDocumentSplitToMono, TheIXMLTrackOfTheChannelBecomesTheMonoFilesOnlyTrack)
{
    const WaveDocumentPtr source = Source(kStereo);
    // The second number of each track, 0 or 1, pairs it with a source channel. In the expected
    // lists below it is 0 for both, as a mono file has just channel 0, and the leading 4 and 6
    // become 0 and 1, while the two texts stay.
    ASSERT_TRUE(source->GetAsset()->GetMetadata()->GetXmpMetadata()->SetiXMLTrackList(
        {{4, 0, u"Boom", u"Dialog"}, {6, 1, u"Lav", u"Mix"}}));
    source->SplitToMono();
    const std::vector<WaveDocumentPtr> made = Finish();
    ASSERT_EQ(made.size(), 2u);
    const std::vector<hbe::iXMLTrack> expected[] = {{{0, 0, u"Boom", u"Dialog"}}, {{1, 0, u"Lav", u"Mix"}}};
    for (size_t c = 0; c < 2; ++c) {
        const auto xmp = made[c]->GetAsset()->GetMetadata()->GetXmpMetadata();
        std::vector<hbe::iXMLTrack> tracks;
        ASSERT_TRUE(xmp->GetiXMLTrackList(tracks));
        EXPECT_EQ(tracks, expected[c]) << c;
        zvcore::UTF16String title;
        ASSERT_TRUE(xmp->GetAudioTitle(title));
        // The title in the metadata must agree with the new document's own name, not with the
        // source's "Take".
        EXPECT_EQ(title, c == 0 ? u"Take_L" : u"Take_R");
    }
}

TEST_F(WaveDocumentSplitToMono, NothingWithoutAudioAndAnEmptyRunIsNotCounted)
{
    const WaveDocumentPtr empty = Source(kStereo, 0);
    empty->SplitToMono();
    EXPECT_TRUE(Finish().empty());
    // A split that finds no audio must not leave the source marked as busy, or the split below
    // could not be told from a refused one.
    EXPECT_FALSE(empty->IsBusy());

    // Once there is audio the first run carries no count.
    AppendAudio(*empty->GetWaveAsset()->GetAudioSourceSequence(false), 4800);
    // Both calls are made before the queue is pumped, and together they must give one pair of
    // documents. The plain names also show that the run without audio was not counted, as it would
    // have led to a suffix.
    empty->SplitToMono(nullptr);
    empty->SplitToMono();
    EXPECT_EQ(Names(Finish()), (std::vector<std::u16string>{u"Take_L", u"Take_R"}));
}

TEST_F(WaveDocumentSplitToMono, ASourceClosedBeforeTheCopiesEndMakesNothing)
{
    const WaveDocumentPtr source = Source(kStereo);
    source->SplitToMono();
    // The close falls between the split and the first pump, so whatever the split delivers on
    // being pumped finds its source already closed.
    source->SetDocumentReadyForClose();
    EXPECT_TRUE(Finish().empty());
}

} // namespace
