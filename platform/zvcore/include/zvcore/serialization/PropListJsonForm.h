#pragma once
// The property list's JSON form at the level of the JSON library, for the readers and writers of
// files that embed it (the back end's property lists); others use JSON.h.

#include <nlohmann/json.hpp>

#include "zvcore/proplist/PropList.h"

namespace zvcore::serialization {

using OrderedJson = nlohmann::ordered_json;

OrderedJson PropListToJsonForm(const proplist::PropList& list);
/// False when an array mixes kinds or holds objects or arrays; `list` may then hold part of it.
bool PropListFromJsonForm(const OrderedJson& object, proplist::PropList& list);
/// Parses with the depth bound of JSON.h; throws on bad or too deep text.
OrderedJson ParseBoundedJson(const std::string& text);

} // namespace zvcore::serialization
