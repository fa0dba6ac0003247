/*
 * Splits one GLSL text into a shared prelude and named sections, test-compiles each section, and
 * later compiles single functions on demand. Control runs from loadShaderLibrary, which reads the
 * file with a size bound, through compile and parse to compileParts, the one place that creates
 * shader objects. A library holds source strings only, so compileFunction builds its object afresh
 * from the parts that compile proved. Compiling needs a current GL context, and
 * setShaderSourcePath counts only for later calls of shaderSourcePath.
 */
#include "render/shader_library.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/atomic_file.h"
#include "base/bounded_read.h"
#include "base/resource_path.h"
#include "render/gl_api.h"

namespace glimfen::render {

namespace {

// The trailing space belongs to the mark: a line with a tab or nothing after the word is ordinary
// shader text.
constexpr const char* kSectionMark = "//@section ";

// The first letter is more than style: compile and isVertex choose the shader stage from it, so no
// other letter may pass.
bool validName(const std::string& n)
{
    if (n.empty() || (n[0] != 'v' && n[0] != 'f'))
        return false;
    for (char c : n)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

std::string trimmed(const std::string& s)
{
    // Carriage returns go too, since parse cuts lines at the newline alone and a CRLF file would
    // otherwise give every section a bad name.
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

std::string shaderLog(GLuint shader)
{
    GLint n = 0;
    // The length GL reports counts the closing NUL, and is 0 when there is no log; the loop below
    // strips that NUL along with trailing newlines.
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &n);
    std::string log(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        glGetShaderInfoLog(shader, n, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n'))
        log.pop_back();
    return log;
}

} // namespace

std::optional<ShaderSource> ShaderSource::parse(const std::string& text, std::string* error)
{
    ShaderSource out;
    // Points at the text being filled: the prelude until the first mark, then the newest section.
    // Adding a section may move the vector's elements, so the pointer must be set again after each
    // push_back.
    std::string* current = &out.prelude;
    int line = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string l = text.substr(pos, end - pos);
        ++line;
        // Without a final newline, end is the text's size and pos passes it, which ends the loop;
        // that last line still gets a newline when stored.
        pos = end + 1;
        // The mark counts only at the very start of a line; an indented one stays in the current
        // part.
        if (l.rfind(kSectionMark, 0) == 0) {
            const std::string name = trimmed(l.substr(std::string(kSectionMark).size()));
            if (!validName(name)) {
                if (error)
                    *error = "Shaders.glsl:" + std::to_string(line) + ": bad section name \"" + name +
                             "\" (letters, digits and _, starting with v for vertex or f for fragment)";
                return std::nullopt;
            }
            for (const auto& s : out.sections)
                if (s.name == name) {
                    if (error)
                        *error = "Shaders.glsl:" + std::to_string(line) + ": section \"" + name + "\" appears twice";
                    return std::nullopt;
                }
            out.sections.push_back({name, {}, line + 1});
            current = &out.sections.back().text;
            continue;
        }
        *current += l;
        *current += '\n';
    }
    return out;
}

namespace {

// The first line of the message of a source that does not compile; each failing section
// follows as "section NAME:" and the compiler's log.
constexpr std::string_view kCompileFailed = "Shaders.glsl failed to compile (line numbers are the file's):\n";

// A shader object of the parts; 0 when it fails, with what went wrong in *why: ": cannot
// create a shader object", or ":" and the compiler's log on lines of its own.
GLuint compileParts(bool vertex, const std::string& head, const std::string& prelude, const std::string& body,
                    std::string* why, const std::vector<std::string>& defines = {})
{
    // The head comes first because GLSL wants #version before other code, and the defines come
    // before the prelude so that it can test them too. These added lines don't shift reported
    // numbers, because prelude and body each open with their own #line.
    std::string top = head;
    for (const std::string& d : defines)
        top += "#define " + d + " 1\n";
    // GL copies the strings in glShaderSource, so these pointers need to live only until that call
    // returns.
    const char* parts[] = {top.c_str(), prelude.c_str(), body.c_str()};
    GLuint shader = glCreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    if (!shader) {
        if (why)
            *why = ": cannot create a shader object";
        return 0;
    }
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (why)
            *why = ":\n" + shaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

ShaderLibrary::~ShaderLibrary() = default;

std::string ShaderLibrary::firstMessage(const std::string& error)
{
    // A parse error lacks the heading, so it passes through unchanged as its own first line.
    std::string_view rest = error;
    if (rest.starts_with(kCompileFailed))
        rest.remove_prefix(kCompileFailed.size());
    // The section's name, then its log's first line that says something.
    const std::size_t end = rest.find('\n');
    std::string line(rest.substr(0, end));
    // Joins the name to the log: "section f_bloom:" followed by a blank line and "0:7: error"
    // becomes "section f_bloom: 0:7: error". A section whose shader object could not be created
    // has its reason on the same line already and is left alone.
    if (line.starts_with("section ") && line.ends_with(':') && end != std::string_view::npos) {
        std::string_view log = rest.substr(end + 1);
        while (!log.empty() && (log.front() == '\n' || log.front() == ' '))
            log.remove_prefix(1);
        line += ' ';
        line += log.substr(0, log.find('\n'));
    }
    return line;
}

std::unique_ptr<ShaderLibrary> ShaderLibrary::compile(const std::string& text, std::string* error)
{
    std::string why;
    const auto source = ShaderSource::parse(text, &why);
    if (!source) {
        if (error)
            *error = why;
        return nullptr;
    }
    std::unique_ptr<ShaderLibrary> lib(new ShaderLibrary);
    lib->m_prelude = "#line 1 0\n" + source->prelude;
    std::string messages;
    for (const auto& s : source->sections) {
        const bool vertex = s.name[0] == 'v';
        Function f{std::string("#version 330 core\n#define GLIMFEN_") + (vertex ? "VERTEX" : "FRAGMENT") + " 1\n",
                   "#line " + std::to_string(s.firstLine) + " 0\n" + s.text, {}};
        // A plain text search of the section, so a mention in a comment counts too, while one in
        // the prelude does not.
        for (const std::string& v : kShaderVariants)
            if (s.text.find(v) != std::string::npos)
                f.variants.push_back(v);
        // Every combination of the section's variants, the plain one first.
        bool ok = true;
        // Each bit of set switches one variant: with two, 0 is plain, 1 the first, 2 the second
        // and 3 both. The first failure ends this section's combinations, but later sections are
        // still tried so that one run reports them all.
        for (std::size_t set = 0; ok && set < (std::size_t(1) << f.variants.size()); ++set) {
            std::vector<std::string> defines;
            for (std::size_t i = 0; i < f.variants.size(); ++i)
                if (set & (std::size_t(1) << i))
                    defines.push_back(f.variants[i]);
            std::string compileError;
            const GLuint shader = compileParts(vertex, f.head, lib->m_prelude, f.body, &compileError, defines);
            if (!shader) {
                std::string with;
                for (const std::string& d : defines)
                    with += (with.empty() ? " (with " : ", ") + d;
                messages += "section " + s.name + (with.empty() ? "" : with + ")") + compileError + "\n";
                ok = false;
                continue;
            }
            // The object only proved that the source compiles.
            glDeleteShader(shader);
        }
        if (ok)
            lib->m_functions.emplace(s.name, std::move(f));
    }
    // One failing section discards the whole library, including the sections that passed.
    if (!messages.empty()) {
        if (error)
            *error = std::string(kCompileFailed) + messages;
        return nullptr;
    }
    return lib;
}

// Also returns 0 when the compile itself fails, and the log is then dropped.
std::uint32_t ShaderLibrary::compileFunction(const std::string& name, const std::vector<std::string>& defines) const
{
    const auto it = m_functions.find(name);
    return it == m_functions.end()
               ? 0
               : compileParts(isVertex(name), it->second.head, m_prelude, it->second.body, nullptr, defines);
}

const std::vector<std::string>& ShaderLibrary::variants(const std::string& name) const
{
    // Gives unknown names something lasting to refer to, as the result is a reference.
    static const std::vector<std::string> none;
    const auto it = m_functions.find(name);
    return it == m_functions.end() ? none : it->second.variants;
}

std::vector<std::string> ShaderLibrary::names() const
{
    std::vector<std::string> out;
    for (const auto& [name, function] : m_functions)
        out.push_back(name);
    return out;
}

namespace {
std::string& moduleShaderSource()
{
    static std::string path;
    return path;
}
} // namespace

std::string shaderSourcePath()
{
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("GLIMFEN_SHADERS"); env && *env)
        return env;
    if (!moduleShaderSource().empty())
        return moduleShaderSource();
    return base::findResource("shaders/Shaders.glsl");
}

std::unique_ptr<ShaderLibrary> loadShaderLibrary(const std::string& sourcePath, const std::string& errorPath,
                                                 std::string* problem)
{
    std::string why;
    std::unique_ptr<ShaderLibrary> lib;
    const std::string source = "the shader source " + sourcePath;
    if (sourcePath.empty()) {
        why = "no shader source was found (shaders/Shaders.glsl in a resources folder beside the program, or "
              "in its share folder)";
    } else {
        const base::BoundedRead r = base::readBounded(sourcePath, kMaxShaderSourceBytes);
        switch (r.status) {
        case base::BoundedRead::Status::ok: {
            std::string error;
            lib = ShaderLibrary::compile(r.bytes, &error);
            // The file is written while the sentence is being built, since the outcome decides its
            // ending. The caller gets the first message only; the full text goes to errorPath.
            if (!lib)
                why = source + " did not compile: " + ShaderLibrary::firstMessage(error) +
                      (writeFileReplacing(errorPath, error) ? " (the compiler's whole message is in " + errorPath + ")"
                                                            : " (the compiler's message could not be written to " +
                                                                  errorPath + ")");
            break;
        }
        case base::BoundedRead::Status::missing:
            why = source + " is missing";
            break;
        case base::BoundedRead::Status::notRegular:
            why = source + " is not a regular file";
            break;
        case base::BoundedRead::Status::tooLarge:
            why = source + " is larger than " + std::to_string(kMaxShaderSourceBytes >> 20) + " MiB";
            break;
        case base::BoundedRead::Status::failed:
            why = source + " cannot be read (" + std::strerror(r.error) + ")";
            break;
        }
    }
    // Success clears *problem, so an old message does not linger there.
    if (problem)
        *problem = lib ? std::string() : why;
    return lib;
}

void setShaderSourcePath(std::string path)
{
    moduleShaderSource() = std::move(path);
}

bool writeFileReplacing(const std::string& path, const std::string& text)
{
    // A link standing at path is replaced, not followed; a folder there, or a name owned
    // by someone else in a sticky /tmp, makes it fail and we leave things as they were.
    return bool(base::writeAtomically(path, text, 0644));
}

} // namespace glimfen::render
