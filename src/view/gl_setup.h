#pragma once
// The process's one GL context for windows, made once at start-up and handed to the
// render device, which owns it and draws with it from then on.

#include <memory>

#include "render/gl_context.h"

namespace glimfen {

class QtGlContext;

// Gives a window host's context to the render device (render::Device::startWith) and
// logs the outcome once under `program`'s name. Returns the context as the device holds
// it, or nullptr when there is no device with it (none was given, the device was made
// before, or it could not be set up with this context: the context is gone then). Whether
// the renderer can run with it is render::NativeBackground::available().
render::GlContext* startRenderingWith(std::unique_ptr<render::GlContext> context, const char* program);

template <class Context>
Context* startRendering(std::unique_ptr<Context> context, const char* program)
{
    // The device holds the very context handed in, so the type is the one given.
    return static_cast<Context*>(startRenderingWith(std::move(context), program));
}

// The same with a Qt OpenGL 3.3 core context for the windows.
QtGlContext* startRendering(const char* program);

} // namespace glimfen
