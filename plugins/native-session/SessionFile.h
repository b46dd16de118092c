#pragma once
// The ".hvsx" file between the module's reader and writer: the element tree the reader parses the
// file into, the writer that streams a session as the file's text, and the version rule.
// docs/session-format.md describes every element.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hses {
class IEditSession;
class IQuerySession;
} // namespace hses

namespace hvsx {

/// The format this module writes and the newest it reads. A file of a newer version is refused
/// whole, so a later save cannot drop what the newer version wrote.
inline constexpr uint32_t kFormatVersion = 1;

/// One element: attributes in the order written, children in record order, and the text of the
/// elements that carry one. Values are the code units of the record, unescaped. A large session
/// has hundreds of thousands of attributes, so an element keeps its names and values back to back
/// in one text each rather than a pair of strings apiece.
struct Element {
    std::string name;
    std::vector<Element> children;
    std::u16string text;
    // Where the element starts in the file read (1-based), for messages.
    uint64_t line = 0;
    uint64_t column = 0;

    Element& Add(std::string childName)
    {
        children.push_back(Element{});
        children.back().name = std::move(childName);
        return children.back();
    }
    /// Room for `count` attributes of names and values of these lengths in all.
    void Reserve(size_t count, size_t keyUnits, size_t valueUnits)
    {
        ends_.reserve(count);
        keys_.reserve(keyUnits);
        values_.reserve(valueUnits);
    }
    void Set(std::string_view key, std::u16string_view value)
    {
        keys_.append(key);
        values_.append(value);
        ends_.push_back({uint32_t(keys_.size()), uint32_t(values_.size())});
    }
    size_t AttributeCount() const { return ends_.size(); }
    std::string_view Key(size_t i) const
    {
        const uint32_t begin = i ? ends_[i - 1].key : 0;
        return std::string_view(keys_).substr(begin, ends_[i].key - begin);
    }
    std::u16string_view Value(size_t i) const
    {
        const uint32_t begin = i ? ends_[i - 1].value : 0;
        return std::u16string_view(values_).substr(begin, ends_[i].value - begin);
    }

private:
    struct Ends {
        uint32_t key;
        uint32_t value;
    };
    std::string keys_;
    std::u16string values_;
    std::vector<Ends> ends_;
};

/// A refused file: where and why.
struct Damage : std::runtime_error {
    Damage(uint64_t l, uint64_t c, const std::string& reason) : std::runtime_error(reason), line(l), column(c) {}
    uint64_t line;
    uint64_t column;
};

/// A file of a newer format.
struct NewerVersion {
    std::string version;
};

/// Clip channels of a channel map are below this: the map is queried by clip channel only, so the
/// writer looks this far and the reader refuses what lies beyond.
inline constexpr uint32_t kMaxMappedClipChannel = 4096;

/// The deepest element nesting a version-1 file has, with room to spare.
inline constexpr int kMaxDepth = 16;

/// Parses the bytes into the tree. Throws Damage for anything malformed (a DOCTYPE among it).
Element ParseText(const std::string& bytes);

/// Escapes of our own for what XML 1.0 cannot carry, applied to every text value: "\\" for a
/// backslash, "\uXXXX" for U+0001-U+001F other than tab, line feed and carriage return, for
/// U+FFFE, U+FFFF and for an unpaired surrogate.
std::u16string Unescape(std::u16string_view value, bool& ok);

/// Takes the file's bytes piece by piece, in order; false when a piece could not be written.
using ByteSink = std::function<bool(const char* data, size_t size)>;

/// Streams the session as the file's bytes (UTF-8, deterministic for equal sessions) into `sink`.
/// Returns false when the host asked to stop or the sink failed; what went before is then to be
/// thrown away.
/// The audio tracks of a large session are formatted on a few threads of the module's own (at
/// most the CPUs available, at most 8) while the sink is fed in order on the calling thread; the
/// bytes are those of the serial write.
bool WriteSession(hses::IQuerySession& session, const ByteSink& sink);
/// As above with the number of track workers given: 0 formats every track on the calling thread,
/// N > 0 takes up to N workers whatever the session's size, -1 chooses as above.
bool WriteSession(hses::IQuerySession& session, const ByteSink& sink, int trackWorkers);
/// Checks the whole tree (throws Damage or NewerVersion), then writes it into the session, letting
/// go of each element under the root once written (the records it became need the room).
void ApplyTree(Element& root, hses::IEditSession& session);

} // namespace hvsx
