#include "app/look/views/brand_colours.h"

#include <QQmlEngine>

#include "app/look/appearance.h"
#include "app/look/brand.h"

namespace glimfen {

namespace {
BrandColours*& provided()
{
    static BrandColours* brand = nullptr;
    return brand;
}
} // namespace

QColor BrandColours::teal() const { return Brand::teal(); }
QColor BrandColours::tealText() const { return Appearance::of(m_dark).accentText; }
QColor BrandColours::window() const { return Appearance::of(m_dark).window; }
QColor BrandColours::text() const { return Appearance::of(m_dark).text; }
QColor BrandColours::secondaryText() const { return Appearance::of(m_dark).secondaryText; }
QColor BrandColours::separator() const { return Appearance::of(m_dark).separator; }
QColor BrandColours::control() const { return Appearance::of(m_dark).control; }
QColor BrandColours::hex(const QString& text) { return Brand::hex(text); }

void BrandColours::provide(BrandColours* brand) { provided() = brand; }

BrandColours* BrandColours::create(QQmlEngine*, QJSEngine*)
{
    // Each engine asks once. (An instance registered with qmlRegisterSingletonInstance
    // would belong to the first engine that used it: in the second, Brand read as null.)
    BrandColours* brand = provided();
    if (!brand) {
        static BrandColours* own = new BrandColours(darkAppearance());
        brand = own;
    }
    QQmlEngine::setObjectOwnership(brand, QQmlEngine::CppOwnership);
    return brand;
}

} // namespace glimfen
