#pragma once
// The questions a provider answers about one path.

namespace zvmetadata {

enum PathStatus {
    kPathStatus_Present = 0,  ///< the packet holds a value at the path
    kPathStatus_Editable = 1, ///< the value at the path may be changed
};

} // namespace zvmetadata
