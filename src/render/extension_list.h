#pragma once
// Extension lists as EGL, GLX and GL report them: names separated by single spaces.

#include <cstring>

namespace glimfen::render {

// `name` is a whole entry of `list` (not merely the start of a longer name); false for a
// null list.
inline bool hasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

} // namespace glimfen::render
