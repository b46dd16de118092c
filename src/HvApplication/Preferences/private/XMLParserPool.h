#pragma once
// The library's SAX2 readers that XMLReader keeps between parses. Making one builds the scanner,
// its pools and its tables, which costs more than reading a small file; a reader that finished a
// parse cleanly is kept, configured, for the next. XMLLoader drops every kept reader before the
// library goes down, so none outlives it.

#include <memory>

#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/util/SecurityManager.hpp>

namespace app::detail {

/// One configured reader with the security manager it points at.
struct PooledXMLParser {
    xercesc::SecurityManager security;
    std::unique_ptr<xercesc::SAX2XMLReaderImpl> parser;
};

/// A kept reader, else a new one, configured for the program's files; no handlers set. Only while
/// the library is loaded.
std::unique_ptr<PooledXMLParser> TakeXMLParser();
/// Keeps the reader for the next parse (its handlers cleared), or deletes it when enough are kept.
/// Only a reader whose parse returned normally comes back.
void ReturnXMLParser(std::unique_ptr<PooledXMLParser> parser);
/// Deletes every kept reader; called while the library is still up, before its last unload.
void DropIdleXMLParsers();

} // namespace app::detail
