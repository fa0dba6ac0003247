#pragma once
// One screen on the edge-strips editor's map: a gradient standing for the desktop, each
// strip that is on as a dark band scaled from the screen to the tile (dark over its width,
// fading over its fade), the screen's name on a capsule when several screens are shown,
// and an outline in the accent when selected. Painted with QPainter, so the drawing can be
// checked on an image.

#include <array>

#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "settings/edge_strips.h"

namespace glimfen {

class ScreenTile : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(double screenWidth MEMBER m_screenWidth NOTIFY changed)
    Q_PROPERTY(QVariantList strips READ stripsList WRITE setStripsList NOTIFY changed)
    Q_PROPERTY(bool selected MEMBER m_selected NOTIFY changed)
    Q_PROPERTY(bool showName MEMBER m_showName NOTIFY changed)
    Q_PROPERTY(bool dark MEMBER m_dark NOTIFY changed)

public:
    explicit ScreenTile(QQuickItem* parent = nullptr);

    QVariantList stripsList() const { return m_list; }
    void setStripsList(const QVariantList& list);
    void paint(QPainter* painter) override;

    // The drawing itself, on any painter: a tile of w × h points for a screen of
    // screenWidth points.
    static void draw(QPainter& p, double w, double h, double screenWidth, const EdgeStrips& strips,
                     const QString& name, bool showName, bool selected, bool dark);

Q_SIGNALS:
    void changed();

private:
    QString m_name;
    double m_screenWidth = 1;
    QVariantList m_list;
    EdgeStrips m_strips;
    bool m_selected = false;
    bool m_showName = false;
    bool m_dark = false;
};

} // namespace glimfen
