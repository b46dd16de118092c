#pragma once
// Counts an open of the document manager as running for the life of the scope, also when a
// factory throws; opens started inside it see the greater depth.

namespace app::detail {

class OpenDepthScope {
public:
    explicit OpenDepthScope(int& depth) : depth_(depth) { ++depth_; }
    ~OpenDepthScope() { --depth_; }
    OpenDepthScope(const OpenDepthScope&) = delete;
    OpenDepthScope& operator=(const OpenDepthScope&) = delete;

private:
    int& depth_;
};

} // namespace app::detail
