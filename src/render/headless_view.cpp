/*
 * Copies the shared device's pixels of the colour target, or yields an empty image.
 */
#include "render/headless_view.h"

#include "render/device.h"

namespace glimfen::render {

Image HeadlessView::read() const
{
    Device* device = Device::shared();
    if (!device || !drawable())
        return {};
    return device->readPixels(*drawable());
}

} // namespace glimfen::render
