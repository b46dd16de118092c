/*
 * Reads the part of a channel group's audio that a spectral region selects, and writes changed
 * audio back while keeping the rest of the spectrum. The constructor captures the audio and the
 * region, PrepareToRead renders the region's content or notes that the content is the audio
 * itself, and ReadChannel then serves it. WriteAudio subtracts that content from the captured
 * audio, adds the caller's samples and hands the sum to the destination. A problem found by the
 * constructor is stored and reported when PrepareToRead is called, so construction itself does not
 * fail.
 */
#include "hbe/AudioSourceChannelGroupSpectralInterface.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "AudioSourceChannelImpl.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/AudioSourceSequence.h"
#include "render/SpectralRender.h"
#include "zvcore/threads/Threads.h"

namespace hbe {

struct AudioSourceChannelGroupSpectralInterface::Impl {
    int64_t start = 0;
    int64_t length = 0;
    zvcore::UTF16String problem; // why nothing can be read
    zvmediatypes::AudioChannelLayout layout;

    // captured on the main thread
    int32_t sampleRate = 0;
    detail::SequenceRegion region;
    int64_t origin = 0;   // position of the captured audio's first sample
    int64_t captured = 0; // samples from origin
    std::vector<detail::ChannelSnapshot> audio;

    // the region's content over [start, start + preparedLength)
    std::mutex prepareMutex;
    // Set after whole, preparedLength and content are filled in, because ReadChannel looks at this
    // flag without taking the mutex.
    std::atomic<bool> prepared{false};
    bool whole = false; // the content is the audio itself
    int64_t preparedLength = 0;
    std::vector<detail::ChannelSnapshot> content;

    boost::intrusive_ptr<BasicOAudioInterface> destination;
    int64_t offset = 0;
    std::vector<std::vector<float>> scratch; // for the writes, one call at a time
    zvcore::UTF16String error;

    // The content of channel c over [position, position + count) into out.
    void ReadContent(int c, int64_t position, int64_t count, float* out) const
    {
        // Whatever lies outside the prepared range stays zero. With start 1000 and preparedLength
        // 500, a request for 200 samples at 900 clears all 200 and then reads 1000 to 1100 into
        // out + 100.
        std::fill_n(out, count, 0.0f);
        const int64_t from = std::max(position, start), to = std::min(position + count, start + preparedLength);
        if (to <= from)
            return;
        float* at = out + (from - position);
        // The two sources count from different positions: audio from origin, which may lie before
        // start, and content from start.
        if (whole)
            audio[size_t(c)].Read(from - origin, to - from, at);
        else
            content[size_t(c)].Read(from - start, to - from, at);
    }
};

AudioSourceChannelGroupSpectralInterface::AudioSourceChannelGroupSpectralInterface(const AudioSourceChannelGroup& channels,
                                                                                   int64_t start, bool processed)
    : impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    d.start = start;
    if (processed)
        d.problem = u"Audio through the sequence's processing is not available in this back end.";
    // The first problem found is the one reported, so this check and the later ones set a text
    // only while there is none.
    if (!HV_ASSERT_MAIN_THREAD() && d.problem.empty())
        d.problem = u"The audio of the channels was not given on the main thread.";
    const AudioSourceSequence* owner = nullptr;
    for (const auto& [index, channel] : channels) {
        const AudioSourceSequence* of = channel ? detail::ChannelAccess::Owner(*channel) : nullptr;
        // A null channel, a channel that has left its sequence and a mix of two sequences all end
        // up here, as the region and the sample rate are taken from one owner.
        if ((!of || (owner && of != owner)) && d.problem.empty())
            d.problem = u"The channels do not belong to one audio sequence, so they have no frequency selection.";
        owner = owner ? owner : of;
        d.layout.push_back(channel ? channel->GetChannelLabel() : zvmediatypes::kAudioChannel_Unknown);
    }
    if (channels.empty() && d.problem.empty())
        d.problem = u"There are no channels to read.";
    if (owner && d.problem.empty()) {
        d.sampleRate = owner->GetSampleRate();
        d.region = detail::CaptureRegion(*owner);
        // The capture begins a margin ahead of start, so that the transform has real audio before
        // the first wanted sample. Near the beginning of the sequence the margin is cut short at
        // 0.
        d.origin = std::max<int64_t>(0, start - detail::StftMargin(d.sampleRate));
    } else {
        d.origin = std::max<int64_t>(0, start);
    }
    bool first = true;
    for (const auto& [index, channel] : channels) {
        AudioBlockReferences refs;
        if (channel && start >= 0) {
            const auto& run = detail::ChannelAccess::Run(*channel);
            refs = run.Extract(d.origin, run.Length());
        }
        d.audio.emplace_back(std::move(refs));
        const int64_t captured = d.audio.back().Length();
        // The readable length counts from start, not from origin: origin 6000, start 10000 and
        // 9000 captured samples give 5000. The group is as long as its shortest channel.
        const int64_t length = std::max<int64_t>(0, d.origin + captured - start);
        d.captured = first ? captured : std::min(d.captured, captured);
        d.length = first ? length : std::min(d.length, length);
        first = false;
    }
}

AudioSourceChannelGroupSpectralInterface::~AudioSourceChannelGroupSpectralInterface() = default;

void AudioSourceChannelGroupSpectralInterface::SetFinalAudioDestination(
    const boost::intrusive_ptr<BasicOAudioInterface>& destination, int64_t positionOffset)
{
    impl_->destination = destination;
    // WriteAudio adds this to each position it passes on, so the destination may count from
    // another zero point than the channels.
    impl_->offset = positionOffset;
}

