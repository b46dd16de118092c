// "MD5": the digest of a waveform document's samples as 32-bit floats, block by block and channel
// by channel, against digests the test computes itself; the arguments it refuses; a block the
// audio cannot give.

#include <sndfile.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DocumentScriptTestSupport.h"
#include "Diagnostics/Md5.h"
#include "MediaTestFiles.h"
#include "Scripting/Application/MD5Object.h"
#include "Scripting/Application/SampleTypeObject.h"
#include "Scripting/Multitrack/MultitrackDocumentProxy.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using documentscripts::Call;
using documentscripts::ErrorType;
using hsc::dom::MD5Object;
using zvscripting::ScriptObjectPtr;
using zvscripting::Value;
using Sample = std::function<float(int64_t, int)>;

std::string Hex(const uint8_t* digest)
{
    std::string text;
    // Two hex digits and the terminating null that snprintf writes.
    char two[3];
    for (unsigned i = 0; i < app::Md5::kDigestSize; ++i) {
        // The zero padding keeps every byte at two digits, so 0x0a gives "0a" and the text is
        // always twice the digest's size.
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        text += two;
    }
    return text;
}

/// The digest of the samples, taken in runs of `block` frames, channel after channel in each.
std::string Reference(int channels, int64_t frames, const Sample& sample, int64_t block)
{
    app::Md5 md5;
    // The minimum in the inner loop cuts the last block short. For 3000 frames and blocks of 8192
    // the outer loop runs once: frames 0 to 2999 of channel 0, then the same frames of channel 1.
    for (int64_t start = 0; start < frames; start += block)
        for (int c = 0; c < channels; ++c)
            for (int64_t i = start; i < std::min(frames, start + block); ++i) {
                const float value = sample(i, c);
                // The raw bytes of the float are digested, so two values match only when their bit
                // patterns do.
                md5.Update(&value, sizeof value);
            }
    uint8_t digest[app::Md5::kDigestSize];
    md5.Final(digest);
    return Hex(digest);
}

// Fixture that holds one MD5 script object and turns sample functions into opened documents, so a
// digest can be compared with one computed from the same function.
class MD5 : public documentscripts::DocumentScripts {
protected:
    void SetUp() override
    {
        DocumentScripts::SetUp();
        md5_ = zvscripting::factory::CreateObject<MD5Object>();
        ASSERT_TRUE(md5_);
    }
    void TearDown() override
    {
        // Let go of before the base class takes down the environment the object was created in.
        md5_.reset();
        DocumentScripts::TearDown();
    }

    /// The proxy of a float WAV of the samples, opened.
    ScriptObjectPtr Document(const std::string& name, int channels, int64_t frames, const Sample& sample)
    {
        const std::string path = PathOf(name);
        // A float file stores the samples without rounding, which lets Reference work from the
        // function alone and still match bit for bit.
        EXPECT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, 48000, frames, sample));
        const opentest::DocumentPtr document = OpenOne(path);
        EXPECT_TRUE(document);
        // Opening can leave queued work behind, so the proxy is handed out only once the queue is
        // idle.
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        return Proxy(document);
    }
    std::string Hash(const ScriptObjectPtr& document) const
    {
        // Calls the method by its script name, as a script would. A null pointer is passed on as a
        // null object reference, which the error test relies on.
        return zvcore::UTF16to8(Call(md5_, "hash", {Value(Value::ObjectRef(document.get()))}).GetString());
    }

    ScriptObjectPtr md5_;
};

// Repeats every 1000 frames and lifts each channel by 0.25, so the channels differ: frame 700 is
// about 0.2 in channel 0 and 0.45 in channel 1.
float Ramp(int64_t i, int c) { return float(i % 1000) / 1000.0f - 0.5f + 0.25f * float(c); }

