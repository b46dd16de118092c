#pragma once
// A rectangle by its four edges, as window places are kept.

namespace zvcore::geom {

template <typename T>
struct RectT {
    RectT() = default;
    RectT(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}

    T left{};
    T top{};
    T right{};
    T bottom{};

    friend bool operator==(const RectT&, const RectT&) = default;
};

} // namespace zvcore::geom
