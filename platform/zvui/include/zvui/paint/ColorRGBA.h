#pragma once
// A colour of four float components, each nominally 0..1.

namespace zvui::paint {

struct ColorRGBA {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;

    friend bool operator==(const ColorRGBA&, const ColorRGBA&) = default;
};

} // namespace zvui::paint
