// The state a sequence keeps beside its audio, its effects rack and spectral mask, and what a copy
// of a sequence takes of it.

#include <gtest/gtest.h>

#include "AudioTestSignals.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/spectral/BitMask.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvcore/proplist/PropList.h"

using namespace hbe;

// Sets the state a sequence carries beside its audio and reads it back, then copies sequences to
// see what is shared, duplicated or left behind. Pointer comparisons carry much of this: equal
// pointers mean one object held in two places, while unequal racks with the same name mean a
// duplicate. The bit mask is also tested alone, at the edges of its grid. Steps within a test
// build on the state left by earlier ones.
TEST(SequenceState, IsStoredAndReturnedAsSet)
{
    auto seq = hbetest::MakeSequence(2, 100);
    EXPECT_EQ(seq->GetMasterGain(), 0.0);
    EXPECT_EQ(seq->GetFadeParams(), FadeParams{});
    EXPECT_FALSE(seq->GetHvPreviewComponent());
    EXPECT_FALSE(seq->GetSpecEditBitMask());
    ASSERT_TRUE(seq->GetAudioHvCompRack());
    EXPECT_TRUE(seq->GetAudioHvCompRack()->Empty());

    const FadeParams fade{10, 90, true, false, -20, 0.5f, false};
    seq->SetFadeParams(fade);
    EXPECT_EQ(seq->GetFadeParams(), fade);
    seq->ClearFadeParams();
    // A cleared fade is recognised by its empty span, so only the two offsets are compared here.
    EXPECT_EQ(seq->GetFadeParams().beginOffset, seq->GetFadeParams().endOffset);

    auto mask = spectral::BitMask::Create(10, 4);
    seq->SetSpecEditBitMask(mask);
    EXPECT_EQ(seq->GetSpecEditBitMask(), mask); // shared, not copied
    int64_t start = -1, length = -1;
    double low = -1, high = -1;
    // The mask set above does not count as a range; the two are kept separately.
    EXPECT_FALSE(seq->GetSpecEditRange(start, length, low, high));
    seq->SetSpecEditRange(5, 50, 2400.0, 12000.0);
    ASSERT_TRUE(seq->GetSpecEditRange(start, length, low, high));
    EXPECT_EQ(std::make_tuple(start, length, low, high), std::make_tuple(int64_t(5), int64_t(50), 2400.0, 12000.0));
    seq->ClearSpecEditRange();
    EXPECT_FALSE(seq->GetSpecEditRange(start, length, low, high));

    // Going through true and then false shows that each setter can also switch its flag off again.
    for (bool on : {true, false}) {
        seq->SetInverseFrequencies(on);
        seq->SetPlayOnlySelectedFrequencies(on);
        seq->SetOffline(on);
        seq->SetHighPriority(on);
        EXPECT_EQ(seq->GetInverseFrequencies(), on);
        EXPECT_EQ(seq->GetPlayOnlySelectedFrequencies(), on);
        EXPECT_EQ(seq->IsOffline(), on);
        EXPECT_EQ(seq->IsHighPriority(), on);
    }
}

TEST(SequenceState, TheAmplifyComponentFollowsTheMasterGain)
{
    auto seq = hbetest::MakeSequence(1, 10);
    // The gain is set before the component is first asked for, so the component has to pick up a
    // value that already exists.
    seq->SetMasterGain(-6.0);
    auto amplify = seq->GetAmplifyRenderingComponent();
    ASSERT_TRUE(amplify);
    EXPECT_EQ(amplify->GetDescriptor().GetUniqueID(), u"hv.Amplify");
    double gain = 0;
    ASSERT_TRUE(amplify->GetParameter("GainDb", gain));
    EXPECT_EQ(gain, -6.0);
    seq->SetMasterGain(0.0); // back to no change
    // A gain of 0 dB keeps the component instead of dropping it, and the pointer fetched earlier
    // sees the new value without being fetched again.
    EXPECT_EQ(seq->GetAmplifyRenderingComponent(), amplify);
    ASSERT_TRUE(amplify->GetParameter("GainDb", gain));
    EXPECT_EQ(gain, 0.0);
    EXPECT_EQ(seq->GetMasterGain(), 0.0);
}

