#pragma once
// The plain side of the session-file benchmarks: libxml2's tree of the same file, parsed and
// serialised as a program that keeps its data in XML would, written through a plain safe save
// (a temporary file in the same folder, flushed, renamed over the old one, the folder flushed) as
// ours is. Never loads the network or external entities.

#include <filesystem>

namespace hvbench {

class PlainXml {
public:
    PlainXml() = default;
    ~PlainXml();
    PlainXml(const PlainXml&) = delete;
    PlainXml& operator=(const PlainXml&) = delete;

    /// Parses the file into a tree of its own (any tree held before is let go); whether it parsed.
    bool Parse(const std::filesystem::path& path);
    /// The tree held serialised to `path`, durable under its name; whether it was written.
    bool Save(const std::filesystem::path& path) const;
    /// Lets go of the tree.
    void Clear();
    bool Empty() const { return document_ == nullptr; }

private:
    void* document_ = nullptr; // xmlDocPtr
};

} // namespace hvbench
