// The effects rack: its slots, powers and bypass, its settings and what it refuses, its copy, the
// latency it reports, and its render: the preview component, then the powered slots in order, in
// time with the input however much they lag.

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "AudioTestSignals.h"
#include "LaggingFilter.h"
#include "RenderTestSupport.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioEffectsRackRenderOperation.h"
#include "hbe/AudioFilterRenderOperation.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/Clip.h"
#include "hbe/spectral/BitMask.h"
#include "hvc/components/ComponentIDs.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvaudiofilterhost/PresetData.h"

using namespace hbe;
using namespace rendertest;
using hbetest::Tag;
using zvaudiofilterhost::AudioFilter;

namespace {

// Exercises a 16-slot effects rack first as plain state and then as a render. The helpers below
// get filters from the factory and wrap them as slot contents. The state tests put these into a
// free-standing rack, or into one owned by a sequence, clip or track, and read back what it holds,
// saves, announces or reports as latency. The render tests fill the rack of a test sequence,
// construct an operation, run it on the queue and compare the samples exactly. An operation takes
// the effects and their parameters at construction, so the rack has to be complete before that.
// The block length here sizes the fixture's sequence and the longer of the two lags.
constexpr int64_t kUnit = AudioSourceBlock::kDefaultBlockLength;

// Registration runs on each call, before the factory is asked, so no test depends on another
// having registered the components first.
boost::intrusive_ptr<AudioFilter> Make(const zvcore::UTF16String& id)
{
    hvc::components::RegisterComponents();
    return zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(id);
}

// Parameter 0 is the gain in decibels. In saved settings it appears under the key GainDb, which
// the table of damaged settings relies on.
boost::intrusive_ptr<AudioFilter> Amplify(float db)
{
    auto f = Make(hvc::components::kAmplifyComponentID);
    f->SetParameter(0, db);
    return f;
}

// All four values differ, so a save and load that swapped two parameters would show up in the
// round trip.
boost::intrusive_ptr<AudioFilter> Delay()
{
    auto f = Make(u"hv.AnalogDelay");
    f->SetParameter(0, 60.0f); // dry
    f->SetParameter(1, 30.0f); // wet
    f->SetParameter(2, 1.0f);  // ms
    f->SetParameter(3, 20.0f); // feedback
    return f;
}

// Each call wraps the filter in a new component. To have one component in two slots, keep the
// returned info and set it twice, as the shared-component test does.
AudioHvCompRack::SlotInfo Slot(const boost::intrusive_ptr<AudioFilter>& f) { return {AudioHvComp::Create(f)}; }

} // namespace

