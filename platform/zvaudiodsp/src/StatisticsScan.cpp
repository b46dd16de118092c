/*
 * Measures all channels of a recording by cutting each one into pieces that can run in parallel,
 * then joining the pieces into one result per channel and a gated loudness over all channels. Each
 * piece has its own Stats object, primed with the audio before it and given a few samples after
 * it, so that its filters do not start or stop cold at the cut. Joining starts after RunPieces
 * returns and goes in time order, as Stats::Merge demands.
 */
#include "zvaudiodsp/StatisticsScan.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "zvaudiodsp/Stats.h"

namespace dsp {

namespace {

constexpr int64_t kReadChunk = 65536;
constexpr int64_t kTargetPieceSeconds = 30;
constexpr int64_t kMinPieceSeconds = 10;

} // namespace

std::vector<double> DefaultLoudnessWeights(int channelCount)
{
    // Channels start at weight 1. The surround pair gets 1.41, about 1.5 dB more, and with six or
    // more channels index 3 gets 0, which keeps it out of the loudness.
    std::vector<double> w(static_cast<size_t>(std::max(0, channelCount)), 1.0);
    if (channelCount == 4) {
        w[2] = w[3] = 1.41;
    } else if (channelCount == 5) {
        w[3] = w[4] = 1.41;
    } else if (channelCount >= 6) {
        w[3] = 0.0;
        w[4] = w[5] = 1.41;
    }
    return w;
}

bool ScanStatistics(const StatisticsScanSettings& settings, int channelCount, int64_t length,
                    const SampleReader& reader, const ScanControl& control, StatisticsScanResult& result)
{
    // Cleared first, so a refused, failed or cancelled scan leaves an empty result.
    result = StatisticsScanResult{};
    if (channelCount <= 0 || length <= 0 || settings.sampleRate <= 0 || !reader ||
        !(settings.rmsWindowMs > 0.0))
        return false;
    std::vector<double> weights = settings.loudnessWeights;
    if (weights.empty())
        weights = DefaultLoudnessWeights(channelCount);
    if (weights.size() != size_t(channelCount))
        return false;

    // Pieces long enough that the second of priming each costs little, and enough of them to keep
    // every worker busy.
    const int64_t rate = settings.sampleRate;
    // A 45 s channel gives 30 s pieces, so two of them, the second 15 s long. A 5 s channel gets a
    // nominal 10 s piece, which stop cuts to the real length.
    const int64_t pieceLength = std::max(kMinPieceSeconds * rate, std::min(kTargetPieceSeconds * rate, length));
    const int64_t piecesPerChannel = (length + pieceLength - 1) / pieceLength;
    const size_t pieceCount = size_t(piecesPerChannel) * size_t(channelCount);

    // Each index writes only its own slot, so the vector needs no lock.
    std::vector<std::unique_ptr<Stats>> pieces(pieceCount);
    std::atomic<bool> failed{false};
    std::atomic<int64_t> done{0};
    std::mutex progressMutex;
    const double total = double(length) * double(channelCount);

    // Indexes run through all pieces of channel 0, then channel 1: with 3 pieces per channel,
    // index 4 is piece 1 of channel 1. A piece starting after a failure returns at once.
    auto body = [&](size_t index) {
        if (failed.load())
            return;
        const int channel = int(index / size_t(piecesPerChannel));
        const int64_t piece = int64_t(index % size_t(piecesPerChannel));
        const int64_t start = piece * pieceLength;
        const int64_t stop = std::min(length, start + pieceLength);
        auto stats = std::make_unique<Stats>();
        stats->SetRMSHasSquareWaveAsReference(settings.rmsHasSquareWaveAsReference);
        stats->SetSampleRate(settings.sampleRate);
        stats->SetRMSWindowWidth(settings.rmsWindowMs);
        stats->SetAccountForDC(settings.accountForDC);
        stats->SetBitsPerSample(settings.bitsPerSample);
        stats->SetLoudnessWeight(weights[size_t(channel)]);
        stats->SetRangeOffset(start);
        stats->Initialize();
        const int64_t primeLength = std::min(rate, start);
        // The buffer also serves the priming read, which can be the larger one: a second at 96000
        // Hz exceeds kReadChunk.
        std::vector<float> buffer(static_cast<size_t>(std::max(std::min(kReadChunk, stop - start), primeLength)));
        if (start > 0) {
            if (!reader(channel, start - primeLength, primeLength, buffer.data())) {
                failed = true;
                return;
            }
            stats->Prime(buffer.data(), int(primeLength));
        }
        for (int64_t position = start; position < stop; position += kReadChunk) {
            if (control.isCancelled && control.isCancelled()) {
                failed = true;
                return;
            }
            const int64_t n = std::min(kReadChunk, stop - position);
            if (!reader(channel, position, n, buffer.data())) {
                failed = true;
                return;
            }
            stats->Process(buffer.data(), int(n));
            const int64_t sum = done.fetch_add(n) + n;
            if (control.progress) {
                // The lock keeps two workers from being in the callback at once.
                std::lock_guard<std::mutex> lock(progressMutex);
                control.progress(std::min(1.0, double(sum) / total));
            }
        }
        // The last piece has nothing after it and gets no lookahead.
        if (stop < length) {
            float ahead[64];
            const int64_t n = std::min<int64_t>(64, length - stop);
            if (!reader(channel, stop, n, ahead)) {
                failed = true;
                return;
            }
            stats->SetLookahead(ahead, int(n));
        }
        pieces[index] = std::move(stats);
    };
    RunPieces(control.parallelFor, pieceCount, body);
    if (failed.load())
        return false;

    std::vector<std::unique_ptr<Stats>> channels;
    for (int c = 0; c < channelCount; ++c) {
        // The channel's first piece absorbs the others in ascending order; Merge refuses a piece
        // that does not begin where the previous one ended.
        std::unique_ptr<Stats>& first = pieces[size_t(c) * size_t(piecesPerChannel)];
        for (int64_t p = 1; p < piecesPerChannel; ++p)
            if (!first->Merge(*pieces[size_t(c) * size_t(piecesPerChannel) + size_t(p)]))
                return false;
        channels.push_back(std::move(first));
    }
    StatisticsScanResult r;
    std::vector<const Stats*> all;
    for (const auto& s : channels) {
        r.channels.emplace_back();
        s->GetData(&r.channels.back());
        all.push_back(s.get());
    }
    r.loudness = Stats::GetGatedLoudness(all);
    result = std::move(r);
    return true;
}

} // namespace dsp
