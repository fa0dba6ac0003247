#pragma once
// The shader library: every section of Shaders.glsl compiled once when it is made, so a
// broken source is found before the native renderer is chosen, and then compiled again
// on demand, by function name, for the pipelines that link it. The compiled objects are
// not kept: the compiler's tree for every section would stay in memory for the life of
// the process. Sections and the prelude are described at the top of Shaders.glsl.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimfen::render {

// The macros a section may test to draw differently (#ifdef), each set by the renderer:
//   GLIMFEN_BOARD  the full-screen pass of a style with a board: tex0 is the board
//   GLIMFEN_BLOOM  the board's glow comes ready in tex1 (drawn by f_bloom), for the
//                  quality the CPU budget lowered
// A software rasterizer runs both sides of a branch on a uniform for every pixel; a
// variant compiled for each case runs only its own.
inline const std::vector<std::string> kShaderVariants{"GLIMFEN_BOARD", "GLIMFEN_BLOOM"};

// The source split into its parts. Line numbers are those of the file (1-based), so the
// compiler's messages point into Shaders.glsl.
struct ShaderSource {
    struct Section {
        std::string name;
        std::string text;
        int firstLine = 1; // file line of the section's first text line
    };
    std::string prelude; // everything before the first section line
    std::vector<Section> sections;

    // Splits the text; a section line with a bad or repeated name is an error (*error set).
    static std::optional<ShaderSource> parse(const std::string& text, std::string* error);
};

class ShaderLibrary {
public:
    ~ShaderLibrary();
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    // Compiles every section with the current GL context. nullptr when any section fails,
    // with the compiler's messages (every failing section) in *error.
    static std::unique_ptr<ShaderLibrary> compile(const std::string& text, std::string* error);
    // The line of such an error a person reads first: the first failing section's first
    // message, or the source's own fault ("Shaders.glsl:12: bad section name ...").
    static std::string firstMessage(const std::string& error);

    // Whether the library has a function by that name.
    bool has(const std::string& name) const { return m_functions.count(name) != 0; }
    // A new shader object of the function, compiled with the current GL context, for the
    // caller to delete (once linked); 0 when the library has none by that name. `defines`
    // are macros (from kShaderVariants) defined as 1 before the prelude.
    std::uint32_t compileFunction(const std::string& name, const std::vector<std::string>& defines = {}) const;
    // The macros of kShaderVariants that the function's section mentions: it has a variant
    // for each (every combination of them is compiled when the library is made).
    const std::vector<std::string>& variants(const std::string& name) const;
    bool isVertex(const std::string& name) const { return !name.empty() && name[0] == 'v'; }
    std::vector<std::string> names() const;

private:
    ShaderLibrary() = default;
    // Each function's source parts: the version and stage head, the prelude, the section.
    struct Function {
        std::string head;
        std::string body;
        std::vector<std::string> variants;
    };
    std::string m_prelude;
    std::map<std::string, Function> m_functions;
};

// Where Shaders.glsl is: $GLIMFEN_SHADERS when set (a file path; for tests), else the
// path a loaded module of ours set (setShaderSourcePath), else shaders/Shaders.glsl found
// relative to the running program (base/resource_path.h: a resources/ folder beside it,
// <prefix>/share/glimfen-desktop/, or the source tree for a program in the build tree);
// empty when there is none.
std::string shaderSourcePath();
// For code of ours loaded into another program (the Plasma wallpaper module), whose
// resources are found from the module's own file, not the program's. Set before the
// device compiles its library; an empty path clears it.
void setShaderSourcePath(std::string path);

// Where the compiler's message goes.
inline constexpr const char* kShaderErrorPath = "/tmp/glimfen-desktop-shaders.txt";

// The largest shader source read (the real one is some 50 KB): a bigger file, a device, a
// FIFO or a folder at the path is refused without reading it.
inline constexpr std::size_t kMaxShaderSourceBytes = 4 << 20;

// The library from the source at `sourcePath`, compiled with the current GL context, or
// nullptr with *problem saying why, in this run's words: no source was found, the source
// is missing, is not a regular file, is too large or cannot be read, or it did not compile
// (with the compiler's first message, and where its whole message went: the compiler's
// messages are written to `errorPath` with writeFileReplacing, only when compiling failed).
std::unique_ptr<ShaderLibrary> loadShaderLibrary(const std::string& sourcePath, const std::string& errorPath,
                                                 std::string* problem);

// Writes text to path by making a new unique file in the same folder and renaming it over
// the name, so whatever stands at path (a file, a link to elsewhere) is replaced, never
// opened or followed. False on any failure (the temporary file is removed).
bool writeFileReplacing(const std::string& path, const std::string& text);

} // namespace glimfen::render
