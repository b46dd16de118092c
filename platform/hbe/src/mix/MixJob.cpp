#include "mix/MixJob.h"

#include "hbe/PanLaw.h"
#include "hbe/PerfSettings.h"
#include "mix/MixEngine.h"
#include "mix/MixReader.h"
#include "render/SequenceRenderData.h"
#include "zvcore/debug/Trace.h"

namespace hbe::detail {

void TraceMix(const std::string& line)
{
    static const zvcore::debug::TraceChannel channel("HvLog.Mixer", 3);
    channel(line);
}

MixRunResult RunMixJob(const std::shared_ptr<const MixSnapshot>& snapshot, MixTarget target, int64_t start,
                       int64_t length, MixSink& sink, const MixJobCalls& calls)
{
    for (const zvcore::UTF16String& warning : snapshot->warnings) {
        TraceMix(zvcore::UTF16to8(warning));
        if (calls.warn)
            calls.warn(warning);
    }
    MixEngine engine(snapshot, target, kMixSlice);
    // The pan law in force now: a merge sets its own before it starts.
    engine.SetPanLaw(GetPanMode(), GetPanPower());
    // Reading ahead takes the pool's idle threads: not for a mix asked to keep to one.
    engine.SetReadAhead(ChannelReader::CanReadAhead() && perf::GetMixerThreadCount() != 1);
    zvcore::UTF16String error;
    if (!engine.Prepare(error))
        FailRender(error);
    MixRunResult result = RunMix(engine, start, length, sink, calls.isCancelled, calls.progress);
    if (!result.error.empty())
        FailRender(result.error);
    return result;
}

} // namespace hbe::detail
