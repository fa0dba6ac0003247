#pragma once
// The two small vector types that travel to the GPU byte for byte: 2 and 4 lanes of
// 32-bit floats, aligned like GPU vectors (8 and 16 bytes).

namespace glimfen {

struct alignas(8) Float2 {
    float x = 0, y = 0;
    friend bool operator==(const Float2&, const Float2&) = default;
};

struct alignas(16) Float4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(const Float4&, const Float4&) = default;
};

static_assert(sizeof(Float2) == 8 && alignof(Float2) == 8);
static_assert(sizeof(Float4) == 16 && alignof(Float4) == 16);

} // namespace glimfen
