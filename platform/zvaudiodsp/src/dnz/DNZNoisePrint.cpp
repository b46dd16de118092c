/*
 * Learns a noise model that keeps several spectra per channel, ordered from quiet to loud, instead
 * of one average. Between Initialize and Finish, Process sorts each frame's power into groups by
 * mean level; Finish then joins neighbouring groups into at most kMaxSpectra averaged rows and
 * marks the model learned. The free functions copy or merge models and tell whether one can be
 * used, which takes the ready flag as well as the learned one.
 */
#include "zvaudiodsp/dnz/DNZNoisePrint.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "../PowerFrames.h"

namespace dsp::dnz {

namespace {

constexpr int kHop = kFFTSize / 4;
constexpr double kLevelStepDb = 0.5;

struct LevelGroup {
    std::vector<double> sum = std::vector<double>(size_t(kBins), 0.0);
    int64_t frames = 0;
};

// Mean power of one row, used to order the rows of two models when they are merged.
double MeanLevel(const float* row, int bins)
{
    double s = 0.0;
    for (int k = 0; k < bins; ++k)
        s += row[k];
    return s / double(bins);
}

} // namespace

struct DNZNoisePrint::Impl {
    DNZDENOISE model;
    std::vector<std::unique_ptr<spectra::PowerFrames>> frames;
    // The map's ascending keys matter: Finish relies on them to meet the levels from quietest to
    // loudest.
    std::vector<std::map<int, LevelGroup>> groups; // by level step, per channel
    bool started = false;

