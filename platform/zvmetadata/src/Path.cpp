/*
 * Builds paths step by step and prints them; no step is checked here, so a path may hold names or
 * indexes that PathValues later turns down.
 */
#include "zvmetadata/Path.h"

namespace zvmetadata {

Path::Path(std::string ns, std::string property)
{
    steps_.push_back({StepKind::Property, std::move(ns), std::move(property), 0});
}

Path& Path::AppendField(std::string ns, std::string name)
{
    steps_.push_back({StepKind::Field, std::move(ns), std::move(name), 0});
    return *this;
}

Path& Path::AppendItem(int64_t index)
{
    steps_.push_back({StepKind::Item, {}, {}, index});
    return *this;
}

const std::string& Path::GetNamespace() const
{
    // The result is a reference, so the empty case needs a string that outlives the call.
    static const std::string kNone;
    return steps_.empty() ? kNone : steps_.front().ns;
}

std::string Path::ToString() const
{
    std::string text;
    for (const auto& step : steps_) {
        if (step.kind == StepKind::Item) {
            text += "[" + std::to_string(step.index) + "]";
            continue;
        }
        // Only a named step after earlier text gets a slash: property a, item 2, field b print as
        // "{ns}a[2]/{ns}b".
        if (!text.empty())
            text += '/';
        text += "{" + step.ns + "}" + step.name;
    }
    return text;
}

} // namespace zvmetadata
