#pragma once
// The one column table every browser node hands to the UI ("FilesystemColumns"): name, duration,
// media type, sample rate, channels, bit depth, audio and video source format, file path. Built
// once, never changed; safe from any thread.

#include <vector>

#include "Browse/BaseBrowseProvider.h"

namespace app {

/// Sets `setName` to "FilesystemColumns" and `columns` to a copy of the nine columns.
void GetFilesystemColumnDefinitions(std::vector<BaseBrowseProvider::ColumnDefinition>& columns,
                                    zvcore::UTF16String& setName);

/// The column's flags; false for a column past the table.
bool GetFilesystemColumnSortLeafVsNonLeafProvidersAt(unsigned int column);
bool GetFilesystemColumnSortNumericsSmartlyAt(unsigned int column);
bool GetFilesystemColumnUsePathEllipsisTruncationAt(unsigned int column);

} // namespace app
