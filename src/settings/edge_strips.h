#pragma once
// The dark strips along the four edges of one screen, with their three outward forms: the
// stored JSON record, the hand-written text sent to the engine page, and the three
// four-lane vectors of the renderer's uniform block.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <QJsonObject>
#include <QJsonValue>

#include "engine/vec.h"

namespace glimfen {

struct EdgeStrips {
    struct Strip {
        bool on = false;
        double width = 180;  // points reached in from the screen edge
        double fade = 80;    // points of soft transition from dark to clear
        double darkness = 1.0;  // 1.0 = full

        bool operator==(const Strip&) const = default;
    };

    enum class Edge { left, right, top, bottom };
    // The edges in their fixed order, which is also the lane order of the shader values.
    static constexpr std::array<Edge, 4> allCases{Edge::left, Edge::right, Edge::top, Edge::bottom};
    // "left", "right", "top", "bottom".
    static const char* id(Edge edge);
    // "Left", "Right", "Top", "Bottom".
    static const char* name(Edge edge);
    // The edge with exactly this id; absent for any other text.
    static std::optional<Edge> edge(std::string_view id);

    struct ShaderValues {
        Float4 w;  // widths, points
        Float4 s;  // fades, points
        Float4 o;  // darkness where the strip is on, else 0
    };

    Strip left;
    Strip right;
    Strip top;
    Strip bottom;

    Strip& operator[](Edge edge);
    const Strip& operator[](Edge edge) const;
    bool operator==(const EdgeStrips&) const = default;

    // The engine page's form: {"left":[180.0,80.0,1.0]}, only the strips that are on, no
    // spaces; "{}" when all are off.
    std::string json() const;
    // Lanes x, y, z, w = left, right, top, bottom.
    ShaderValues shaderValues() const;

    // The stored form: {"left":{"on":…,"width":…,"fade":…,"darkness":…}, …}. Absent when a
    // number is not finite (JSON has no text for it).
    std::optional<QJsonObject> encoded() const;
    // Strict reading of the stored form: every edge and every field present with the right
    // JSON type, else absent (no per-field defaults). Extra keys are ignored.
    static std::optional<EdgeStrips> decode(const QJsonValue& stored);
};

// The page form's number text: the shortest decimal that reads back as the same double,
// ".0" kept on whole values (180.0), exponent form below 1e-4 and above 2^54 in magnitude
// (1e-05, 1.5e+20).
std::string pageNumberText(double v);

} // namespace glimfen
