#pragma once
// What kind of write an export is, for the callers that report on it.

namespace hbe {

struct ExportConstants {
    enum ExportType : int {
        kExportType_Save = 1,
        kExportType_SaveAs = 2,
        /// A copy: the document keeps its own file.
        kExportType_Export = 3,
        kExportType_OMFExport = 4,
    };
};

} // namespace hbe
