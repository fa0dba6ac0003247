#pragma once
// "Brand" in QML: the accent and the colours of the application's look (appearance.h) for
// the appearance chosen at start-up. One instance serves every QML engine (the panel's and
// the editor's each have their own).

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace glimfen {

class BrandColours final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Brand)
    QML_SINGLETON
    Q_PROPERTY(QColor teal READ teal CONSTANT)
    Q_PROPERTY(QColor tealText READ tealText CONSTANT)
    Q_PROPERTY(bool dark READ dark CONSTANT)
    Q_PROPERTY(QColor window READ window CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor secondaryText READ secondaryText CONSTANT)
    Q_PROPERTY(QColor separator READ separator CONSTANT)
    Q_PROPERTY(QColor control READ control CONSTANT)

public:
    explicit BrandColours(bool dark) : m_dark(dark) {}
    QColor teal() const;
    QColor tealText() const;
    bool dark() const { return m_dark; }
    QColor window() const;
    QColor text() const;
    QColor secondaryText() const;
    QColor separator() const;
    QColor control() const;
    Q_INVOKABLE static QColor hex(const QString& text);

    // The instance every engine gets from now on (the shell's; it outlives the engines).
    static void provide(BrandColours* brand);
    // For the QML engines: the provided instance, or, where none was, one for the
    // desktop's appearance. Always owned by C++.
    static BrandColours* create(QQmlEngine*, QJSEngine*);

private:
    bool m_dark;
};

} // namespace glimfen
