#pragma once
// Identifiers of the document and asset kinds, and their crash-recovery names.

#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"

namespace app {

// Document and asset kinds; a document's or asset's type is compared with these.
extern const zvcore::utility::Guid kWaveDocumentID;
extern const zvcore::utility::Guid kMultitrackDocumentID;
extern const zvcore::utility::Guid kCDDocumentID;
extern const zvcore::utility::Guid kVideoDocumentID;
extern const zvcore::utility::Guid kWaveAssetID;
extern const zvcore::utility::Guid kMultitrackAssetID;
extern const zvcore::utility::Guid kCDAssetID;
extern const zvcore::utility::Guid kVideoAssetID;

// Names of the document kinds in crash-recovery data.
extern const zvcore::UTF16String kWaveDocumentRecoveryID;
extern const zvcore::UTF16String kMultitrackDocumentRecoveryID;
extern const zvcore::UTF16String kCDDocumentRecoveryID;
extern const zvcore::UTF16String kVideoDocumentRecoveryID;

} // namespace app
