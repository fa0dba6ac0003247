#pragma once
// Colour formats of textures and render targets. The numbers are those the pipeline keys
// spell ("vfull/f_aurora/none/80/false"), so keys read the same on every platform.

namespace glimfen::render {

enum class PixelFormat : int {
    rgba8Unorm = 70,  // model pictures and the placeholder (GL_RGBA8)
    bgra8Unorm = 80,  // the view's colour target, sRGB-encoded values written as they are (GL_RGBA8)
    rgba16Float = 115 // the board (GL_RGBA16F)
};

} // namespace glimfen::render
