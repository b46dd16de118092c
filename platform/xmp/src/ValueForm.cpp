/*
 * Forwards the value functions of the xmp namespace to the RDF reader and writer, adding no
 * checks.
 */
#include "RdfForm.h"
#include "xmp/XMPNode.h"

namespace xmp {

std::string SerializeValue(const Node& node) { return rdf::WriteValue(node); }

Node ParseValue(std::string_view text) { return rdf::ReadValue(text); }

bool LooksLikeSerializedValue(std::string_view text) { return rdf::LooksLikeValue(text); }

} // namespace xmp
