#include "hvc/components/MusicRetarget.h"

#include "hvc/components/ComponentIDs.h"

namespace hvc::components {

namespace {

const zvaudiofilterhost::AudioFilterDescriptor& Descriptor()
{
    static const zvaudiofilterhost::AudioFilterDescriptor descriptor(
        kMusicRetargetComponentID, u"Remix", {},
        {
            {"TargetDuration", 0.0, 86400.0, 0.0},
            {"MaximumSlack", 0.0, 60.0, 1.0},
            {"StartAtBeginning", 0.0, 1.0, 1.0},
            {"EndAtEnd", 0.0, 1.0, 1.0},
            {"StretchExact", 0.0, 1.0, 0.0},
            {"Analyze", 0.0, 1.0, 0.0},
            {"MinimumLoopBeats", 1.0, 1024.0, 8.0},
            {"TimbreWeight", 0.0, 100.0, 1.0},
            {"ChromaWeight", 0.0, 100.0, 1.0},
            {"SourceRangeStart", 0.0, 86400.0, 0.0},
            {"SourceRangeDuration", 0.0, 86400.0, 0.0},
            {"PrecomputedResults", 0.0, 1.0, 0.0},
            {"Parameter12", -1.0e6, 1.0e6, 0.0},
        },
        {});
    return descriptor;
}

} // namespace

MusicRetargetResults::Rational MusicRetargetResults::GetDuration() const
{
    Rational total(0);
    for (const Segment& segment : segments_)
        total += segment.duration;
    return total;
}

void MusicRetargetResults::RemapTime(const Rational& sourceTime, std::vector<Rational>& out) const
{
    out.clear();
    Rational at(0);
    for (const Segment& segment : segments_) {
        if (segment.sourceStart <= sourceTime && sourceTime < segment.sourceStart + segment.duration)
            out.push_back(at + (sourceTime - segment.sourceStart));
        at += segment.duration;
    }
}

MusicRetarget::MusicRetarget() : AudioFilter(Descriptor()) {}

boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> MusicRetarget::Clone() const { return new MusicRetarget(*this); }

bool MusicRetarget::IsOfflineProcess() const { return true; }

bool MusicRetarget::CanChangeDuration() const { return true; }

std::unique_ptr<zvaudiofilterhost::OfflineProcess>
MusicRetarget::CreateOfflineProcess(const zvaudiofilterhost::OfflineFormat&, zvaudiofilterhost::OfflineSource) const
{
    return nullptr;
}

} // namespace hvc::components
