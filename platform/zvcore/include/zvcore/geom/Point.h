#pragma once
// A point of two coordinates.

namespace zvcore::geom {

template <typename T>
struct PointT {
    T x{};
    T y{};

    friend bool operator==(const PointT&, const PointT&) = default;
};

} // namespace zvcore::geom
