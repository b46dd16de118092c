#include "Interchange/ExportToOMFHelper.h"

#include "SessionRecords/SessionInfo.h"

namespace app {

ExportToOMFHelper::ExportToOMFHelper() = default;
ExportToOMFHelper::ExportToOMFHelper(const ExportToOMFHelper& other) = default;
ExportToOMFHelper::ExportToOMFHelper(ExportToOMFHelper&& other) noexcept = default;
ExportToOMFHelper::~ExportToOMFHelper() = default;

void ExportToOMFHelper::PreviewRecordConform(const boost::intrusive_ptr<session::SessionInfo>& record,
                                             uint32_t targetRate)
{
    if (!record)
        return;
    // The rules work on the helper's record and target; both are put back afterwards.
    const boost::intrusive_ptr<session::SessionInfo> savedRecord = mSessionInfo;
    const int32_t savedRate = mSampleTypeParameters.targetSampleRate;
    mSessionInfo = record;
    mSampleTypeParameters.targetSampleRate = static_cast<int32_t>(targetRate != 0 ? targetRate : record->sampleRate);
    CheckAndTrimOverlappedClips();
    ConformToMonoTracks();
    ConvertRecordToTargetRate();
    mSessionInfo = savedRecord;
    mSampleTypeParameters.targetSampleRate = savedRate;
}

} // namespace app
