/*
 * Converts the audio of a sequence to another sample rate, channel layout and bit depth, doing as
 * little work per target channel as it can. The source is captured as channel snapshots first;
 * Process then sorts the target channels into copied, derived, silent and converted ones, and only
 * the converted ones are rendered, in pieces, to a file. The results are published together under
 * the mutex that the getters take. A source must be set before Process starts, and none is
 * accepted after that.
 */
#include "hbe/ConvertSampleTypeRenderOperation.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "AudioFileRegion.h"
#include "BlockTransform.h"
#include "SampleEncoding.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "render/ChannelSnapshot.h"
#include "render/PieceRenderer.h"
#include "zvaudiodsp/ChannelMapping.h"
#include "zvaudiodsp/Resampler.h"
#include "zvaudiodsp/SampleTypeConverter.h"
#include "zvcore/threads/Threads.h"

namespace hbe {

namespace {

// Input samples of a resampled piece: about four units of output, few enough pieces that making
// their filters costs little, enough of them to keep every core busy.
constexpr int64_t kResamplingPieceInput = int64_t(1) << 20;
// Source samples read at a time, which bounds the size of the buffers however long a piece or
// block is.
constexpr int64_t kChunk = 65536;

[[noreturn]] void Fail(const zvcore::UTF16String& why) { throw AsyncOperationException(AsyncOperationError(1, why)); }

std::u16string Number(int64_t n) { return zvcore::UTF8to16(std::to_string(n)); }

// A depth outside these four gives Unknown, which Process refuses.
pliox::AudioSampleType SampleTypeOfDepth(int bits)
{
    switch (bits) {
    case 8: return pliox::kAudioSampleType_8Bit;
    case 16: return pliox::kAudioSampleType_16Bit;
    case 24: return pliox::kAudioSampleType_24Bit;
    case 32: return pliox::kAudioSampleType_32BitFloat;
    default: return pliox::kAudioSampleType_Unknown;
    }
}

struct Target {
    int32_t rate = 0;
    zvmediatypes::AudioChannelLayout layout;
    int bits = 0;
};

// A parameter that is zero, negative or empty keeps the source's value: with only a target depth
// of 16 set, a 44100 Hz, 24-bit source gives 44100 Hz, the same layout and 16 bits.
Target TargetOf(const ConvertSampleTypeParameters& p, const AudioFormat& source)
{
    Target t;
    t.rate = p.targetSampleRate > 0 ? p.targetSampleRate : source.GetSampleRate();
    t.layout = p.targetChannelLayout.empty() ? source.GetChannelLayout() : p.targetChannelLayout;
    t.bits = p.targetBitDepth > 0 ? p.targetBitDepth : source.GetBitDepth();
    return t;
}

// Samples of digital silence after which dither stops until the signal returns.
int64_t SilenceHold(DitherDynamicAmountType amount, int32_t rate)
{
    switch (amount) {
    case kDitherDynamicAmount_Always: return -1;
    case kDitherDynamicAmount_Off: return 0;
    // A tenth of a second: 4800 samples at 48000 Hz. The lower bound of 1 keeps a rate below 10
    // from giving 0, the value for Off.
    default: return std::max<int64_t>(1, rate / 10);
    }
}

} // namespace

bool ConvertSampleTypeParameters::DoesSequenceNeedConversion(
    const boost::intrusive_ptr<AudioSourceSequence>& sequence) const
{
    if (!sequence)
        return false;
    const AudioFormat source = sequence->GetAudioFormat();
    const Target t = TargetOf(*this, source);
    return t.rate != source.GetSampleRate() || t.layout != source.GetChannelLayout() || t.bits != source.GetBitDepth();
}

struct ConvertSampleTypeRenderOperation::Impl {
    zvcore::UTF16String history;
    ConvertSampleTypeParameters parameters;
    bool partialExport = false;
    boost::intrusive_ptr<afs::VirtualAudioFile> file;

    // Guards the fields below. Process reads the source fields without it, which holds because
    // SetAudioSourceSequence changes nothing once taken is set.
    mutable std::mutex mutex;
    bool given = false;
    bool taken = false;
    AudioFormat source;
    int64_t sourceLength = 0;
    std::vector<detail::ChannelSnapshot> input;

