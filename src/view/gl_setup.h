#pragma once
// The process's one GL context for windows, made once at start-up and handed to the
// render device, which draws with it from then on.

namespace glimfen {

class QtGlContext;

// Makes a 3.3 core context and gives it to the render device. Returns the context (owned
// by the device), or nullptr when there is none; whether the renderer can run with it is
// render::NativeBackground::available(). Logs the outcome once under `program`'s name.
QtGlContext* startRendering(const char* program);

} // namespace glimfen