TEST_F(MD5, DigestsFollowTheSamples)
{
    // Differs from the ramp in frame 700 only, which is enough to change the digest.
    const Sample changed = [](int64_t i, int c) { return i == 700 ? 0.125f : Ramp(i, c); };
    // Holds the same values as the ramp with the channels exchanged, so only their order can
    // change the digest.
    const Sample swapped = [](int64_t i, int c) { return Ramp(i, 1 - c); };
    const std::string a = Hash(Document("ramp.wav", 2, 3000, Ramp));
    EXPECT_EQ(a, Reference(2, 3000, Ramp, MD5Object::kBlockFrames));
    EXPECT_EQ(Hash(Document("same.wav", 2, 3000, Ramp)), a);
    EXPECT_NE(Hash(Document("changed.wav", 2, 3000, changed)), a);
    EXPECT_NE(Hash(Document("swapped.wav", 2, 3000, swapped)), a);
}

TEST_F(MD5, StereoIsDigestedBlockByBlockAndMonoInOneRun)
{
    // 8193 frames: channel 0 frames 0-8191, channel 1 frames 0-8191, then frame 8192 of each.
    const std::string stereo = Hash(Document("stereo.wav", 2, 8193, Ramp));
    EXPECT_EQ(stereo, Reference(2, 8193, Ramp, 8192));
    // One run of 8193 would put frame 8192 of channel 0 ahead of all of channel 1: the same bytes
    // in another order.
    EXPECT_NE(stereo, Reference(2, 8193, Ramp, 8193));
    // With one channel the block borders leave no trace: 8192, 8192 and 3616 frames in turn are
    // the same bytes as 20000 at once.
    EXPECT_EQ(Hash(Document("mono.wav", 1, 20000, Ramp)), Reference(1, 20000, Ramp, 20000));
}

TEST_F(MD5, AnEmptyDocumentGivesTheDigestOfNoData)
{
    const std::string path = PathOf("empty.wav");
    ASSERT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 0));
    const opentest::DocumentPtr document = OpenOne(path);
    ASSERT_TRUE(document);
    // Makes sure the file really opened with no frames, so that no sample can reach the digest.
    ASSERT_EQ(document->GetDuration(), 0);
    EXPECT_EQ(Hash(Proxy(document)), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(MD5, OtherObjectsAreParameterErrorsAndAClosedDocumentIsInvalid)
{
    const ScriptObjectPtr session = zvscripting::factory::CreateObject<hsc::dom::MultitrackDocumentProxy>();
    const ScriptObjectPtr sampleType = zvscripting::factory::CreateObject<hsc::dom::SampleTypeObject>();
    ASSERT_TRUE(session && sampleType);
    // A multitrack document, an object that is no document and a null reference are all refused
    // with the same error.
    for (const ScriptObjectPtr& other : {session, sampleType, ScriptObjectPtr()}) {
        SCOPED_TRACE(other ? other->GetClassName() : "null");
        EXPECT_EQ(ErrorType([&] { Hash(other); }), zvscripting::kScriptException_InvalidParameter);
    }
    // The proxy is made while the document is open and outlives it. It is of the right kind, so
    // the error concerns the object and not the parameter.
    const ScriptObjectPtr proxy = Proxy(document_);
    manager.RemoveDocument(document_);
    EXPECT_EQ(ErrorType([&] { Hash(proxy); }), zvscripting::kScriptException_InvalidObject);
}

TEST_F(MD5, ARefusedBlockGivesNoDigest)
{
    int reads = 0;
    const auto refuseSecond = [&reads](int64_t, int64_t count, int channelCount, float* const* buffers) {
        for (int c = 0; c < channelCount; ++c)
            std::fill(buffers[c], buffers[c] + count, 0.5f);
        // True for the first block and false for the second. At 8192 frames a block, 20000 frames
        // would take three reads, so a count of 2 shows that hashing stops at the refusal.
        return ++reads < 2;
    };
    EXPECT_EQ(ErrorType([&] { MD5Object::HashAudio(2, 20000, refuseSecond); }), zvscripting::kScriptException_Failed);
    EXPECT_EQ(reads, 2);
}

TEST_F(MD5, AScriptComparesWithItsBaseline)
{
    // A digest of 16 bytes is 32 hex digits. The second line shows that a script can catch the
    // refusal.
    const documentscripts::Lines lines = RunAll("console.log(MD5.hash(app.activeDocument).length);\n"
                               "try { MD5.hash(new SampleType()); } catch (e) { console.log('refused'); }\n");
    EXPECT_EQ(lines, (documentscripts::Lines{"32", "refused"}));
}

} // namespace
