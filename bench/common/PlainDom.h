#pragma once
// The plain side of the session-file benchmarks: a Xerces-C DOM of the same elements, attributes
// and texts built afresh and serialised to a file with the library's own serializer.

#include <filesystem>

#include <xercesc/dom/DOM.hpp>

namespace hvbench {

/// Copies the attributes, child elements and texts of `from` under `into`, made in `to`.
void CopyElement(XERCES_CPP_NAMESPACE::DOMDocument& to, XERCES_CPP_NAMESPACE::DOMElement& into,
                 const XERCES_CPP_NAMESPACE::DOMElement& from);

/// A new document holding a copy of `source`, serialised to `path`; whether it was written.
bool WritePlain(const XERCES_CPP_NAMESPACE::DOMElement& source, const std::filesystem::path& path);

} // namespace hvbench