TEST(AudioHvCompRack, SlotsPowerAndBypass)
{
    auto rack = AudioHvCompRack::Create(u"File: a.wav");
    EXPECT_TRUE(rack->Empty());
    EXPECT_FALSE(rack->HasSlotEffects());
    auto amplify = Amplify(3.0f);
    const AudioHvCompRack::SlotInfo info = Slot(amplify);
    EXPECT_TRUE(rack->SetSlotInfo(5, info));
    // Valid indices run from 0 to 15, so 16 is the first one refused. Setting reports this by
    // returning false, while reading an effect at a bad index such as 99 gives null, just as an
    // empty slot does.
    EXPECT_FALSE(rack->SetSlotInfo(16, info)) << "16 slots";
    EXPECT_FALSE(rack->Empty());
    EXPECT_TRUE(rack->HasSlotEffects());
    EXPECT_EQ(rack->GetSlotInfo(5), info);
    EXPECT_NE(rack->GetSlotInfo(4), info);
    EXPECT_EQ(rack->GetSlotEffect(5), amplify);
    EXPECT_FALSE(rack->GetSlotEffect(4));
    EXPECT_FALSE(rack->GetSlotEffect(99));

    EXPECT_TRUE(rack->IsSlotPowered(5));
    // Power belongs to the slot and not to what it holds: it is switched off here, and replacing
    // the amplifier by a delay must not switch it on again.
    rack->SetSlotPower(5, false);
    EXPECT_FALSE(rack->IsSlotPowered(5));
    rack->SetSlotInfo(5, Slot(Delay()));
    EXPECT_FALSE(rack->IsSlotPowered(5)) << "a new slot info keeps the slot's power";
    rack->SetBypass(true);
    rack->SetPresetNameAndDirtyState(u"Warm", true);
    EXPECT_EQ(rack->GetPresetName(), u"Warm");
    EXPECT_TRUE(rack->GetDirtyState());

    // Clearing removes the effects and also returns each slot's power to on, shown by slot 5,
    // which was off until here. Bypass is a setting of the whole rack and survives.
    rack->ClearRack();
    EXPECT_TRUE(rack->Empty());
    EXPECT_TRUE(rack->IsSlotPowered(5));
    EXPECT_TRUE(rack->GetBypass()) << "clearing leaves the bypass";

    EXPECT_FALSE(AudioHvCompRack::GetIDForPresets().empty());
    EXPECT_FALSE(AudioHvCompRack::GetLastAppliedRackPresetName().empty());
    EXPECT_FALSE(AudioHvCompRack::GetIsFavoriteEditMode());
    // The flag is static, so it outlives this rack and is shared by the whole process. It is put
    // back to false below, or the check before this line would fail when the test is repeated in
    // the same run.
    AudioHvCompRack::SetIsFavoriteEditMode(true);
    EXPECT_TRUE(AudioHvCompRack::GetIsFavoriteEditMode());
    AudioHvCompRack::SetIsFavoriteEditMode(false);
}

