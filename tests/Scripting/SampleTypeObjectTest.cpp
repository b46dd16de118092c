// "SampleType": the table of depths and rates it takes, the layout presets by name, its equality
// over formats whatever was read of it, and the uninitialised object a script constructs.

#include <gtest/gtest.h>

#include "DocumentScriptTestSupport.h"
#include "Scripting/Application/SampleTypeObject.h"
#include "hbe/AudioFormat.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using documentscripts::Call;
using documentscripts::Write;
using hsc::dom::SampleTypeObject;
using zvscripting::ScriptObjectPtr;
using zvscripting::Value;

class SampleType : public ::testing::Test {
protected:
    // Runs before each test, ahead of the factory calls that the tests and Made rely on.
    void SetUp() override { zvscripting::factory::CallDefinitionInitiators(); }

    /// A factory-made object initialised with a stereo 16-bit format at 48 kHz (or `layout`).
    static boost::intrusive_ptr<SampleTypeObject> Made(const zvmediatypes::AudioChannelLayout& layout =
                                                           zvmediatypes::CreateStereoChannelLayout())
    {
        boost::intrusive_ptr<SampleTypeObject> made = zvscripting::factory::CreateObject<SampleTypeObject>();
        EXPECT_TRUE(made);
        // The format is created from layout and rate only; the depth is set separately and has to
        // be in place before Initialize receives the format.
        hbe::AudioFormat format = hbe::AudioFormat::CreateAudioFormat(layout, 48000);
        format.SetSampleType(pliox::kAudioSampleType_16Bit);
        made->Initialize(format);
        return made;
    }
    // Calls the item with no value, which reads it. Depth and rate come back as numbers, so they
    // compare directly with the doubles in the tables.
    static double Number(const ScriptObjectPtr& object, const char* item) { return Call(object, item).GetNumber(); }
    static std::u16string Layout(const ScriptObjectPtr& object) { return Call(object, "channelLayout").GetString(); }
};

TEST_F(SampleType, DepthsOfTheTableAreTakenAndReadBack)
{
    const boost::intrusive_ptr<SampleTypeObject> type = Made();
    // The refused depths come first, while the object still has its initial 16. Of the accepted
    // ones 32 must stay last, because the check after the loop looks at the format it leaves.
    const struct {
        double depth;
        bool taken;
    } rows[] = {{0, false}, {4, false}, {12, false}, {33, false}, {64, false},
                {8, true},  {16, true}, {24, true},  {32, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.depth);
        // Read anew for each row, so a refused write is compared with the depth in force at that
        // moment and not with a fixed value.
        const double before = Number(type, "depth");
        EXPECT_EQ(Write(type, "depth", Value(row.depth)), row.taken);
        EXPECT_EQ(Number(type, "depth"), row.taken ? row.depth : before);
    }
    hbe::AudioFormat format;
    type->GetAudioFormat(format);
    // The depth is only a number to the script; in the format, 32 stands for floating point
    // samples and not for integers.
    EXPECT_EQ(format.GetSampleType(), pliox::kAudioSampleType_32BitFloat);
}

TEST_F(SampleType, RatesOutsideOneToTenMillionAreRefused)
{
    const boost::intrusive_ptr<SampleTypeObject> type = Made();
    const struct {
        double rate;
        bool taken;
    } rows[] = {{0, false}, {-1, false}, {10000001, false}, {1, true}, {10000000, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rate);
        const double before = Number(type, "rate");
        EXPECT_EQ(Write(type, "rate", Value(row.rate)), row.taken);
        EXPECT_EQ(Number(type, "rate"), row.taken ? row.rate : before);
    }
}

TEST_F(SampleType, LayoutsArePresetNames)
{
    EXPECT_EQ(Layout(Made()), u"stereo");
    EXPECT_EQ(Layout(Made(zvmediatypes::CreateBroadcast51ChannelLayout())), u"5.1");
    // The film-order 5.1 is no preset.
    const boost::intrusive_ptr<SampleTypeObject> other = Made(zvmediatypes::Create51ChannelLayout());
    EXPECT_EQ(Layout(other), u"custom");
    // "custom" is an answer only: it is reported for a layout without a preset but cannot be
    // written. Names are matched by case, so "Stereo" fails where "stereo" is a preset, and the
    // empty name is refused too.
    for (const char16_t* refused : {u"custom", u"Stereo", u""}) {
        EXPECT_FALSE(Write(other, "channelLayout", Value(std::u16string(refused))));
        EXPECT_EQ(Layout(other), u"custom");
    }
    // A preset name can replace a custom layout, and the format handed out below then carries the
    // real mono layout and not just its name.
    EXPECT_TRUE(Write(other, "channelLayout", Value(std::u16string(u"mono"))));
    EXPECT_EQ(Layout(other), u"mono");
    hbe::AudioFormat format;
    other->GetAudioFormat(format);
    EXPECT_EQ(format.GetChannelLayout(), zvmediatypes::CreateMonoChannelLayout());
}

TEST_F(SampleType, EqualFormatsAreEqualWhetherTheirLayoutWasReadOrNot)
{
    const boost::intrusive_ptr<SampleTypeObject> a = Made();
    const boost::intrusive_ptr<SampleTypeObject> b = Made();
    // Two separate objects that have not been read yet, so this compares the formats and not the
    // identity of the objects.
    EXPECT_TRUE(a->IsEqual(b));
    // Reading one layout name stores it; the formats are still the same.
    EXPECT_EQ(Layout(a), u"stereo");
    // Only one of the two has its name stored now, so the comparison is made from both sides; one
    // that included the stored name would fail here.
    EXPECT_TRUE(a->IsEqual(b));
    EXPECT_TRUE(b->IsEqual(a));
    // The depth goes from 16 to 24 in one object only, which shows that the equality does depend
    // on the format.
    EXPECT_TRUE(Write(b, "depth", Value(24.0)));
    EXPECT_FALSE(a->IsEqual(b));
}

TEST_F(SampleType, AScriptConstructedOneRefusesEverything)
{
    const boost::intrusive_ptr<SampleTypeObject> factory = zvscripting::factory::CreateObject<SampleTypeObject>();
    ASSERT_TRUE(factory);
    Value made;
    const zvscripting::Arguments none;
    // The item called "SampleType" acts as the constructor: invoked without arguments on the
    // factory object, it puts a new object into the result value. That object has not been through
    // Initialize, unlike those from Made.
    documentscripts::ItemOf(*factory, "SampleType").Invoke(&none, &made, factory.get());
    // The cast gives null if the result is no script object, and the assertion below then ends the
    // test before anything is read.
    const ScriptObjectPtr constructed(dynamic_cast<zvscripting::ScriptObject*>(made.GetObject().get()));
    ASSERT_TRUE(constructed);
    // Reading an object without a format raises nothing: numbers answer 0 and the layout is empty.
    EXPECT_EQ(Number(constructed, "rate"), 0);
    EXPECT_EQ(Number(constructed, "depth"), 0);
    EXPECT_EQ(Layout(constructed), u"");
    // These values are all accepted by an initialised object, so it is the lack of a format that
    // refuses them. The reads that follow show that nothing was stored on the way.
    EXPECT_FALSE(Write(constructed, "rate", Value(44100.0)));
    EXPECT_FALSE(Write(constructed, "depth", Value(16.0)));
    EXPECT_FALSE(Write(constructed, "channelLayout", Value(std::u16string(u"mono"))));
    EXPECT_EQ(Number(constructed, "rate"), 0);
    EXPECT_EQ(Layout(constructed), u"");
}

} // namespace
