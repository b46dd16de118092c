#pragma once
// A name shared by the naming rules of new files and of extracted documents.

#include "zvcore/UTF16String.h"

namespace app::DocumentUtils::detail {

/// Whether an open waveform document is displayed under the name (with extension), exactly.
bool IsOpenWaveDocumentNamed(const zvcore::UTF16String& name);

} // namespace app::DocumentUtils::detail
