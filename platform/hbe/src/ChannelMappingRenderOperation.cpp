/*
 * Renders a whole sequence into another channel layout through a gain matrix. Capturing takes the
 * format, the length and a snapshot of the source channels, and builds the matrix from the
 * sequence's layout to the group's; rendering then works from that captured state, so capture has
 * to come first. Each matrix row becomes silence, a reuse of one source's blocks, or a mix
 * rendered to a file. The three kinds meet in one map from group key to block references, cut to
 * one common length.
 */
#include "hbe/ChannelMappingRenderOperation.h"

#include <algorithm>

#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioSourceChannel.h"
#include "render/SequenceRenderData.h"
#include "zvaudiodsp/ChannelMapping.h"

namespace hbe {

struct ChannelMappingRenderOperation::Mapping {
    dsp::ChannelMatrix matrix;
    std::vector<detail::ChannelSnapshot> sources; // every channel of the sequence
};

ChannelMappingRenderOperation::ChannelMappingRenderOperation(const zvcore::UTF16String& progressDescription,
                                                             const zvcore::UTF16String& generalDescription,
                                                             const AudioSourceChannelGroup& channels)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, 0, 0),
      mapping_(std::make_unique<Mapping>())
{
    // The group names the channels to produce here; the input is the sequence's full set of
    // channels.
    Data().groupNamesInput = false;
}

ChannelMappingRenderOperation::~ChannelMappingRenderOperation() = default;

void ChannelMappingRenderOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    RenderData& d = Data();
    d.format = sequence.GetAudioFormat();
    d.duration = sequence.GetDuration();
    // The base was built with an empty range, so the range is set here to the whole sequence.
    d.start = 0;
    d.length = d.duration;
    d.readFrom = 0;
    d.readTo = d.duration;
    mapping_->sources = detail::SnapshotChannels(sequence);
    mapping_->matrix =
        dsp::GetChannelMappingMatrix(d.format.GetChannelLayout(), GetChannelLayoutFromChannelGroup(d.group));
}

void ChannelMappingRenderOperation::Render()
{
    RenderData& d = Data();
    const Mapping& m = *mapping_;
    const std::vector<int> keys = detail::GroupKeys(d.group);
    // Rows are paired with keys by position, so a differing count would put audio under the wrong
    // key.
    if (keys.empty() || m.sources.empty() || m.matrix.targetCount != int(keys.size()))
        detail::FailRender(u"There are no channels to map the audio onto.");

    // Each target channel: a source unchanged (its blocks), silence, or a mix to render.
    std::map<int, AudioBlockReferences> out;
    std::vector<int> mixedKeys;
    std::vector<int> mixedRows;
    std::vector<std::pair<int, int>> copies; // (key, source)
    zvmediatypes::AudioChannelLayout mixedLayout;
    for (int t = 0; t < m.matrix.targetCount; ++t) {
        const auto row = m.matrix.Row(t);
        // A row {0, 1, 0} has one gain of exactly 1 and reuses source 1; {0.5, 0.5} and {0, 0.7}
        // both need a mix.
        const int heard = int(std::count_if(row.begin(), row.end(), [](float g) { return g != 0.0f; }));
        const auto one = std::find_if(row.begin(), row.end(), [](float g) { return g != 0.0f; });
        if (heard == 0) {
            out[keys[size_t(t)]] = detail::SilenceReferences(GetLength());
        } else if (heard == 1 && *one == 1.0f) {
            copies.push_back({keys[size_t(t)], int(one - row.begin())});
        } else {
            mixedKeys.push_back(keys[size_t(t)]);
            mixedRows.push_back(t);
            const auto& channel = d.group.at(keys[size_t(t)]);
            mixedLayout.push_back(channel ? channel->GetChannelLabel() : zvmediatypes::kAudioChannel_Unknown);
        }
    }
    // Starts as the full length; the file render gets it by reference and may leave a shorter one.
    int64_t written = GetLength();
    if (!mixedKeys.empty()) {
        detail::RenderPass pass{int(mixedKeys.size()), GetLength(), {}, {}};
        detail::PieceProgress progress([this](float p) { SetProgress(p); },
                                       int64_t(pass.PieceCount() * mixedKeys.size()));
        auto mixed = detail::RenderToFile(
            mixedKeys, mixedLayout, d.format.GetSampleRate(), pass,
            [&](int i, int64_t begin, int64_t end, float* o) {
                // The index counts mixed channels, not matrix rows, so it goes through mixedRows
                // first.
                const auto row = m.matrix.Row(mixedRows[size_t(i)]);
                const int64_t n = end - begin;
                std::vector<std::vector<float>> buffers(row.size());
                // A source with zero gain keeps a null pointer and is not read.
                std::vector<const float*> sources(row.size(), nullptr);
                for (size_t s = 0; s < row.size(); ++s) {
                    if (row[s] == 0.0f)
                        continue;
                    buffers[s].resize(size_t(n));
                    m.sources[s].Read(begin, n, buffers[s].data());
                    sources[s] = buffers[s].data();
                }
                dsp::MixChannels(row, sources, o, size_t(n));
            },
            [this] { return IsCancelRequested(); }, progress, written);
        for (auto& [key, refs] : mixed)
            out[key] = std::move(refs);
        // The map holds just silent and mixed channels at this point; the copies come later, or
        // this loop would replace them with silence.
        for (auto& [key, refs] : out) // silence keeps the prefix of the others
            if (std::find(mixedKeys.begin(), mixedKeys.end(), key) == mixedKeys.end())
                refs = detail::SilenceReferences(written);
    } else {
        SetProgress(100.0f);
    }
    // Extracted last because the length to take is known only once the mixes are done.
    for (const auto& [key, source] : copies)
        out[key] = m.sources[size_t(source)].Extract(0, written);
    detail::SetRenderOutput(d, std::move(out), written);
}

} // namespace hbe
