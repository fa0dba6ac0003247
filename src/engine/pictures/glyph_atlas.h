#pragma once
// The glyph atlas of the data rain: one white glyph per 64 x 64 cell, the cells side by
// side from left to right. Plain C++: Qt stays inside the painter.

#include <string_view>

#include "engine/image.h"

namespace glimfen::pictures {

inline constexpr int kGlyphCell = 64;

// Paints each character of `glyphs` (one byte each) in the fontconfig "monospace" family
// at 49.92 pt (one point per pixel), white, centred in its cell by its measured advance
// and line height; top row first. An empty Image when the canvas cannot be made or there
// is no glyph. Needs a QGuiApplication (fonts).
Image paintGlyphAtlas(std::string_view glyphs);

} // namespace glimfen::pictures
