#include "Wave/WaveDocument.h"

#include "Asset/Asset.h"
#include "Constants/TypeIdentifiers.h"

namespace app {

boost::intrusive_ptr<WaveDocument> WaveDocument::Create()
{
    return boost::intrusive_ptr<WaveDocument>(new WaveDocument());
}

WaveDocument::WaveDocument() : Document(kWaveDocumentRecoveryID, kDocumentCreation_None) {}
WaveDocument::~WaveDocument() = default;

const zvcore::utility::Guid& WaveDocument::GetType() const { return kWaveDocumentID; }
boost::intrusive_ptr<Asset> WaveDocument::GetAsset() { return nullptr; }
int64_t WaveDocument::GetDuration() const { return 0; }
void WaveDocument::SerializeOutForCrashRecovery(zvcore::proplist::PropList&) const {}

} // namespace app