    void AddFrame(size_t channel, const float* power)
    {
        double mean = 0.0;
        for (int k = 0; k < kBins; ++k)
            mean += power[k];
        mean /= kBins;
        // Digital silence has no logarithm, so a mean of zero gets a floor of -400 dB and lands in
        // step -800.
        const double db = mean > 0.0 ? 10.0 * std::log10(mean) : -400.0;
        // Rounding down keeps steps equally wide on both sides of 0 dB: a mean power of 2 is about
        // 3.01 dB and falls in step 6, which covers 3.0 up to 3.5 dB.
        const int step = int(std::floor(std::max(-400.0, db) / kLevelStepDb));
        LevelGroup& g = groups[channel][step];
        for (int k = 0; k < kBins; ++k)
            g.sum[size_t(k)] += power[k];
        ++g.frames;
    }
};

DNZNoisePrint::DNZNoisePrint() : impl_(std::make_unique<Impl>()) {}
DNZNoisePrint::~DNZNoisePrint() = default;

std::string DNZNoisePrint::GetName() const
{
    return kDNZNoisePrintName;
}

bool DNZNoisePrint::Initialize(int channelCount, int sampleRate)
{
    Impl& d = *impl_;
    d = Impl{};
    if (channelCount <= 0 || channelCount > 256 || sampleRate <= 0)
        return false;
    d.model.channels = channelCount;
    d.model.sampleRate = sampleRate;
    d.groups.resize(size_t(channelCount));
    for (int c = 0; c < channelCount; ++c)
        d.frames.push_back(std::make_unique<spectra::PowerFrames>(kFFTSize, kHop));
    d.started = true;
    return true;
}

bool DNZNoisePrint::Process(const float* const* channels, int64_t count)
{
    Impl& d = *impl_;
    if (!d.started || !channels || count < 0)
        return false;
    for (size_t c = 0; c < d.frames.size(); ++c) {
        if (!channels[c])
            return false;
        d.frames[c]->Feed(channels[c], count, [&](const float* power) { d.AddFrame(c, power); });
    }
    return true;
}

bool DNZNoisePrint::Finish()
{
    Impl& d = *impl_;
    if (!d.started)
        return false;
    d.started = false;
    d.model.channel.assign(d.frames.size(), DNZChannelModel{});
    for (size_t c = 0; c < d.frames.size(); ++c) {
        d.frames[c]->ShortFrame([&](const float* power) { d.AddFrame(c, power); });
        const auto& levels = d.groups[c];
        int64_t total = 0;
        for (const auto& entry : levels)
            total += entry.second.frames;
        if (total == 0)
            return false;
        // Walk the levels upwards, closing a row once it holds its share of the frames.
        const int64_t rows = std::min<int64_t>(kMaxSpectra, total);
        DNZChannelModel& m = d.model.channel[c];
        m.bins = kBins;
        std::vector<double> sum(static_cast<size_t>(kBins), 0.0);
        int64_t inRow = 0, taken = 0;
        int closed = 0;
        for (auto it = levels.begin(); it != levels.end(); ++it) {
            for (int k = 0; k < kBins; ++k)
                sum[size_t(k)] += it->second.sum[size_t(k)];
            inRow += it->second.frames;
            taken += it->second.frames;
            const bool last = std::next(it) == levels.end();
            // Running total at which the next row is due. With 10 frames and 4 rows the marks are
            // 2, 5 and 7; levels holding 3, 3 and 4 frames close rows at 3, 6 and 10, making three
            // rows, since a level is never split.
            const int64_t due = (int64_t(closed) + 1) * total / rows;
            // The last permitted row is closed only by the last level, so it takes all remaining
            // frames and the count can't pass rows. Each group holds at least one frame, so inRow
            // is above zero here.
            if (last || (taken >= due && closed + 1 < rows)) {
                for (int k = 0; k < kBins; ++k)
                    m.values.push_back(float(sum[size_t(k)] / double(inRow)));
                std::fill(sum.begin(), sum.end(), 0.0);
                inRow = 0;
                ++closed;
            }
        }
        m.spectra = closed;
    }
    d.model.learned = 1;
    d.frames.clear();
    d.groups.clear();
    return true;
}

const DNZDENOISE& DNZNoisePrint::GetParam() const
{
    return impl_->model;
}

bool CopyDenoise(DNZDENOISE& to, const DNZDENOISE& from, bool merge)
{
    if (!from.learned || from.channels <= 0 || from.channel.size() != size_t(from.channels))
        return false;
    for (const DNZChannelModel& m : from.channel)
        if (m.bins <= 0 || m.spectra <= 0 || m.values.size() != size_t(m.bins) * size_t(m.spectra))
            return false;
    if (!merge || !to.learned) {
        to = from;
        // A copy always starts as not ready, whatever the source says, so IsUsableForSoundRemoval
        // rejects it until the flag is set again.
        to.ready = 0;
        return true;
    }
    if (to.channels != from.channels || to.sampleRate != from.sampleRate || to.channel.size() != from.channel.size())
        return false;
    // Checked for all channels before any is changed, so a refused merge leaves the target intact.
    // Rows are joined rather than averaged, so the two counts together must fit in kMaxSpectra.
    for (size_t c = 0; c < from.channel.size(); ++c) {
        const DNZChannelModel& a = to.channel[c];
        const DNZChannelModel& b = from.channel[c];
        if (a.bins != b.bins || a.spectra + b.spectra > kMaxSpectra ||
            a.values.size() != size_t(a.bins) * size_t(a.spectra))
            return false;
    }
    for (size_t c = 0; c < from.channel.size(); ++c) {
        DNZChannelModel& a = to.channel[c];
        const DNZChannelModel& b = from.channel[c];
        std::vector<const float*> rows;
        for (int r = 0; r < a.spectra; ++r)
            rows.push_back(a.values.data() + size_t(r) * size_t(a.bins));
        for (int r = 0; r < b.spectra; ++r)
            rows.push_back(b.values.data() + size_t(r) * size_t(b.bins));
        // Restores the quiet-to-loud order across both models; on equal levels the target's own
        // rows stay first.
        std::stable_sort(rows.begin(), rows.end(), [&](const float* x, const float* y) {
            return MeanLevel(x, a.bins) < MeanLevel(y, a.bins);
        });
        // The row pointers still point into a.values, so the sorted rows are gathered in a
        // separate vector before it is replaced.
        std::vector<float> values;
        for (const float* row : rows)
            values.insert(values.end(), row, row + a.bins);
        a.values = std::move(values);
        a.spectra += b.spectra;
    }
    to.ready = 0;
    return true;
}

// Number of values in the shortest of the first channelCount channels: with 4 bins, channels of 3
// and 5 rows give 12. Returns 0 if the model has too few channels.
int64_t ModelLength(const DNZDENOISE& model, int channelCount)
{
    if (channelCount <= 0 || model.channel.size() < size_t(channelCount))
        return 0;
    // -1 marks that no channel has been counted yet, so a real length of 0 isn't mistaken for the
    // start.
    int64_t length = -1;
    for (int c = 0; c < channelCount; ++c) {
        const DNZChannelModel& m = model.channel[size_t(c)];
        const int64_t n = int64_t(m.bins) * int64_t(m.spectra);
        length = length < 0 ? n : std::min(length, n);
    }
    return std::max<int64_t>(0, length);
}

bool IsUsableForSoundRemoval(const DNZDENOISE& model, int channelCount, int sampleRate)
{
    if (!model.learned || !model.ready || model.channels != channelCount || model.sampleRate != sampleRate ||
        channelCount <= 0)
        return false;
    if (model.channel.size() < size_t(channelCount))
        return false;
    for (int c = 0; c < channelCount; ++c) {
        const DNZChannelModel& m = model.channel[size_t(c)];
        if (m.bins <= 0 || m.spectra <= 0 || m.values.size() < size_t(m.bins) * size_t(m.spectra))
            return false;
    }
    return ModelLength(model, channelCount) > 0;
}

} // namespace dsp::dnz
