#pragma once
// The file and text forms of a property list.
//
// The form is XML 1.0 in UTF-8. Every type and value survives a write and a read exactly: NaN
// (with its sign and payload), infinities and negative zero, text that XML cannot carry, and keys
// of any bytes.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <proplist version="1">
//     <float k="Version">1.05</float>
//     <list k="Favorites">
//       <ustr k="Name">Fade in</ustr>
//       <array k="Channels" of="u32"><v>0</v><v>1</v></array>
//     </list>
//   </proplist>
//
// - The root `proplist` holds the entries of the top list; `list` holds those of a sub-list.
// - An entry's element names its type: `bool` ("true"/"false"), `u16`, `i32`, `u32`, `i64`, `u64`
//   (decimal), `float`, `double` (the shortest decimal that reads back to the same value; "inf",
//   "-inf", "-0"; a NaN is "nan" with its bit pattern in hex in the attribute `bits`), `ustr`
//   (UTF-16 text), `str` (8-bit text), `data` (bytes, base64), `list`, and `array` with the item
//   type in `of` (one of ustr, str, bool, u16, i32, u32, i64, u64, float, double) and one `v`
//   element per item, written as an entry of that type would be.
// - The key is the attribute `k`. A key that is not valid XML text (bytes that are not UTF-8,
//   control characters) is written base64 in `kb` instead.
// - Text that XML cannot carry (a lone surrogate, NUL or another control character, bytes that
//   are not UTF-8) is written base64 with the attribute enc="base64": the UTF-16 code units as
//   little-endian bytes for `ustr`, the bytes themselves for `str`.
// - Whitespace between elements is ignored; a value's text is taken exactly (numbers may be
//   surrounded by whitespace).
//
// Reading is strict and bounded: a document type declaration, an unknown element or type, a key
// given twice in one list, a number out of its type's range, text that does not parse, more than
// 256 levels of nesting, more than 1,000,000 entries or 16,000,000 array items, or more than
// 256 MiB of input each make the read fail with a clear message, and the target list is left as
// it was. Nothing outside the input is ever loaded (no DTDs, no external entities).
//
// The reader is safe to use on any thread, also while the application has its own XML library
// instance up or down.

#include <string>
#include <string_view>

#include "zvcore/UTF16String.h"
#include "zvcore/proplist/PropList.h"

namespace zvcore::filesupport {
class File;
}

namespace zvcore::proplist::utils {

/// The largest file or text the reader takes.
constexpr std::size_t kMaxPropListTextSize = 256u * 1024u * 1024u;

/// Reads the file at `path` into `list`: with `merge` false the list becomes the file's content;
/// with `merge` true the file's top-level entries are set over those the list has.
/// @throws filesupport::file_exception when the file cannot be read or is not a valid property
///         list (the message says why); `list` is then unchanged.
void LoadPropList(const UTF16String& path, PropList& list, bool merge);

/// Writes `list` to the file through a safe save: the old file stays intact on any failure.
/// Without `flush` the new file takes the old one's place just as whole for every process, the
/// writer's own crash included, but neither it nor its folder is flushed to the disk: only for a
/// file whose loss or damage in a crash of the system costs nothing its reader does not cope with.
/// @throws filesupport::file_exception
void SavePropList(const filesupport::File& file, const PropList& list, bool flush = true);
void SavePropList(const UTF16String& path, const PropList& list);
/// As SavePropList, but a file that already holds exactly these bytes is left as it is (no
/// temporary file, flush or rename). True when the file was written.
/// @throws filesupport::file_exception
bool SavePropListIfChanged(const filesupport::File& file, const PropList& list);

/// The text form of `list` (the XML document above) into `text`.
void WritePropList(const PropList& list, std::string& text);

/// Parses the text form into `list`, replacing its content. Returns false when the text is not a
/// valid property list; `list` is then unchanged and `error`, when given, says why.
bool ReadPropList(std::string_view text, PropList& list, std::string* error = nullptr);

} // namespace zvcore::proplist::utils
