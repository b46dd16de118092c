#pragma once
// Iterators over the entries of a folder and over the mounted volumes (Dir::BeginSubdirs,
// Dir::BeginFiles, Dir::BeginVolumes).
//
// Both are input iterators: copies share one position, and advancing one advances them all. A
// default-constructed iterator is the end. An iteration ends early, and then equals the end, when
// its abort predicate says so.

#include <cstddef>
#include <iterator>
#include <memory>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"

namespace zvcore::filesupport {

class DirIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Dir;
    using difference_type = std::ptrdiff_t;
    using pointer = const Dir*;
    using reference = const Dir&;

    /// The end.
    DirIterator() = default;

    const Dir& operator*() const;
    const Dir* operator->() const { return &**this; }
    DirIterator& operator++();

    bool AtEnd() const;
    /// Equal when both are at their end, or when they share one position.
    friend bool operator==(const DirIterator& a, const DirIterator& b)
    {
        return (a.AtEnd() && b.AtEnd()) || a.state_ == b.state_;
    }

    /// Where the entries come from (defined by the listing code).
    struct Source;

private:
    friend class Dir;
    explicit DirIterator(std::shared_ptr<Source> source);

    std::shared_ptr<Source> state_;
};

class FileIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = File;
    using difference_type = std::ptrdiff_t;
    using pointer = const File*;
    using reference = const File&;

    /// The end.
    FileIterator() = default;

    const File& operator*() const;
    const File* operator->() const { return &**this; }
    FileIterator& operator++();

    bool AtEnd() const;
    friend bool operator==(const FileIterator& a, const FileIterator& b)
    {
        return (a.AtEnd() && b.AtEnd()) || a.state_ == b.state_;
    }

    struct Source;

private:
    friend class Dir;
    explicit FileIterator(std::shared_ptr<Source> source);

    std::shared_ptr<Source> state_;
};

} // namespace zvcore::filesupport
