/*
 * Turns the audio of a wave document into an MD5 text that scripts can compare with a baseline.
 * Hash unwraps the script object down to its audio sequence and gives HashAudio a reader for it;
 * HashAudio pulls the audio block by block and feeds the samples to the digest one channel after
 * another. Sample byte order, block size, channel order and text form all shape the result, so
 * changing one of them can invalidate stored baselines.
 */
#include "Scripting/Application/MD5Object.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Diagnostics/Md5.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Documents/WaveDocumentProxy.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "zvcore/utility/Guid.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::MD5Object);

namespace hsc::dom {

namespace {

const char kParameterName[] = "wavedocument";

[[noreturn]] void ThrowParameterError()
{
    throw zvscripting::ParameterErrorException(kParameterName, "a WaveDocument with audio is expected");
}

// Feeds each sample as its four bytes, lowest first, so the same samples give the same digest on
// machines of either byte order. For example 1.0f, with the bits 0x3F800000, goes in as 00 00 80
// 3F.
void UpdateWithFloats(app::Md5& md5, const float* samples, int64_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        md5.Update(samples, uint64_t(count) * sizeof(float));
    } else {
        for (int64_t i = 0; i < count; ++i) {
            const uint32_t bits = std::bit_cast<uint32_t>(samples[i]);
            const uint8_t bytes[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
            md5.Update(bytes, sizeof bytes);
        }
    }
}

} // namespace

MD5Object::MD5Object() : ScriptObject(GetClassname()) {}

MD5Object::MD5Object(const MD5Object& other) = default;

MD5Object::~MD5Object() = default;

const char* MD5Object::GetClassname() { return "MD5"; }

const char* MD5Object::GetDescription()
{
    return "Compute the MD5 hash of a wavedocument so that it can be easily compared against a baseline.";
}

void MD5Object::DefineObject()
{
    using namespace zvscripting;
    using T = MD5Object;
    definition::Items<T> items;
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Method("hash", &T::Hash, kAccess_ScriptingThread | kItem_Excluded | kItemFlag_Flagged,
                 "Compute the MD5 hash of a wavedocument",
                 ParameterType<ScriptObjectPtr>(WaveDocumentProxy::GetClassname(), kParameterName));
}

zvcore::UTF16String MD5Object::HashAudio(int channelCount, int64_t duration, const BlockReader& read)
{
    app::Md5 md5;
    // A negative channel count becomes 0; the blocks are then still read, but no samples reach the
    // digest.
    const int channels = std::max(channelCount, 0);
    std::vector<float> samples(size_t(channels) * size_t(kBlockFrames));
    std::vector<float*> buffers(static_cast<size_t>(channels));
    // One allocation holds all channels: channel c starts at c * kBlockFrames, so a short last
    // block leaves a gap between channels that is not hashed.
    for (int c = 0; c < channels; ++c)
        buffers[size_t(c)] = samples.data() + size_t(c) * size_t(kBlockFrames);

    // A duration of kBlockFrames + 10 is read as one full block and one of 10 frames. With two
    // channels the digest sees channel 0 then channel 1 of the first block, then both of the
    // second, so the block size matters once there is more than one of each. A duration of 0 gives
    // the digest of no data.
    for (int64_t start = 0; start < duration;) {
        const int64_t length = std::min(kBlockFrames, duration - start);
        // A refused block would leave the buffer's earlier samples in the digest.
        if (!read(start, length, channels, buffers.data()))
            throw zvscripting::ScriptException(zvscripting::kScriptException_Failed,
                                               "The audio of the document could not be read");
        for (int c = 0; c < channels; ++c)
            UpdateWithFloats(md5, buffers[size_t(c)], length);
        start += length;
    }

    uint8_t digest[app::Md5::kDigestSize];
    md5.Final(digest);
    // The GUID class serves only as a formatter for the digest's bytes, so the order and case of
    // the digits are those of its AsString, less the dashes.
    zvcore::UTF16String text = zvcore::utility::GuidFromBytes(digest).AsString();
    text.erase(std::remove(text.begin(), text.end(), u'-'), text.end());
    return text;
}

zvcore::UTF16String MD5Object::Hash(zvscripting::ScriptObjectPtr document)
{
    // A null object and one of another class both give a null proxy here, so both end in the same
    // parameter error.
    const auto* proxy = dynamic_cast<const WaveDocumentProxy*>(document.get());
    if (!proxy)
        ThrowParameterError();
    const boost::intrusive_ptr<app::WaveDocument> wave = proxy->GetWaveDocumentSharedPtr(true);
    if (!wave)
        ThrowParameterError();
    const boost::intrusive_ptr<app::WaveAsset> asset = boost::dynamic_pointer_cast<app::WaveAsset>(wave->GetAsset());
    if (!asset)
        ThrowParameterError();
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = asset->GetAudioSourceSequence(false);
    if (!sequence)
        ThrowParameterError();
    // The reader refers to the local sequence, which is enough because HashAudio calls it only
    // before returning.
    const zvcore::UTF16String text =
        HashAudio(sequence->GetChannelCount(), sequence->GetDuration(),
                  [&sequence](int64_t position, int64_t count, int channelCount, float* const* buffers) {
                      return sequence->GetAudioData(position, count, channelCount, buffers, false);
                  });
    if (text.empty())
        ThrowParameterError();
    return text;
}

} // namespace hsc::dom
