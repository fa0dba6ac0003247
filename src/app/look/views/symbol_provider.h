#pragma once
// "image://symbol/NAME?COLOUR" in the views: the symbols of symbols.h.

#include <QImage>
#include <QQuickImageProvider>

class QQmlEngine;

namespace glimfen {

class SymbolProvider final : public QQuickImageProvider {
public:
    SymbolProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override;
};

// Readies an engine for the views of the Glimfen module: where the module is found, and
// the symbols.
void prepareEngine(QQmlEngine& engine);

} // namespace glimfen
