#pragma once
// The name of one value in an XMP packet: a top-level property (namespace URI and name), then
// any number of steps into it: a struct field (namespace URI and name) or an array item
// (counted from 1).

#include <cstdint>
#include <string>
#include <vector>

namespace zvmetadata {

class Path {
public:
    enum class StepKind : uint8_t { Property, Field, Item };
    struct Step {
        StepKind kind = StepKind::Property;
        std::string ns;   ///< property and field steps
        std::string name; ///< property and field steps
        int64_t index = 0; ///< item steps, 1 is the first item

        friend bool operator==(const Step&, const Step&) = default;
        friend auto operator<=>(const Step&, const Step&) = default;
    };

    /// An empty path, which names nothing.
    Path() = default;
    Path(std::string ns, std::string property);

    /// Appends a step and returns the path, so steps chain.
    Path& AppendField(std::string ns, std::string name);
    Path& AppendItem(int64_t index);

    bool IsEmpty() const { return steps_.empty(); }
    /// The namespace URI of the top-level property; empty for an empty path.
    const std::string& GetNamespace() const;
    const std::vector<Step>& GetSteps() const { return steps_; }

    /// A readable form for traces: "{ns}name/{ns}field[2]".
    std::string ToString() const;

    friend bool operator==(const Path&, const Path&) = default;
    friend auto operator<=>(const Path&, const Path&) = default;

private:
    std::vector<Step> steps_;
};

} // namespace zvmetadata