int AudioSourceChannelGroupSpectralInterface::GetChannelCount() const { return int(impl_->audio.size()); }
int64_t AudioSourceChannelGroupSpectralInterface::GetStart() const { return impl_->start; }
int64_t AudioSourceChannelGroupSpectralInterface::GetLength() const { return impl_->length; }

bool AudioSourceChannelGroupSpectralInterface::PrepareToRead(int64_t length, const std::function<bool()>& isCancelled,
                                                             const std::function<void(float)>& progress,
                                                             zvcore::UTF16String& error)
{
    Impl& d = *impl_;
    std::lock_guard lock(d.prepareMutex);
    if (!d.problem.empty()) {
        error = d.problem;
        return false;
    }
    length = std::clamp<int64_t>(length, 0, d.length);
    // Asking again for the same or a shorter length costs nothing. A longer one renders again from
    // start and replaces the content.
    if (d.prepared && d.preparedLength >= length)
        return true;
    // A region that covers everything needs no render: ReadContent then takes the samples from the
    // captured audio.
    if (d.region.IsWhole(d.start, length, d.sampleRate)) {
        d.whole = true;
        d.preparedLength = length;
        d.prepared = true;
        return true;
    }
    detail::StreamTarget target;
    for (size_t c = 0; c < d.audio.size(); ++c)
        target.keys.push_back(int(c));
    target.layout = d.layout;
    target.sampleRate = d.sampleRate;
    // The render works in positions of the captured audio, so start becomes the distance from
    // origin. The reader below can therefore pass its positions on unchanged.
    target.start = d.start - d.origin;
    target.length = length;
    dsp::spectral::StftSettings settings;
    settings.sampleRate = d.sampleRate;
    settings.channelCount = int(d.audio.size());
    settings.start = target.start;
    settings.length = length;
    settings.sourceLength = d.captured;
    const dsp::spectral::FrameEdit edit = dsp::spectral::RegionGainEdit(
        d.region.Within(d.start, length, d.origin), d.sampleRate, dsp::spectral::RegionGains{1.0f, 0.0f});
    const auto reader = [&d](int channel, int64_t position, int64_t count, float* out) {
        d.audio[size_t(channel)].Read(position, count, out);
        return true;
    };
    int64_t written = 0;
    std::map<int, AudioBlockReferences> content;
    try {
        content = detail::RenderStreamsToFile(
            target,
            [&](const dsp::spectral::RenderSink& sink, const dsp::ScanControl& control) {
                return dsp::spectral::RenderStft(settings, edit, reader, sink, control);
            },
            {}, isCancelled, progress, 0.0f, 100.0f, written);
    } catch (const AsyncOperationException& e) {
        error = e.GetError().GetErrorText();
        return false;
    }
    // A render that stops short without throwing is taken as cancelled. The members are changed
    // only after this point, so content from an earlier preparation survives a failure.
    if (written < length) {
        error = u"Cancelled.";
        return false;
    }
    d.content.clear();
    for (size_t c = 0; c < d.audio.size(); ++c)
        d.content.emplace_back(std::move(content[int(c)]));
    d.whole = false;
    d.preparedLength = length;
    d.prepared = true;
    return true;
}

bool AudioSourceChannelGroupSpectralInterface::ReadChannel(int channel, int64_t position, int64_t count,
                                                           float* destination) const
{
    const Impl& d = *impl_;
    // Reading fails until a PrepareToRead has succeeded. A position outside the prepared range is
    // no error and reads as zeros.
    if (!d.prepared || channel < 0 || channel >= GetChannelCount() || count < 0 || (count > 0 && !destination))
        return false;
    d.ReadContent(channel, position, count, destination);
    return true;
}

bool AudioSourceChannelGroupSpectralInterface::WriteAudio(int64_t position, int64_t count, const float* const* channels)
{
    Impl& d = *impl_;
    if (!d.destination) {
        d.error = u"The audio has no final destination to go to.";
        return false;
    }
    if (count < 0 || (count > 0 && !channels)) {
        d.error = u"The audio to write is missing.";
        return false;
    }
    // A write without an earlier preparation renders the whole length here, on the calling thread,
    // with no progress and no way to cancel.
    if (!d.prepared && !PrepareToRead(d.length, {}, {}, d.error))
        return false;
    const size_t n = size_t(count);
    // The buffers keep their memory from call to call. Each is resized before its pointer goes
    // into planes, and must stay untouched until the destination's write returns.
    d.scratch.resize(d.audio.size());
    std::vector<float> content(n);
    std::vector<const float*> planes;
    for (size_t c = 0; c < d.audio.size(); ++c) {
        std::vector<float>& out = d.scratch[c];
        out.resize(n);
        if (d.whole) {
            // The content is all of the audio: what is written takes its place as it is.
            std::copy_n(channels[c], n, out.data());
        } else {
            d.audio[c].Read(position - d.origin, count, out.data());
            d.ReadContent(int(c), position, count, content.data());
            // Takes out what the region held and puts the caller's sample in: a captured 0.5 with
            // 0.2 of content, written as 0.3, gives 0.6.
            for (size_t i = 0; i < n; ++i)
                out[i] = (out[i] - content[i]) + channels[c][i];
        }
        planes.push_back(out.data());
    }
    if (!d.destination->WriteAudio(position + d.offset, count, planes.data())) {
        d.error = d.destination->GetErrorText();
        return false;
    }
    return true;
}

zvcore::UTF16String AudioSourceChannelGroupSpectralInterface::GetErrorText() const { return impl_->error; }

} // namespace hbe