// Loading is all or nothing: good settings replace the whole rack, and a single bad entry makes
// the load return false and leaves the rack as it was.
TEST(AudioHvCompRack, SettingsRoundTripAndDamagedOrUnknownSettingsAreRefused)
{
    auto rack = AudioHvCompRack::Create(u"File: a.wav");
    rack->SetSlotInfo(0, Slot(Amplify(4.5f)));
    rack->SetSlotInfo(7, Slot(Delay()));
    rack->SetSlotPower(7, false);
    rack->SetBypass(true);
    rack->SetProcessingSelectionOnly(false);
    zvcore::proplist::PropList saved;
    // The preset writes through to the list it was made with, which is why the test can inspect
    // and alter `saved` directly later on.
    zvaudiofilterhost::PresetData preset(saved);
    rack->SaveSettings(preset);

    auto other = AudioHvCompRack::Create();
    other->SetSlotInfo(3, Slot(Amplify(1.0f))); // replaced: every slot comes from the settings
    ASSERT_TRUE(other->LoadSettings(preset));
    EXPECT_TRUE(other->GetBypass());
    EXPECT_FALSE(other->GetProcessingSelectionOnly());
    EXPECT_EQ(other->GetName(), u""); // the name is the owner's, not the settings'
    EXPECT_FALSE(other->GetSlotEffect(3));
    ASSERT_TRUE(other->GetSlotEffect(0) && other->GetSlotEffect(7));
    EXPECT_NE(other->GetSlotEffect(0), rack->GetSlotEffect(0)) << "effects are made anew";
    EXPECT_EQ(other->GetSlotEffect(0)->GetID(), hvc::components::kAmplifyComponentID);
    EXPECT_FLOAT_EQ(other->GetSlotEffect(0)->GetParameter(0), 4.5f);
    EXPECT_EQ(other->GetSlotEffect(7)->GetID(), u"hv.AnalogDelay");
    // Compared with the source rack's values instead of constants, so the check also holds if the
    // filter adjusts a value when it is set.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(other->GetSlotEffect(7)->GetParameter(i), rack->GetSlotEffect(7)->GetParameter(i)) << i;
    EXPECT_TRUE(other->IsSlotPowered(0));
    EXPECT_FALSE(other->IsSlotPowered(7));
    zvcore::proplist::PropList again;
    zvaudiofilterhost::PresetData againPreset(again);
    // Saving the loaded rack again must give an equal list of slots, which also covers entries
    // that the single checks above don't look at. If the list were absent, an empty one stands in,
    // so the comparison fails without following a null pointer.
    other->SaveSettings(againPreset);
    EXPECT_EQ(again.GetSubList("Slots") ? *again.GetSubList("Slots") : zvcore::proplist::PropList(),
              *saved.GetSubList("Slots"));

    using Change = std::function<void(zvcore::proplist::PropList&)>;
    // Returns the slot's own sublist and not a copy, so a row's change lands in the settings that
    // are then loaded.
    auto slot = [](zvcore::proplist::PropList& l, const char* key) { return l.GetSubList("Slots")->GetSubList(key); };
    // Each row makes one change to good settings. Some differ only slightly from valid input: "16"
    // is one past the last index, "07" is a number but not the way slot 7 is written, and an
    // integer 1 is not accepted where a bool is expected. The version 1 row is refused because the
    // slots hold effects; version 1 without effects loads, as shown after the loop.
    struct Row {
        const char* name;
        Change change;
    } rows[] = {
        {"empty", [](auto& l) { l.Clear(); }},
        {"a later version", [](auto& l) { l.SetValue("RackVersion", int32_t(3)); }},
        {"an unknown effect", [&](auto& l) { slot(l, "7")->SetValue("ID", u"no.Such.Effect"); }},
        {"no identifier", [&](auto& l) { slot(l, "7")->RemoveValue("ID"); }},
        {"a slot past the last", [](auto& l) { l.GetSubList("Slots")->NewSubList("16")->SetValue("ID", u"hv.Amplify"); }},
        {"a slot key that is no index", [](auto& l) { l.GetSubList("Slots")->NewSubList("07"); }},
        {"a slot that is no list", [](auto& l) { l.GetSubList("Slots")->SetValue("3", int32_t(1)); }},
        {"power of another type", [&](auto& l) { slot(l, "0")->SetValue("Power", int32_t(1)); }},
        {"parameters of another type", [&](auto& l) { slot(l, "0")->SetValue("Parameters", u"loud"); }},
        {"a parameter of another type", [&](auto& l) { slot(l, "0")->GetSubList("Parameters")->SetValue("GainDb", u"6"); }},
        {"a parameter not a number",
         [&](auto& l) { slot(l, "0")->GetSubList("Parameters")->SetValue("GainDb", std::nan("")); }},
        {"slots of another type", [](auto& l) { l.SetValue("Slots", int32_t(1)); }},
        {"bypass of another type", [](auto& l) { l.SetValue("Bypass", int32_t(1)); }},
        {"an effect in settings of the first version", [](auto& l) { l.SetValue("RackVersion", int32_t(1)); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Every row starts from its own copy. The nested lists must be copied too, since many rows
        // alter a sublist, and otherwise the damage of one row would carry over into the next.
        zvcore::proplist::PropList changed = saved;
        r.change(changed);
        auto fresh = AudioHvCompRack::Create();
        // The fresh rack differs from the saved settings wherever it is checked: bypass off
        // against on, selection-only on against off, slot 2 filled and slot 0 empty. A load that
        // took over some values before noticing the error would therefore be caught.
        auto kept = Amplify(-2.0f);
        fresh->SetSlotInfo(2, Slot(kept));
        EXPECT_FALSE(fresh->LoadSettings(zvaudiofilterhost::PresetData(changed)));
        EXPECT_FALSE(fresh->GetBypass()); // nothing taken
        EXPECT_TRUE(fresh->GetProcessingSelectionOnly());
        EXPECT_EQ(fresh->GetSlotEffect(2), kept);
        EXPECT_FALSE(fresh->GetSlotEffect(0));
    }

    // Settings of the first layout, which held no effect, are still read.
    zvcore::proplist::PropList first;
    first.SetValue("RackVersion", int32_t(1));
    first.SetValue("Bypass", true);
    first.NewSubList("Slots");
    auto old = AudioHvCompRack::Create();
    EXPECT_TRUE(old->LoadSettings(zvaudiofilterhost::PresetData(first)));
    EXPECT_TRUE(old->GetBypass());
}

// A copied rack must hold new filters. If it shared them, a parameter changed in the copy would
// also change the source.
TEST(AudioHvCompRack, ACopyHasItsOwnEffects)
{
    auto rack = AudioHvCompRack::Create(u"File: a.wav");
    rack->SetSlotInfo(1, Slot(Amplify(2.0f)));
    rack->SetSlotPower(1, false);
    rack->SetBypass(true);
    auto seq = hbetest::MakeSequence(1, 10);
    seq->GetAudioHvCompRack()->SetSlotInfo(1, Slot(Amplify(2.0f)));
    // Covers both ways a rack is copied: directly, and along with its sequence. The copied
    // sequence is a temporary that goes away at the end of this statement; the pointer in the pair
    // keeps its rack alive.
    const std::pair<boost::intrusive_ptr<AudioHvCompRack>, boost::intrusive_ptr<AudioHvCompRack>> copies[] = {
        {rack, rack->Clone()},
        {seq->GetAudioHvCompRack(), AudioSourceSequence::CreateByCopy(seq, u"", true, false)->GetAudioHvCompRack()}};
    for (const auto& [source, copy] : copies) {
        ASSERT_TRUE(copy->GetSlotEffect(1));
        EXPECT_NE(copy->GetSlotInfo(1), source->GetSlotInfo(1));
        EXPECT_FLOAT_EQ(copy->GetSlotEffect(1)->GetParameter(0), 2.0f);
        // Sets 9 dB in the copies only. The checks after the loop expect the sources still at 2
        // dB, which fails if source and copy share a filter.
        copy->GetSlotEffect(1)->SetParameter(0, 9.0f);
    }
    EXPECT_FLOAT_EQ(rack->GetSlotEffect(1)->GetParameter(0), 2.0f);
    EXPECT_FLOAT_EQ(seq->GetAudioHvCompRack()->GetSlotEffect(1)->GetParameter(0), 2.0f);
    // A clone takes over slot power, bypass and also the name, unlike loaded settings, which leave
    // the name alone.
    auto clone = rack->Clone();
    EXPECT_FALSE(clone->IsSlotPowered(1));
    EXPECT_TRUE(clone->GetBypass());
    EXPECT_EQ(clone->GetName(), u"File: a.wav");
}

namespace {

// Provides a two-channel sequence whose length is not a whole number of blocks, so a render to its
// end finishes with a partial block. The reference result is built without the rack operation, by
// running one filter operation per effect.
class RackRender : public asynctest::AsyncFixture {
protected:
    boost::intrusive_ptr<AudioSourceSequence> seq = hbetest::MakeSequence(2, 2 * kUnit + 777);
    AudioSourceChannelGroup Both() const { return seq->GetAudioSourceChannelGroup(std::vector<bool>{true, true}); }

    // The range rendered through the filters one after the other, each over the whole range.
    std::vector<std::vector<float>> Reference(const std::vector<boost::intrusive_ptr<AudioFilter>>& filters,
                                              int64_t start, int64_t length)
    {
        // Only the pointer moves on from one filter to the next. The fixture's sequence is not
        // written to, so the rack operation can later render the same input.
        auto current = seq;
        for (const auto& f : filters) {
            boost::intrusive_ptr<AudioFilterRenderOperation> op(
                new AudioFilterRenderOperation(f, u"", u"", current, Both(), start, length));
            // This has to be an EXPECT: the fatal ASSERT macros return without a value and so
            // can't be used in a function that returns one.
            EXPECT_TRUE(RunQueued(op));
            // The rendered range goes into a copy, which becomes the input of the next filter.
            // That makes the order of the list the order of the effects.
            auto next = AudioSourceSequence::CreateByCopy(current, u"", false, false);
            next->ReplaceAudio(AudioOf(*op));
            current = next;
        }
        return {Range(*current, 0, start, length), Range(*current, 1, start, length)};
    }
};

} // namespace

TEST_F(RackRender, RendersThePreviewComponentThenThePoweredSlotsInOrder)
{
    // The range starts inside the first block and ends at 2 * kUnit + 677, which is 100 samples
    // before the end of the sequence, so neither edge falls together with an edge of the file.
    const int64_t start = 300, length = seq->GetDuration() - 400;
    auto rack = seq->GetAudioHvCompRack();
    auto preview = Amplify(-3.0f);
    auto amplify = Amplify(6.0f);
    auto delay = Delay();
    rack->SetSlotInfo(2, Slot(amplify));
    rack->SetSlotInfo(4, Slot(Amplify(20.0f)));
    rack->SetSlotPower(4, false); // skipped
    rack->SetSlotInfo(9, Slot(delay));
    seq->SetHvPreviewComponent(preview);

    // Must be computed before the amplifier is changed further down, because the reference runs
    // the same filter objects that sit in the rack. Here the amplifier still stands at +6 dB.
    const auto expected = Reference({preview, amplify, delay}, start, length);
    boost::intrusive_ptr<AudioEffectsRackRenderOperation> op(
        new AudioEffectsRackRenderOperation(u"Applying Effects Rack...", u"Apply Effects Rack", seq, Both(), start, length));
    // Three are the preview component and slots 2 and 9. Slot 4 is off and is not counted; if it
    // were rendered, its 20 dB would show in every non-zero sample.
    EXPECT_EQ(op->GetEffectCount(), 3u);
    amplify->SetParameter(0, 0.0f); // after the capture: not rendered
    ASSERT_TRUE(RunQueued(op));
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
    ASSERT_EQ(op->GetFinalLength(), length);
    const AudioSelection audio = AudioOf(*op);
    for (unsigned c = 0; c < 2; ++c) {
        EXPECT_EQ(audio.at(c).GetStart(), start);
        const std::vector<float> y = Samples(audio.at(c));
        ASSERT_EQ(int64_t(y.size()), length);
        // Equality is exact, without a tolerance: rendering through the chain must give the same
        // floats as one full pass per filter. The ASSERT stops at the first difference instead of
        // reporting thousands.
        for (int64_t i = 0; i < length; ++i)
            ASSERT_EQ(y[size_t(i)], expected[c][size_t(i)]) << c << " " << i;
    }

    // Bypassed: the preview component only. Nothing at all: the audio is handed on unchanged.
    rack->SetBypass(true);
    boost::intrusive_ptr<AudioEffectsRackRenderOperation> bypassed(
        new AudioEffectsRackRenderOperation(u"", u"", seq, Both(), start, length));
    // Only the count is looked at; this operation is not run. The one effect left is the preview
    // component, which the rack's bypass does not switch off.
    EXPECT_EQ(bypassed->GetEffectCount(), 1u);
    seq->SetHvPreviewComponent(nullptr);
    boost::intrusive_ptr<AudioEffectsRackRenderOperation> nothing(
        new AudioEffectsRackRenderOperation(u"", u"", seq, Both(), start, length));
    EXPECT_EQ(nothing->GetEffectCount(), 0u);
    ASSERT_TRUE(RunQueued(nothing));
    ASSERT_EQ(nothing->GetOperationStatus(), kAsyncOperationStatus_Completed);
    ASSERT_EQ(nothing->GetFinalLength(), length);
    AudioSelection before;
    seq->CopyAllBlocksInTimeRange(before, start, start + length);
    const AudioSelection same = AudioOf(*nothing);
    // Compares block pointers, offsets and lengths, not samples. A render that copied the audio
    // into new blocks with equal values would fail here.
    for (unsigned c = 0; c < 2; ++c) {
        const auto& a = same.at(c).GetBlocks();
        const auto& b = before.at(c).GetBlocks();
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(a[i].block == b[i].block && a[i].offset == b[i].offset && a[i].length == b[i].length)
                << "the same blocks";
    }

    // A copy limited to a mask without a cell set renders the range and changes nothing.
    auto limited = AudioSourceSequence::CreateByCopy(seq, u"", true, false);
    limited->SetSpecEditBitMask(spectral::BitMask::Create(4, 4));
    boost::intrusive_ptr<AudioEffectsRackRenderOperation> spectral(
        new AudioEffectsRackRenderOperation(u"", u"", limited, Both(), start, length));
    ASSERT_TRUE(RunQueued(spectral));
    ASSERT_EQ(spectral->GetOperationStatus(), kAsyncOperationStatus_Completed);
    ASSERT_EQ(spectral->GetFinalLength(), length);
    // Here the sample values are compared, so the result may be held in other blocks than the
    // input.
    const AudioSelection masked = AudioOf(*spectral);
    for (unsigned c = 0; c < 2; ++c)
        EXPECT_EQ(Samples(masked.at(c)), Samples(before.at(c))) << c;
}

// Whether a change is announced depends on all slots that hold the component, not on the first one
// found. With slot 0 off and slot 1 on, one change must be told exactly once; with both off, not
// at all.
TEST(AudioHvCompRack, AComponentInTwoSlotsTellsOfItsChangeWhileEitherRenders)
{
    auto rack = AudioHvCompRack::Create(u"File: a.wav");
    int told = 0;
    rack->SetChangeNotice(&told, [&told] { ++told; });
    const AudioHvCompRack::SlotInfo shared = Slot(Amplify(3.0f));
    ASSERT_TRUE(rack->SetSlotInfo(0, shared));
    ASSERT_TRUE(rack->SetSlotInfo(1, shared));
    rack->SetSlotPower(0, false); // the first slot holding it renders nothing
    // Starts the count afresh, so notices from filling the slots and switching the power don't
    // count towards the parameter change.
    told = 0;
    ASSERT_TRUE(shared.component->SetParam(0, 6.0f));
    EXPECT_EQ(told, 1) << "the second slot renders it";
    rack->SetSlotPower(1, false);
    told = 0;
    ASSERT_TRUE(shared.component->SetParam(0, 9.0f));
    EXPECT_EQ(told, 0) << "no slot renders it";
    // The notice is registered under the address of the counter and its lambda refers to that
    // counter. The counter is destroyed before the rack, so the notice is taken out first.
    rack->ReleaseChangeNotice(&told);
}

TEST(AudioHvCompRack, TellsOfEffectsComingAndGoingAndOfSlotPowers)
{
    auto rack = AudioHvCompRack::Create(u"Clip: a");
    std::vector<std::pair<const AudioHvComp*, bool>> effects;
    std::vector<std::pair<unsigned, bool>> powers;
    // The scoped connections are declared after the two vectors and so are cut before these are
    // destroyed; no signal can reach a lambda whose vector is gone.
    const boost::signals2::scoped_connection a = rack->ConnectEffectAddedOrRemoved(
        [&effects](const boost::intrusive_ptr<AudioHvComp>& c, bool added) { effects.emplace_back(c.get(), added); });
    const boost::signals2::scoped_connection b =
        rack->ConnectSlotPowerChanged([&powers](unsigned slot, bool on) { powers.emplace_back(slot, on); });
    AudioHvCompRack::SlotInfo first = Slot(Amplify(3.0f)), second = Slot(Delay());
    first.ordered = false;
    ASSERT_TRUE(rack->SetSlotInfo(2, first));
    ASSERT_TRUE(rack->SetSlotInfo(0, second));
    EXPECT_EQ(rack->GetSlotForComponent(first.component->GetAudioFilter().get()), 2);
    // Slot 1 is empty at this point, so this also shows that a null filter does not match an empty
    // slot.
    EXPECT_EQ(rack->GetSlotForComponent(nullptr), -1);
    EXPECT_EQ(rack->GetSlotHvComp(0), second.component);
    EXPECT_FALSE(rack->GetSlotHvComp(1));

    ASSERT_TRUE(rack->MoveEffect(2, 1, true));
    EXPECT_FALSE(rack->GetSlotInfo(1).ordered) << "the flag moves with the slot";
    EXPECT_FALSE(rack->Clone()->GetSlotInfo(1).ordered) << "and is copied with it";
    rack->SetSlotPower(1, false);
    // The repeated call changes nothing, and the list of power notices below must have no second
    // entry for it.
    rack->SetSlotPower(1, false);
    ASSERT_TRUE(rack->RemoveSlotEffect(0));
    rack->ClearRack();
    // In order: slot 2 is filled, slot 0 is filled, slot 0 is emptied, and clearing removes the
    // first effect, by then in slot 1. Clearing also turns the power of slot 1 on again, but no
    // power notice is expected for that.
    const std::vector<std::pair<const AudioHvComp*, bool>> expectedEffects = {
        {first.component.get(), true}, {second.component.get(), true}, {second.component.get(), false},
        {first.component.get(), false}};
    EXPECT_EQ(effects, expectedEffects) << "a move tells nothing";
    EXPECT_EQ(powers, (std::vector<std::pair<unsigned, bool>>{{1, false}})) << "an unchanged power tells nothing";
}

TEST(AudioHvCompRack, ReportsTheSumOfTheLatenciesOfWhatItRenders)
{
    auto rack = AudioHvCompRack::Create(u"Track: Voice");
    // Latency asked for without a rate uses the rate of this format, so it has to be set before
    // the sums below mean anything.
    rack->SetAudioFormat(AudioFormat::CreateDefaultAudioFormat(2, 48000));
    EXPECT_EQ(rack->GetLatency(), 0) << "empty";
    auto limiter = Make(u"hv.HardLimiter"); // 12 ms look-ahead
    ASSERT_TRUE(limiter);
    rack->SetSlotInfo(2, Slot(limiter));
    rack->SetSlotInfo(7, Slot(new hbetest::LaggingFilter(100)));
    rack->SetSlotInfo(9, Slot(Amplify(3.0f)));
    // The look-ahead is a time and scales with the rate: 12 ms is 576 samples at 48000 and 529.2,
    // reported as 529, at 44100. The lagging filter's 100 is a number of samples and stays the
    // same. The amplifier adds nothing.
    EXPECT_EQ(rack->GetLatency(), 576 + 100) << "at the rack's rate";
    EXPECT_EQ(rack->GetLatency(44100), 529 + 100) << "the look-ahead at another rate";
    // Changed on the filter while it sits in the rack: the latency follows the current parameter
    // and is not fixed when the slot is set. 5 ms at 48000 is 240 samples.
    limiter->SetParameter("lookAhead", 5.0);
    EXPECT_EQ(rack->GetLatency(), 240 + 100) << "the look-ahead as now set";
    rack->SetSlotPower(7, false);
    EXPECT_EQ(rack->GetLatency(), 240) << "a switched-off slot renders nothing";
    // Bypassing the component takes it out of the rack's sum, but asking the component itself
    // still gives 240.
    rack->GetSlotHvComp(2)->SetBypass(true);
    EXPECT_EQ(rack->GetLatency(), 0) << "nor does a bypassed effect";
    EXPECT_EQ(rack->GetSlotHvComp(2)->GetLatency(48000), 240) << "which still has its own";
    rack->GetSlotHvComp(2)->SetBypass(false);
    rack->SetBypass(true);
    EXPECT_EQ(rack->GetLatency(), 0) << "nor a bypassed rack";
}

TEST(AudioHvCompRack, AClipsAndATracksChainReportTheirRacksAndTheEqualiser)
{
    const AudioFormat format = AudioFormat::CreateDefaultAudioFormat(2, 48000);
    auto track = AudioClipTrack::Create(format, u"Voice");
    EXPECT_EQ(track->GetLatency(), 0);
    // The limiter's 12 ms gives 576 samples at the track's own 48000 and twice that, 1152, when
    // asked for 96000.
    track->GetAudioHvCompRack()->SetSlotInfo(0, Slot(Make(u"hv.HardLimiter")));
    EXPECT_EQ(track->GetLatency(), 576);
    EXPECT_EQ(track->GetLatency(96000), 1152);

    auto source = hbetest::MakeSequence(2, 1000);
    auto clip = AudioSourceSequenceClip::CreateClip(0, 1000, 0, format, source);
    EXPECT_EQ(clip->GetLatency(48000), 0) << "no rack";
    // The first call makes the clip's rack and the second must return the same one, or the two
    // lags of 31 and 7 would not add up to 38.
    clip->GetOrCreateAudioHvCompRack()->SetSlotInfo(3, Slot(new hbetest::LaggingFilter(31)));
    clip->GetOrCreateAudioHvCompRack()->SetSlotInfo(4, Slot(new hbetest::LaggingFilter(7)));
    EXPECT_EQ(clip->GetLatency(48000), 38);
}

TEST_F(RackRender, LaggingEffectsAreFedTheirTailAndTheirFirstOutputIsDropped)
{
    // A limiter under its ceiling and effects that only lag give the range back sample for
    // sample, over the whole file and over a part of it, with a lag of one sample and of more
    // than a unit of the render.
    struct Part {
        int64_t start, length;
    };
    // The first part is the whole file, so no input follows its end and the delayed tail can't
    // come from later audio. The second runs from 777 to 2 * kUnit + 554, with 223 samples of the
    // sequence left after it.
    for (const Part& r : {Part{0, seq->GetDuration()}, Part{777, seq->GetDuration() - 1000}})
        for (int lag : {1, int(kUnit) + 5}) {
            SCOPED_TRACE(std::to_string(r.start) + " lag " + std::to_string(lag));
            // Each pass fills the rack of its own copy, so no effect is left over from the pass
            // before and the fixture's sequence remains plain input for the single filter below.
            auto copy = AudioSourceSequence::CreateByCopy(seq, u"", true, false);
            auto rack = copy->GetAudioHvCompRack();
            rack->SetSlotInfo(0, Slot(Make(u"hv.HardLimiter")));
            rack->SetSlotInfo(1, Slot(new hbetest::LaggingFilter(lag)));
            // 0 dB leaves the samples as they are, so the chain as a whole must return its input
            // exactly.
            rack->SetSlotInfo(5, Slot(Amplify(0.0f)));
            boost::intrusive_ptr<AudioEffectsRackRenderOperation> op(
                new AudioEffectsRackRenderOperation(u"", u"", copy, Both(), r.start, r.length));
            ASSERT_TRUE(RunQueued(op));
            ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
            ASSERT_EQ(op->GetFinalLength(), r.length);
            const AudioSelection audio = AudioOf(*op);
            for (unsigned c = 0; c < 2; ++c) {
                const std::vector<float> y = Samples(audio.at(c));
                ASSERT_EQ(int64_t(y.size()), r.length);
                // Output sample i must be the input at start + i. In the second part, sample 0 has
                // to be Tag(c, 777); with a lag of one left uncorrected, the input of position 777
                // would arrive only at sample 1.
                for (int64_t i = 0; i < r.length; ++i)
                    ASSERT_EQ(y[size_t(i)], Tag(int(c), r.start + i)) << c << " " << i;
            }

            // The limiter alone, as an effect applied to the range.
            boost::intrusive_ptr<AudioFilterRenderOperation> one(
                new AudioFilterRenderOperation(Make(u"hv.HardLimiter"), u"", u"", seq, Both(), r.start, r.length));
            // The operation for a single filter has to make up for the filter's latency by itself,
            // with no rack involved. It is checked on the second channel.
            ASSERT_TRUE(RunQueued(one));
            ASSERT_EQ(one->GetFinalLength(), r.length);
            const std::vector<float> y = Samples(AudioOf(*one).at(1));
            for (int64_t i = 0; i < r.length; ++i)
                ASSERT_EQ(y[size_t(i)], Tag(1, r.start + i)) << i;
        }
}