TEST(SequenceState, CopiesShareTheAudioAndTakeTheRackAndPreviewAsTheFlagsSay)
{
    auto seq = hbetest::MakeSequence(2, 1000);
    auto preview = zvaudiofilterhost::utility::CreateAudioFilter(u"hv.AnalogDelay");
    ASSERT_TRUE(preview);
    seq->SetHvPreviewComponent(preview);
    auto process = zvaudiofilterhost::utility::CreateAudioFilter(u"hv.Amplify");
    seq->SetHvPreviewProcessComponent(process);
    EXPECT_EQ(seq->GetHvPreviewProcessComponent(), process);
    // The name marks the rack's content, so a duplicated rack can be told from a new, empty one.
    seq->GetAudioHvCompRack()->SetName(u"File: a.wav");
    // Gain, fade and mute all leave their defaults here; otherwise the checks that a copy starts
    // afresh would prove nothing.
    seq->SetMasterGain(3.0);
    seq->SetFadeParams({0, 100, true, true, 0, 0.0f, true});
    seq->GetAudioSourceChannel(1)->SetMute(true);

    struct Row {
        bool copyRack, copyPreview;
    } rows[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.copyRack << r.copyPreview);
        auto copy = AudioSourceSequence::CreateByCopy(seq, u"copy", r.copyRack, r.copyPreview);
        // The audio is always shared: the same blocks, not copies of them.
        EXPECT_EQ(hbetest::Samples(*copy, 1), hbetest::Samples(*seq, 1));
        // Equal samples would also result from duplicated audio, so the first blocks themselves
        // are compared.
        AudioSelection a, b;
        seq->CopyAllBlocksInTimeRange(a, 0, -1);
        copy->CopyAllBlocksInTimeRange(b, 0, -1);
        EXPECT_EQ(a[0].GetBlocks()[0].block, b[0].GetBlocks()[0].block);
        EXPECT_EQ(copy->GetName(), u"copy");
        // Without copyRack both sequences hold one rack, and a change made through either reaches
        // the other; with it, the copy gets its own rack under the same name.
        EXPECT_EQ(copy->GetAudioHvCompRack() == seq->GetAudioHvCompRack(), !r.copyRack);
        EXPECT_EQ(copy->GetAudioHvCompRack()->GetName(), u"File: a.wav");
        EXPECT_EQ(copy->GetHvPreviewComponent(), r.copyPreview ? preview : nullptr);
        // The rest starts afresh.
        EXPECT_FALSE(copy->GetHvPreviewProcessComponent());
        EXPECT_EQ(copy->GetMasterGain(), 0.0);
        EXPECT_EQ(copy->GetFadeParams(), FadeParams{});
        EXPECT_FALSE(copy->GetAudioSourceChannel(1)->IsMute());
    }

    // Copy onto an existing sequence: the rack likewise; without the preview flag it keeps its own.
    auto target = AudioSourceSequence::CreateEmpty(u"target", AudioFormat::CreateDefaultAudioFormat(1, 8000));
    auto own = zvaudiofilterhost::utility::CreateAudioFilter(u"hv.Amplify");
    target->SetHvPreviewComponent(own);
    target->SetHvPreviewProcessComponent(own);
    target->SetMasterGain(-1.0);
    ASSERT_TRUE(target->Copy(seq, u"", false, false));
    EXPECT_EQ(target->GetHvPreviewComponent(), own);
    EXPECT_EQ(target->GetHvPreviewProcessComponent(), own);
    EXPECT_EQ(target->GetAudioHvCompRack(), seq->GetAudioHvCompRack());
    // The source has a gain of 3.0, so -1.0 shows that Copy leaves the target's gain alone,
    // whereas a sequence made by CreateByCopy starts at 0.
    EXPECT_EQ(target->GetMasterGain(), -1.0);
    EXPECT_EQ(hbetest::Samples(*target, 0), hbetest::Samples(*seq, 0));
    // The second copy must undo the sharing left by the first: the target moves from the source's
    // rack to a duplicate, and its own preview gives way to the source's.
    ASSERT_TRUE(target->Copy(seq, u"", true, true));
    EXPECT_EQ(target->GetHvPreviewComponent(), preview);
    EXPECT_NE(target->GetAudioHvCompRack(), seq->GetAudioHvCompRack());
}

TEST(SpectralBitMask, HoldsOneBitPerCellAndRefusesGridsWithoutCells)
{
    auto mask = spectral::BitMask::Create(100, 7);
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask->IsEmpty());
    // In a grid of 100 by 7 the indices run to 99 and 6, so this is the last cell.
    mask->Set(99, 6, true);
    mask->Set(100, 0, true); // outside: ignored
    EXPECT_TRUE(mask->Get(99, 6));
    EXPECT_FALSE(mask->Get(99, 5));
    EXPECT_FALSE(mask->Get(-1, 0));
    EXPECT_FALSE(mask->IsEmpty());
    mask->Set(99, 6, false);
    // This also confirms that the write at (100, 0) did not wrap round into another cell, since
    // its bit would still be set.
    EXPECT_TRUE(mask->IsEmpty());
    EXPECT_FALSE(spectral::BitMask::Create(0, 5));
    EXPECT_FALSE(spectral::BitMask::Create(5, 0));
    // Twice kMaxCells exceeds the limit on the total, so the result is null, as for a grid with a
    // zero side.
    EXPECT_FALSE(spectral::BitMask::Create(spectral::BitMask::kMaxCells, 2));
}
