#pragma once
// The text form written in pieces, for writers that pass it on as it is made (a file).

#include <functional>
#include <string_view>

#include "zvcore/proplist/PropList.h"

namespace zvcore::proplist::utils {

/// The text WritePropList gives, handed to `sink` piece after piece in order.
void WritePropList(const PropList& list, const std::function<void(std::string_view)>& sink);

} // namespace zvcore::proplist::utils
