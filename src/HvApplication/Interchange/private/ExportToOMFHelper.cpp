/*
 * Collects the settings of an OMF export and works out the values that depend on each other:
 * sample type, output handler and handle length. The document has to be set before the sample type
 * parameters, because the session's rate is read from it to decide whether rates are converted.
 * The parameters and the OMF settings both rescale the handle length once a conversion is known. A
 * separate preview path runs the conform steps on a record given by the caller.
 */
#include "Interchange/ExportToOMFHelper.h"

#include "Asset/Asset.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "SessionRecords/SessionInfo.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"

namespace app {

namespace {

/// The sample type written at a bit depth; unknown for any other depth.
pliox::AudioSampleType SampleTypeOfBitDepth(int32_t bits)
{
    switch (bits) {
    case 8: return pliox::kAudioSampleType_8Bit;
    case 16: return pliox::kAudioSampleType_16Bit;
    case 24: return pliox::kAudioSampleType_24Bit;
    case 32: return pliox::kAudioSampleType_32BitFloat;
    default: return pliox::kAudioSampleType_Unknown;
    }
}

/// The session's rate, 0 without a session.
uint32_t SessionRate(MultitrackDocument* document)
{
    // A null document gives a null asset, so both cases end in the 0 below.
    const boost::intrusive_ptr<Asset> asset = document ? document->GetAsset() : nullptr;
    if (!asset)
        return 0;
    hbe::AudioFormat format;
    asset->GetAudioFormat(format);
    return format.GetSampleRate() > 0 ? uint32_t(format.GetSampleRate()) : 0;
}

/// The handle moved from the target's rate to the session's, in single precision as the length
/// has always been converted.
uint32_t RescaledHandle(uint32_t handle, uint32_t sessionRate, int32_t targetRate)
{
    if (targetRate <= 0)
        return handle;
    // The length in samples grows with the session's rate: 1000 samples at a target of 48000
    // become 2000 in a 96000 session.
    const float scaled = float(handle) * (float(sessionRate) / float(targetRate));
    // The limit as a float is 2 to the power 32, so whatever passes the test fits; converting a
    // larger float to uint32_t would be undefined.
    return scaled >= 4294967295.0f ? 0xFFFFFFFFu : scaled <= 0.0f ? 0u : uint32_t(scaled);
}

} // namespace

ExportToOMFHelper::ExportToOMFHelper()
    : mOutputHandler(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Aiff))
{
}

ExportToOMFHelper::ExportToOMFHelper(const ExportToOMFHelper& other) = default;
ExportToOMFHelper::ExportToOMFHelper(ExportToOMFHelper&& other) noexcept = default;

ExportToOMFHelper::~ExportToOMFHelper()
{
    // An export dropped before it ended leaves the preference as the user had it.
    RestorePeakFilePreference();
}

void ExportToOMFHelper::SetMultitrackExportOperation(OperationPtr exportOperation,
                                                     boost::intrusive_ptr<MultitrackDocument> document)
{
    mExportOperation = std::move(exportOperation);
    mMultitrackDocument = std::move(document);
}

void ExportToOMFHelper::SetConvertSampleTypeParameters(const hbe::ConvertSampleTypeParameters& parameters)
{
    mSampleTypeParameters = parameters;
    // The caller's mix values are replaced, so left and right weigh the same.
    mSampleTypeParameters.leftMix = 50.0;
    mSampleTypeParameters.rightMix = 50.0;
    mTargetSampleType = SampleTypeOfBitDepth(parameters.targetBitDepth);
    if (!mMultitrackDocument)
        return;
    const uint32_t sessionRate = SessionRate(mMultitrackDocument.get());
    if (sessionRate != uint32_t(mSampleTypeParameters.targetSampleRate)) {
        mRateConversion = true;
        // Handles set earlier are still in the target's rate; those set later are rescaled in
        // SetOMFSettings.
        if (mHandleLength != 0)
            mHandleLength = RescaledHandle(mHandleLength, sessionRate, mSampleTypeParameters.targetSampleRate);
    }
}

void ExportToOMFHelper::SetOMFSettings(bool separateFiles, bool aiff, bool wholeFiles, uint32_t handleLength)
{
    mSeparateFiles = separateFiles;
    mAiff = aiff;
    mWholeFiles = wholeFiles;
    // Whole files carry no handles, whatever length was passed.
    mHandleLength = wholeFiles ? 0 : handleLength;
    if (mHandleLength != 0 && mRateConversion)
        mHandleLength = RescaledHandle(mHandleLength, SessionRate(mMultitrackDocument.get()),
                                       mSampleTypeParameters.targetSampleRate);
    // The constructor starts with the AIFF handler, so only the other choice sets one here.
    if (!aiff)
        mOutputHandler = hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave));
}

void ExportToOMFHelper::PreviewRecordConform(const boost::intrusive_ptr<session::SessionInfo>& record,
                                             uint32_t targetRate)
{
    if (!record)
        return;
    // The rules work on the helper's record and target; both are put back afterwards.
    const boost::intrusive_ptr<session::SessionInfo> savedRecord = mSessionInfo;
    const int32_t savedRate = mSampleTypeParameters.targetSampleRate;
    mSessionInfo = record;
    // A target of 0 means the record's own rate.
    mSampleTypeParameters.targetSampleRate = static_cast<int32_t>(targetRate != 0 ? targetRate : record->sampleRate);
    // The steps change the caller's record in place; only the helper's pointer and rate are
    // restored.
    CheckAndTrimOverlappedClips();
    ConformToMonoTracks();
    ConvertRecordToTargetRate();
    mSessionInfo = savedRecord;
    mSampleTypeParameters.targetSampleRate = savedRate;
}

} // namespace app