    // result
    std::map<int, AudioBlockReferences> output;
    int64_t finalLength = 0;
    int64_t clipped = 0;
};

ConvertSampleTypeRenderOperation::ConvertSampleTypeRenderOperation(
    const zvcore::UTF16String& historyDescription, const zvcore::UTF16String& progressDescription,
    const zvcore::UTF16String& generalDescription, const boost::intrusive_ptr<AudioSourceSequence>& sequence,
    const ConvertSampleTypeParameters& parameters, bool partialExport,
    const boost::intrusive_ptr<afs::VirtualAudioFile>& file)
    : AsyncOperation(progressDescription, generalDescription), impl_(std::make_unique<Impl>())
{
    impl_->history = historyDescription;
    impl_->parameters = parameters;
    impl_->partialExport = partialExport;
    impl_->file = file;
    if (sequence)
        SetAudioSourceSequence(sequence);
}

ConvertSampleTypeRenderOperation::~ConvertSampleTypeRenderOperation() = default;

zvcore::UTF16String ConvertSampleTypeRenderOperation::GetHistoryDescription() const { return impl_->history; }
const ConvertSampleTypeParameters& ConvertSampleTypeRenderOperation::GetParameters() const { return impl_->parameters; }

bool ConvertSampleTypeRenderOperation::SetAudioSourceSequence(const boost::intrusive_ptr<AudioSourceSequence>& sequence)
{
    if (!sequence || !HV_ASSERT_MAIN_THREAD())
        return false;
    std::lock_guard lock(impl_->mutex);
    // Process has started and reads the source without the lock, so it must not change any more.
    if (impl_->taken)
        return false;
    impl_->source = sequence->GetAudioFormat();
    impl_->sourceLength = sequence->GetDuration();
    // The sequence itself is not kept: Process works from this snapshot alone.
    impl_->input = detail::SnapshotChannels(*sequence);
    impl_->given = true;
    return true;
}

int64_t ConvertSampleTypeRenderOperation::GetLength() const
{
    std::lock_guard lock(impl_->mutex);
    const Target t = TargetOf(impl_->parameters, impl_->source);
    // Without a source or with a rate of zero there is no ratio to compute a length from.
    if (!impl_->given || impl_->source.GetSampleRate() <= 0 || t.rate <= 0)
        return 0;
    return dsp::GetResampledLength(impl_->sourceLength, impl_->source.GetSampleRate(), t.rate);
}

int64_t ConvertSampleTypeRenderOperation::GetFinalLength() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->finalLength;
}

int64_t ConvertSampleTypeRenderOperation::GetOriginalLength() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->sourceLength;
}

AudioFormat ConvertSampleTypeRenderOperation::GetOriginalFormat() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->source;
}

AudioFormat ConvertSampleTypeRenderOperation::GetFormat() const
{
    std::lock_guard lock(impl_->mutex);
    const Target t = TargetOf(impl_->parameters, impl_->source);
    AudioFormat format = AudioFormat::CreateAudioFormat(t.layout, t.rate);
    format.SetSampleType(SampleTypeOfDepth(t.bits));
    return format;
}

void ConvertSampleTypeRenderOperation::GetAudioData(AudioSelection& audio) const
{
    audio.clear();
    // Fetched before the lock is taken: GetFormat locks the same mutex, which is not recursive, so
    // calling it below would deadlock.
    const AudioFormat format = GetFormat();
    std::lock_guard lock(impl_->mutex);
    // Nothing was kept, or Process has not finished: the selection stays empty.
    if (impl_->finalLength <= 0)
        return;
    for (const auto& [channel, refs] : impl_->output)
        audio[unsigned(channel)] =
            AudioSourceChannelSelectionInfo(0, format.GetSampleRate(), refs, format.GetChannelDescription(channel));
}

int64_t ConvertSampleTypeRenderOperation::GetClippedSampleCount() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->clipped;
}

