/*
 * Holds the editor's selection and edit, and works out the map from them. refreshScreens rebuilds
 * the screen list and picks a new selection only if the old one has gone; setScreenID then loads
 * that screen's strips. Edits from the views go through changeEdge to setStrips, which announces
 * them and calls storeAndPush. Loading uses the same setStrips, with m_loading raised to hold back
 * the store. The map's size and tiles are computed afresh on request, both from mapScale.
 */
#include "app/strips/strips_model.h"

#include <algorithm>
#include <cmath>

#include <QSizeF>
#include <QVariantMap>

#include "app/panel/panel_model.h"
#include "settings/prefs.h"

namespace glimfen {

namespace {

// An index outside 0 to 3 lands on the nearest edge: -1 becomes 0 and 7 becomes 3.
constexpr EdgeStrips::Edge edgeOf(int edge)
{
    return EdgeStrips::allCases[std::size_t(std::clamp(edge, 0, 3))];
}

// ScreenTile::setStripsList reads these same keys, so a key renamed here alone would arrive there
// as false or 0.
QVariantMap stripMap(const EdgeStrips::Strip& s)
{
    return QVariantMap{{QStringLiteral("on"), s.on},
                       {QStringLiteral("width"), s.width},
                       {QStringLiteral("fade"), s.fade},
                       {QStringLiteral("darkness"), s.darkness}};
}

} // namespace

// Both references are kept, so the preferences and the desktop must outlive the model. The desktop
// is already queried here, through refreshScreens, and must be ready to answer.
StripsModel::StripsModel(Prefs& prefs, StripsDesktop& desktop) : m_prefs(prefs), m_desktop(desktop)
{
    for (auto signal : {&StripsModel::screensChanged, &StripsModel::screenIDChanged, &StripsModel::stripsChanged})
        connect(this, signal, this, &StripsModel::mapChanged);
    refreshScreens();
}

void StripsModel::setMapBounds(const QSizeF& bounds)
{
    if (bounds == m_mapBounds)
        return;
    m_mapBounds = bounds;
    Q_EMIT mapChanged();
}

QVariantList StripsModel::edges() const
{
    QVariantList out;
    for (int edge = 0; edge < 4; ++edge) {
        QVariantMap m = strip(edge);
        const EdgeStrips::Strip& s = m_strips[edgeOf(edge)];
        m.insert(QStringLiteral("name"), edgeName(edge));
        m.insert(QStringLiteral("widthText"), pointsText(s.width));
        m.insert(QStringLiteral("fadeText"), pointsText(s.fade));
        m.insert(QStringLiteral("darknessText"), percentText(s.darkness));
        out.append(m);
    }
    return out;
}

QVariantList StripsModel::screensList() const
{
    QVariantList out;
    for (const Screen& s : m_screens)
        out.append(QVariantMap{{QStringLiteral("id"), s.id},
                               {QStringLiteral("name"), s.name},
                               {QStringLiteral("x"), s.frame.x},
                               {QStringLiteral("y"), s.frame.y},
                               {QStringLiteral("width"), s.frame.width},
                               {QStringLiteral("height"), s.frame.height}});
    return out;
}

void StripsModel::refreshScreens()
{
    const std::vector<StripsDesktop::Screen> connected = m_desktop.screens();
    std::vector<StripsDesktop::Screen> ordered = connected;
    // Map order: by left edge; equal left edges, the higher screen first.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        // Global y points up, so the larger top is the higher screen. With equal left edges, a
        // screen whose top is 2160 comes before one whose top is 1080 and becomes "Monitor 1". The
        // stable sort keeps the platform's order for full ties.
        if (a.frame.left() != b.frame.left())
            return a.frame.left() < b.frame.left();
        return a.frame.top() > b.frame.top();
    });
    std::vector<Screen> list;
    for (std::size_t i = 0; i < ordered.size(); ++i)
        list.push_back({ordered[i].stableID,
                        ordered.size() < 2 ? QStringLiteral("Monitor") : QStringLiteral("Monitor %1").arg(i + 1),
                        ordered[i].frame});
    // Compares id, name and frame, so a refresh that finds nothing new does not make the views
    // rebuild.
    if (list != m_screens) {
        m_screens = std::move(list);
        Q_EMIT screensChanged();
    }
    for (const Screen& s : m_screens)
        if (s.id == m_screenID)
            return; // the selection and the edit stay as they are

    // Prefers the screen under the pointer, then the main one. This goes through connected rather
    // than ordered, because only the platform's order has the main screen in front. With no
    // screens the pick stays empty, and storeAndPush writes nothing for an empty id.
    QString pick;
    if (const std::optional<GlobalPoint> p = m_desktop.pointer())
        for (const auto& s : connected)
            if (s.frame.contains(*p)) {
                pick = s.stableID;
                break;
            }
    if (pick.isEmpty() && !connected.empty())
        pick = connected.front().stableID; // the main screen
    setScreenID(pick);
}

void StripsModel::setScreenID(const QString& id)
{
    m_screenID = id;
    Q_EMIT screenIDChanged();
    // Without the flag, merely selecting a screen would write its strips back and push them to the
    // windows. It is still up while stripsChanged is delivered, so a change that a directly
    // connected listener makes in response is not stored either.
    m_loading = true;
    setStrips(m_prefs.strips(id.toStdString()));
    m_loading = false;
}

void StripsModel::setStrips(const EdgeStrips& strips)
{
    m_strips = strips;
    Q_EMIT stripsChanged();
    storeAndPush();
}

