#pragma once
// Finding and clicking items of a real QML view in the tests.

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace glimfen::testing {

// An item by object name, through the visual tree (delegates are not QObject children).
inline QQuickItem* findItem(QQuickItem* in, const QString& name)
{
    if (!in)
        return nullptr;
    if (in->objectName() == name)
        return in;
    for (QQuickItem* c : in->childItems())
        if (QQuickItem* hit = findItem(c, name))
            return hit;
    return nullptr;
}

// A left click in the middle of an item.
inline void clickItem(QQuickView& view, QQuickItem* item)
{
    const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, {}, c.toPoint());
}

} // namespace glimfen::testing
