#pragma once
// The state behind the edge-strips editor: the connected screens in map order, the
// selected one, and its strips as being edited. Selecting a screen loads its stored strips
// and writes nothing; every change to the strips is stored at once and every desktop
// window is sent its own stored strips again, so the desktop shows the edit while a slider
// moves. Main thread only.
//
// Coordinates are the controller's y-up global space (points, origin bottom left).

#include <cstdint>
#include <optional>
#include <vector>

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QVariantList>

#include "desktop/global_space.h"
#include "settings/edge_strips.h"

namespace glimfen {

class Prefs;

// What the editor needs of the machine and the desktops.
class StripsDesktop {
public:
    struct Screen {
        QString stableID;
        std::uint32_t displayID = 0;
        GlobalFrame frame;
    };
    virtual ~StripsDesktop() = default;
    // The connected screens in the platform's own order, the main (primary) screen first.
    virtual std::vector<Screen> screens() = 0;
    // The pointer, when known.
    virtual std::optional<GlobalPoint> pointer() = 0;
    // The display id of each desktop window, in the windows' order.
    virtual std::vector<std::uint32_t> windowScreens() = 0;
    virtual void setWindowStrips(std::size_t window, const EdgeStrips& strips) = 0;
};

class StripsModel final : public QObject {
    Q_OBJECT
    // Each entry: id, name, and the frame as x, y, width, height.
    Q_PROPERTY(QVariantList screens READ screensList NOTIFY screensChanged)
    Q_PROPERTY(QString screenID READ screenID WRITE setScreenID NOTIFY screenIDChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY screenIDChanged)
    // The four edges of the selected screen as being edited, in edge order: each with on,
    // width, fade, darkness and their texts (widthText, fadeText, darknessText), and name.
    Q_PROPERTY(QVariantList edges READ edges NOTIFY stripsChanged)
    // The map: the space it may fill (set by the view), its size and its tiles (see
    // mapTiles), following every change of the screens, the selection and the strips.
    Q_PROPERTY(QSizeF mapBounds READ mapBounds WRITE setMapBounds NOTIFY mapChanged)
    Q_PROPERTY(QSizeF mapSize READ currentMapSize NOTIFY mapChanged)
    Q_PROPERTY(QVariantList mapTiles READ currentMapTiles NOTIFY mapChanged)

public:
    struct Screen {
        QString id;
        QString name;
        GlobalFrame frame;
        bool operator==(const Screen&) const = default;
    };

    StripsModel(Prefs& prefs, StripsDesktop& desktop);

    const std::vector<Screen>& screens() const { return m_screens; }
    QVariantList screensList() const;
    QString screenID() const { return m_screenID; }
    void setScreenID(const QString& id);
    const EdgeStrips& strips() const { return m_strips; }
    void setStrips(const EdgeStrips& strips);
    bool loading() const { return m_loading; }
    // The selected screen, or none.
    std::optional<Screen> current() const;
    QString currentName() const;
    // The strips a screen's tile shows: the edit for the selected one, else the stored.
    EdgeStrips stripsFor(const QString& id) const;
    QVariantList edges() const;
    QSizeF mapBounds() const { return m_mapBounds; }
    void setMapBounds(const QSizeF& bounds);
    QSizeF currentMapSize() const { return mapSize(m_mapBounds.width(), m_mapBounds.height()); }
    QVariantList currentMapTiles() const { return mapTiles(m_mapBounds.width(), m_mapBounds.height()); }

    Q_INVOKABLE void refreshScreens();

    // For the views. `edge` is 0 left, 1 right, 2 top, 3 bottom.
    QVariantMap strip(int edge) const;
    Q_INVOKABLE void setStripOn(int edge, bool on);
    Q_INVOKABLE void setStripWidth(int edge, double width);
    Q_INVOKABLE void setStripFade(int edge, double fade);
    Q_INVOKABLE void setStripDarkness(int edge, double darkness);
    // The tiles of the map within maxWidth × maxHeight: each with id, name, selected, the
    // rectangle x, y, w, h in map points (y down), the screen's width in points and the
    // strips it shows (four maps of on, width, fade, darkness).
    QVariantList mapTiles(double maxWidth, double maxHeight) const;
    QSizeF mapSize(double maxWidth, double maxHeight) const;
    // "179 pt" for 179.9 (truncated).
    static QString pointsText(double value);
    static QString edgeName(int edge);
    // "26%" for 0.257 (rounded, halves away from zero).
    static QString percentText(double value);

Q_SIGNALS:
    void screensChanged();
    void screenIDChanged();
    void stripsChanged();
    void mapChanged();

private:
    void storeAndPush();
    void changeEdge(int edge, const std::function<void(EdgeStrips::Strip&)>& change);
    double mapScale(double maxWidth, double maxHeight, GlobalFrame* unionOut) const;

    Prefs& m_prefs;
    StripsDesktop& m_desktop;
    std::vector<Screen> m_screens;
    QString m_screenID;
    EdgeStrips m_strips;
    bool m_loading = false;
    QSizeF m_mapBounds{384, 160};
};

} // namespace glimfen
