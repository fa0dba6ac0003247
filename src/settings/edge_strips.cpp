/*
 * Turns a set of four edge records into page text, shader lanes or a JSON object, and reads the
 * JSON object back. The loops over the edges go through allCases and operator[] and take their
 * keys from one id table, so encoded() and decode() agree on names. The page text gets its numbers
 * from pageNumberText, which rearranges the digits that std::to_chars finds.
 */
#include "settings/edge_strips.h"

#include "engine/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace glimfen {

namespace {

struct EdgeText {
    const char* id;
    const char* name;
};

// Indexed by the numeric value of Edge, so the rows must stay in the order of the enum.
constexpr EdgeText kEdges[] = {{"left", "Left"}, {"right", "Right"}, {"top", "Top"}, {"bottom", "Bottom"}};

const EdgeText& textOf(EdgeStrips::Edge edge) { return kEdges[static_cast<int>(edge)]; }

std::optional<EdgeStrips::Strip> decodeStrip(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    const QJsonValue on = o.value(QStringLiteral("on"));
    const QJsonValue width = o.value(QStringLiteral("width"));
    const QJsonValue fade = o.value(QStringLiteral("fade"));
    const QJsonValue darkness = o.value(QStringLiteral("darkness"));
    if (!on.isBool() || !width.isDouble() || !fade.isDouble() || !darkness.isDouble())
        return std::nullopt;
    return EdgeStrips::Strip{on.toBool(), width.toDouble(), fade.toDouble(), darkness.toDouble()};
}

} // namespace

const char* EdgeStrips::id(Edge edge) { return textOf(edge).id; }

const char* EdgeStrips::name(Edge edge) { return textOf(edge).name; }

std::optional<EdgeStrips::Edge> EdgeStrips::edge(std::string_view id)
{
    for (Edge e : allCases)
        if (id == textOf(e).id)
            return e;
    return std::nullopt;
}

EdgeStrips::Strip& EdgeStrips::operator[](Edge edge)
{
    switch (edge) {
    case Edge::left: return left;
    case Edge::right: return right;
    case Edge::top: return top;
    case Edge::bottom: break;
    }
    return bottom;
}

// The cast only reuses the lookup above, which writes nothing; the result is const again.
const EdgeStrips::Strip& EdgeStrips::operator[](Edge edge) const { return const_cast<EdgeStrips&>(*this)[edge]; }

std::string EdgeStrips::json() const
{
    std::string out = "{";
    bool first = true;
    for (Edge e : allCases) {
        const Strip& s = (*this)[e];
        if (!s.on)
            continue;
        // The comma depends on what has been written, not on the edge: with only top and bottom
        // on, top gets none and bottom gets one.
        if (!first)
            out += ',';
        first = false;
        out += '"';
        out += id(e);
        out += "\":[";
        out += pageNumberText(s.width);
        out += ',';
        out += pageNumberText(s.fade);
        out += ',';
        out += pageNumberText(s.darkness);
        out += ']';
    }
    out += '}';
    return out;
}

EdgeStrips::ShaderValues EdgeStrips::shaderValues() const
{
    // A strip that is off keeps its width and fade in the lanes; only its darkness becomes 0.
    const auto dark = [](const Strip& s) { return s.on ? float(s.darkness) : 0.0f; };
    return {
        Float4{float(left.width), float(right.width), float(top.width), float(bottom.width)},
        Float4{float(left.fade), float(right.fade), float(top.fade), float(bottom.fade)},
        Float4{dark(left), dark(right), dark(top), dark(bottom)},
    };
}

std::optional<QJsonObject> EdgeStrips::encoded() const
{
    QJsonObject record;
    for (Edge e : allCases) {
        const Strip& s = (*this)[e];
        // Strips that are off are checked as well, so one NaN in any of them makes the whole
        // record absent.
        if (!std::isfinite(s.width) || !std::isfinite(s.fade) || !std::isfinite(s.darkness))
            return std::nullopt;
        record.insert(QLatin1String(id(e)), QJsonObject{
                                                {QStringLiteral("on"), s.on},
                                                {QStringLiteral("width"), s.width},
                                                {QStringLiteral("fade"), s.fade},
                                                {QStringLiteral("darkness"), s.darkness},
                                            });
    }
    return record;
}

std::optional<EdgeStrips> EdgeStrips::decode(const QJsonValue& stored)
{
    if (!stored.isObject())
        return std::nullopt;
    const QJsonObject o = stored.toObject();
    EdgeStrips r;
    for (Edge e : allCases) {
        const auto strip = decodeStrip(o.value(QLatin1String(id(e))));
        if (!strip)
            return std::nullopt;
        r[e] = *strip;
    }
    return r;
}

std::string pageNumberText(double v)
{
    // Infinities and NaN have no 'e' in their text, and the digit handling below depends on
    // finding one.
    if (!std::isfinite(v))
        return shortestText(v);
    // The shortest digits, in the form d.ddde±XX.
    char buf[64];
    // Without a precision argument to_chars gives the shortest text that reads back exactly. That
    // is at most 24 characters for a double, so the buffer cannot run out.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const auto ePos = sci.find('e');
    const int exponent = std::atoi(sci.c_str() + ePos + 1);
    // With the digits read as 0.ddd, the point sits `point` places after the first digit.
    const int point = exponent + 1;
    // 0.0001 has exponent -4 and point -3, so it stays plain; 0.00001 has point -4 and is returned
    // as 1e-05. Exactly 2^54 is still written out in full.
    if (point < -3 || std::fabs(v) > 0x1.0p54)
        return sci;
    std::string out;
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i) {
        if (sci[i] == '-')
            out += '-';
        else if (sci[i] != '.')
            digits += sci[i];
    }
    // The point falls before, after or inside the digits. 0.05 has digits 5 and point -1, giving
    // 0.05; 180 has digits 18 and point 3, giving 180.0; 12.5 has digits 125 and point 2, giving
    // 12.5.
    const int n = int(digits.size());
    if (point <= 0)
        out += "0." + std::string(std::size_t(-point), '0') + digits;
    else if (point >= n)
        out += digits + std::string(std::size_t(point - n), '0') + ".0";
    else
        out += digits.substr(0, std::size_t(point)) + "." + digits.substr(std::size_t(point));
    return out;
}

} // namespace glimfen