void ConvertSampleTypeRenderOperation::Process()
{
    Impl& d = *impl_;
    {
        std::lock_guard lock(d.mutex);
        // Set under the lock, so a SetAudioSourceSequence on another thread has either finished by
        // now or is refused.
        d.taken = true;
    }
    if (!d.given)
        Fail(u"No audio was given to convert.");
    const ConvertSampleTypeParameters& p = d.parameters;
    const Target t = TargetOf(p, d.source);
    if (d.source.GetSampleRate() <= 0 || t.rate <= 0)
        Fail(u"The audio has no sample rate to convert from or to.");
    // Refused before anything is made: the resampler's filters grow with the ratio.
    if (t.rate != d.source.GetSampleRate() && !dsp::IsResamplingServed(d.source.GetSampleRate(), t.rate))
        Fail(u"Audio at " + Number(d.source.GetSampleRate()) + u" Hz cannot be converted to " + Number(t.rate) +
             u" Hz: the rates lie more than " + Number(dsp::kMaxResamplingRatio) + u" times apart.");
    if (SampleTypeOfDepth(t.bits) == pliox::kAudioSampleType_Unknown)
        Fail(u"Audio of " + Number(t.bits) + u" bits per sample cannot be kept.");
    if (t.layout.empty() || d.input.empty())
        Fail(u"There are no channels to convert.");
    const int targets = int(t.layout.size());
    // A source of unknown depth counts as 32 bits, so any smaller target depth reduces it.
    const int sourceBits = d.source.GetBitDepth() > 0 ? d.source.GetBitDepth() : 32;
    // Only a real loss of bits needs rounding: 24 to 16 reduces, while 16 to 24 does not and its
    // samples pass unrounded.
    const bool reduce = t.bits < 32 && t.bits < sourceBits;
    const bool resample = t.rate != d.source.GetSampleRate();
    const int64_t length = dsp::GetResampledLength(d.sourceLength, d.source.GetSampleRate(), t.rate);
    const dsp::ChannelMatrix matrix =
        dsp::GetConversionChannelMatrix(d.source.GetChannelLayout(), t.layout, p.leftMix, p.rightMix);
    // The rows of the matrix are used below to index the input channels and its row count to match
    // the targets, so both sizes must agree.
    if (matrix.targetCount != targets || matrix.sourceCount != int(d.input.size()))
        Fail(u"The channels cannot be mapped onto the target layout.");

    dsp::SampleTypeConversionSettings settings;
    settings.resampling = {d.source.GetSampleRate(), t.rate, p.quality, p.prePostFilter};
    // 32 stands for no reduction here, also when the target depth is 24 but the source has only 16
    // bits.
    settings.depth.bitDepth = reduce ? t.bits : 32;
    settings.depth.dither = p.dither;
    settings.depth.pdf = p.ditherPDF;
    settings.depth.shaping = p.ditherShaping;
    settings.depth.crossoverHz = p.crossover;
    settings.depth.strengthDB = p.strength;
    settings.depth.silenceHold = SilenceHold(p.dynamicAmount, t.rate);

    // A target channel that is a source unchanged keeps its blocks (unless a file must hold
    // every channel); silence costs nothing; the others are converted.
    std::map<int, AudioBlockReferences> out;
    // Remembered rather than extracted at once, because a cancelled render may shorten the length
    // that every channel has to share.
    std::vector<std::pair<int, int>> copies, derivedFrom; // (target, source)
    std::vector<int> converted, derived, silent;
    zvmediatypes::AudioChannelLayout convertedLayout;
    // Rounding without dither or shaping keeps no state: applied as the audio is read.
    const bool requantize = reduce && !p.dither && p.ditherShaping == dsp::kDitherShaping_None;
    const detail::BlockTransform quantize{detail::BlockTransform::Kind::kQuantize, 1.0f, 0.0f, t.bits, true};
    for (int c = 0; c < targets; ++c) {
        const auto row = matrix.Row(c);
        // Counts the sources with a gain other than zero in this target. A channel is a plain copy
        // only if there is one and its gain is exactly 1: {0, 1} takes source 1 unchanged, while
        // {0.5, 0.5} and {0, 0.7} have to be computed.
        const int heard = int(std::count_if(row.begin(), row.end(), [](float g) { return g != 0.0f; }));
        const auto one = std::find_if(row.begin(), row.end(), [](float g) { return g != 0.0f; });
        const detail::ChannelSnapshot* single =
            heard == 1 && *one == 1.0f ? &d.input[size_t(one - row.begin())] : nullptr;
        if (!d.file && !resample && !reduce && single) {
            copies.push_back({c, int(one - row.begin())});
        } else if (!d.file && !resample && requantize && single &&
                   detail::DeriveChannels({single}, {c}, length, quantize, out)) {
            // The call in the condition has already put the channel's references into out. Had it
            // returned false, the channel would have fallen through to the converted ones, since
            // it has a source and is not silent.
            derived.push_back(c);
            derivedFrom.push_back({c, int(one - row.begin())});
        } else if (!d.file && heard == 0) {
            // Made for the full length now and made again below if a render stops early.
            out[c] = detail::SilenceReferences(length);
            silent.push_back(c);
        } else {
            // With a file given, every target ends up here in layout order, so the rendered
            // channel i is also channel i of that file.
            converted.push_back(c);
            // Kept in step with converted, as the layout of the temporary file that holds just
            // these channels.
            convertedLayout.push_back(t.layout[size_t(c)]);
        }
    }

    int64_t written = length;
    bool cancelled = false;
    // Atomic because the pieces that add to it may be rendered on several threads at once.
    std::atomic<int64_t> clipped{0};
    // What the rounding of a derived channel clips, counted in the source it derives from. Silence
    // and blocks read in place from files of integer samples hold nothing past full scale: only the
    // others are read (a short edit of such a file reads it once, as it is written).
    for (const auto& [target, source] : derivedFrom) {
        std::vector<float> buffer;
        int64_t at = 0;
        for (const AudioBlockReference& ref : d.input[size_t(source)].Extract(0, length)) {
            if (IsCancelRequested())
                break;
            // A reference without a block is silence. Skipped references still advance the
            // position below, so later reads stay aligned.
            if (ref.block && !AudioFileRegion::ReadsWithinFullScale(*ref.block)) {
                buffer.resize(size_t(std::min(kChunk, ref.length)));
                for (int64_t done = 0; done < ref.length; done += kChunk) {
                    // The last step takes the rest: a reference of 100000 samples is read as 65536
                    // and then 34464.
                    const int64_t n = std::min(kChunk, ref.length - done);
                    d.input[size_t(source)].Read(at + done, n, buffer.data());
                    clipped += int64_t(detail::CountPastFullScale(buffer.data(), size_t(n)));
                }
            }
            at += ref.length;
        }
    }
    if (!converted.empty()) {
        std::unique_ptr<detail::FileSink> sink;
        if (d.file) {
            const AudioFormat f = d.file->GetFormat();
            // The blocks returned later are taken to be this file's audio from its start, one
            // channel per target, so a file with samples in it or of another shape is refused
            // before anything is written.
            if (f.GetChannelCount() != targets || f.GetSampleRate() != t.rate || d.file->GetSampleCount() != 0)
                Fail(u"The file given for the converted audio is not an empty file of its format.");
            sink = std::make_unique<detail::FileSink>(d.file);
        } else {
            // A converted copy can be as long as any file: it lives on disk or not at all, so a
            // temporary file that cannot be made or written fails the conversion with why.
            zvcore::UTF16String why;
            const boost::intrusive_ptr<afs::VirtualAudioFile> file =
                afs::AudioFileSystem::AudioFileCreateNormal(t.rate, convertedLayout, &why);
            if (!file)
                Fail(why.empty() ? zvcore::UTF16String(u"No temporary file can hold the converted audio.") : why);
            sink = std::make_unique<detail::FileSink>(file);
        }
        // Pieces: resampled ones as the resampler plans them, the others one unit each.
        std::vector<dsp::ResamplingPiece> plan;
        if (resample) {
            plan = dsp::PlanResamplingPieces(settings.resampling, d.sourceLength, kResamplingPieceInput);
        } else {
            // Without resampling, the input range of a piece equals its output range. A length of
            // 250 with a unit of 100 gives 0 to 100, 100 to 200 and 200 to 250.
            const int64_t unit = detail::UnitLength(int(converted.size()));
            for (int64_t at = 0; at < length; at += unit) {
                const int64_t end = std::min(at + unit, length);
                plan.push_back({at, end, at, end});
            }
        }
        detail::RenderPass pass{int(converted.size()), length, {}, {}};
        // The render callback is told only the output range, while a resampled piece has a
        // different input range. This map leads from the one to the other; it is filled before the
        // pass and only read during it.
        std::map<int64_t, size_t> pieceAt; // output begin -> piece
        for (size_t k = 0; k < plan.size(); ++k) {
            pass.pieces.push_back({plan[k].outputBegin, plan[k].outputEnd});
            pieceAt[plan[k].outputBegin] = k;
        }
        // Each channel of each piece is one step: 10 pieces of 2 channels make 20.
        detail::PieceProgress progress([this](float v) { SetProgress(v); }, int64_t(plan.size() * converted.size()));
        const detail::PassResult result = detail::RunRenderPass(
            pass, *sink,
            [&](int i, int64_t begin, int64_t end, float* o) {
                // The pass counts the rendered channels from 0; this gives the target channel,
                // whose matrix row is needed. With converted holding 1 and 3, channel 1 of the
                // pass is target 3.
                const int target = converted[size_t(i)];
                const dsp::ResamplingPiece& piece = plan[pieceAt.at(begin)];
                const auto row = matrix.Row(target);
                // A converter of its own for each channel and piece, so no state is shared between
                // pieces that may run at the same time.
                dsp::SampleTypeConverter converter(settings, std::vector<float>(row.begin(), row.end()),
                                                   unsigned(target), piece);
                std::vector<std::vector<float>> buffers(row.size());
                // Sources that this target does not use stay null and are never read.
                std::vector<const float*> sources(row.size(), nullptr);
                float* const first = o;
                float* const last = o + (end - begin);
                // The converter writes straight into the piece's output; what would not fit waits
                // in it, and is more than planned.
                auto room = [&] { return std::span<float>(o, size_t(last - o)); };
                for (int64_t at = piece.inputBegin; at < piece.inputEnd; at += kChunk) {
                    const int64_t n = std::min(kChunk, piece.inputEnd - at);
                    for (size_t s = 0; s < row.size(); ++s) {
                        if (row[s] == 0.0f)
                            continue;
                        buffers[s].resize(size_t(n));
                        // The input range may start before the output range or reach past it when
                        // resampling, so the positions come from the plan, not from begin and end.
                        d.input[s].Read(at, n, buffers[s].data());
                        sources[s] = buffers[s].data();
                    }
                    o += converter.Process(sources, size_t(n), room());
                }
                // Gets out what the converter still holds after the last input, such as the tail
                // of a resampling filter; without it the piece would come up short.
                o += converter.Finish(room());
                // Read once, after the flush, so that samples clipped in the tail are counted too.
                clipped += converter.GetClippedCount();
                float extra = 0.0f;
                // Asks again with room for one sample. The output is full by now, so anything that
                // still comes was not planned for and would be lost at the seam to the next piece.
                if (converter.Finish({&extra, 1}) != 0)
                    throw std::logic_error("a conversion piece gave more samples than planned");
                // A short piece would leave the end of its output unwritten, so it is an error
                // instead of a gap.
                if (o != last)
                    throw std::logic_error("a conversion piece gave fewer samples than planned (" +
                                           std::to_string(o - first) + " of " + std::to_string(end - begin) + ")");
            },
            [this] { return IsCancelRequested(); }, progress);
        if (!result.error.empty())
            Fail(result.error);
        // Shorter than the full length when the pass was cancelled; all other channels are cut to
        // match it.
        written = result.written;
        cancelled = result.cancelled;
        std::vector<AudioBlockReferences> blocks = sink->Blocks(written);
        for (size_t i = 0; i < converted.size(); ++i)
            out[converted[i]] = i < blocks.size() ? std::move(blocks[i]) : AudioBlockReferences{};
        // A cancelled conversion keeps its prefix in every channel.
        for (int channel : silent)
            out[channel] = detail::SilenceReferences(written);
        // The derived references cover the full length, so a snapshot of them is used to take the
        // part that was written.
        for (int channel : derived)
            out[channel] = detail::ChannelSnapshot(out[channel]).Extract(0, written);
    } else {
        // No channel needed rendering, so nothing else would report progress.
        SetProgress(100.0f);
    }
    // Only now is the final length known. The copies refer to the source's audio for just that
    // range.
    for (const auto& [target, source] : copies)
        out[target] = d.input[size_t(source)].Extract(0, written);
    // A cancelled conversion is only kept, as far as it got, for a partial export.
    if ((cancelled || IsCancelRequested()) && !d.partialExport) {
        out.clear();
        written = 0;
    }
    // Published in one step, so a getter on another thread sees either nothing or an output with
    // its matching length.
    std::lock_guard lock(d.mutex);
    d.output = std::move(out);
    d.finalLength = written;
    d.clipped = clipped;
}

} // namespace hbe