// The edit must be stored before the windows are served, because their strips are read back from
// the preferences. Windows are matched to screens by displayID, while the preferences are keyed by
// stableID. A window whose display is not among the connected screens is left as it is.
void StripsModel::storeAndPush()
{
    if (m_loading || m_screenID.isEmpty())
        return;
    m_prefs.setStrips(m_strips, m_screenID.toStdString());
    const std::vector<StripsDesktop::Screen> connected = m_desktop.screens();
    const std::vector<std::uint32_t> windows = m_desktop.windowScreens();
    for (std::size_t i = 0; i < windows.size(); ++i)
        for (const auto& s : connected)
            if (s.displayID == windows[i]) {
                m_desktop.setWindowStrips(i, m_prefs.strips(s.stableID.toStdString()));
                break;
            }
}

std::optional<StripsModel::Screen> StripsModel::current() const
{
    for (const Screen& s : m_screens)
        if (s.id == m_screenID)
            return s;
    return std::nullopt;
}

QString StripsModel::currentName() const
{
    const auto c = current();
    return c ? c->name : QString();
}

EdgeStrips StripsModel::stripsFor(const QString& id) const
{
    return id == m_screenID ? m_strips : m_prefs.strips(id.toStdString());
}

QVariantMap StripsModel::strip(int edge) const { return stripMap(m_strips[edgeOf(edge)]); }

// Changes one edge on a copy and hands over the whole set, so the setters share the announcing and
// storing done by setStrips.
void StripsModel::changeEdge(int edge, const std::function<void(EdgeStrips::Strip&)>& change)
{
    EdgeStrips next = m_strips;
    change(next[edgeOf(edge)]);
    setStrips(next);
}

void StripsModel::setStripOn(int edge, bool on)
{
    changeEdge(edge, [on](EdgeStrips::Strip& s) { s.on = on; });
}
void StripsModel::setStripWidth(int edge, double width)
{
    changeEdge(edge, [width](EdgeStrips::Strip& s) { s.width = width; });
}
void StripsModel::setStripFade(int edge, double fade)
{
    changeEdge(edge, [fade](EdgeStrips::Strip& s) { s.fade = fade; });
}
void StripsModel::setStripDarkness(int edge, double darkness)
{
    changeEdge(edge, [darkness](EdgeStrips::Strip& s) { s.darkness = darkness; });
}

// Finds the frame around all screens and the largest scale at which it fits both limits. Two 1920
// by 1080 screens side by side span 3840 by 1080; in 384 by 160 the ratios are 0.1 and about
// 0.148, so the scale is 0.1 and the map 384 by 108. With no screens it returns 1 and leaves
// unionOut unset, so callers must not use the frame then.
double StripsModel::mapScale(double maxWidth, double maxHeight, GlobalFrame* unionOut) const
{
    if (m_screens.empty())
        return 1;
    double l = m_screens[0].frame.left(), r = m_screens[0].frame.right();
    double b = m_screens[0].frame.bottom(), t = m_screens[0].frame.top();
    for (const Screen& s : m_screens) {
        l = std::min(l, s.frame.left());
        r = std::max(r, s.frame.right());
        b = std::min(b, s.frame.bottom());
        t = std::max(t, s.frame.top());
    }
    *unionOut = GlobalFrame{l, b, r - l, t - b};
    return std::min(maxWidth / unionOut->width, maxHeight / unionOut->height);
}

QSizeF StripsModel::mapSize(double maxWidth, double maxHeight) const
{
    GlobalFrame u;
    const double s = mapScale(maxWidth, maxHeight, &u);
    return m_screens.empty() ? QSizeF(0, 0) : QSizeF(s * u.width, s * u.height);
}

QVariantList StripsModel::mapTiles(double maxWidth, double maxHeight) const
{
    GlobalFrame u;
    const double s = mapScale(maxWidth, maxHeight, &u);
    QVariantList out;
    for (const Screen& screen : m_screens) {
        const EdgeStrips strips = stripsFor(screen.id);
        QVariantList edges;
        for (EdgeStrips::Edge e : EdgeStrips::allCases)
            edges.append(stripMap(strips[e]));
        // Moves the union's top left corner to 0,0 and turns y downwards by measuring from the
        // union's top. The 2-point inset on all sides leaves a gap of 4 between touching screens.
        // In a map at scale 0.1, a 1920 by 1080 screen starting at x 1920 gets x 194, y 2, w 188
        // and h 104. The floor of 1 keeps a tiny screen from getting a zero or negative size.
        out.append(QVariantMap{
            {QStringLiteral("id"), screen.id},
            {QStringLiteral("name"), screen.name},
            {QStringLiteral("selected"), screen.id == m_screenID},
            {QStringLiteral("x"), s * (screen.frame.left() - u.left()) + 2},
            {QStringLiteral("y"), s * (u.top() - screen.frame.top()) + 2},
            {QStringLiteral("w"), std::max(s * screen.frame.width - 4, 1.0)},
            {QStringLiteral("h"), std::max(s * screen.frame.height - 4, 1.0)},
            {QStringLiteral("screenWidth"), screen.frame.width},
            {QStringLiteral("strips"), edges},
        });
    }
    return out;
}

QString StripsModel::pointsText(double value)
{
    return QString::number(std::trunc(value), 'f', 0) + QStringLiteral(" pt");
}

QString StripsModel::percentText(double value)
{
    return PanelModel::percentText(value);
}

QString StripsModel::edgeName(int edge)
{
    // The order has to match EdgeStrips::allCases, since the same index picks the strip and its
    // name.
    static const char* names[] = {"Left edge", "Right edge", "Top edge", "Bottom edge"};
    return QString::fromLatin1(names[std::clamp(edge, 0, 3)]);
}

} // namespace glimfen
