// The shader source: sections, compiler messages, and the error file written safely.
#include <algorithm>
#include <filesystem>
#include <tuple>
#include <fstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "render/device.h"
#include "render/shader_library.h"
#include "support/temp_folder.h"
#include "tools/run_command.h"

using namespace glimfen::render;
namespace fs = std::filesystem;

namespace {

using glimfen::testing::TempFolder;
using glimfen::testing::readText;

std::string sourceWithBrokenSection()
{
    std::string text = readText(fs::path(GLIMFEN_SOURCE_DIR) / "resources/shaders/Shaders.glsl");
    text += "\n//@section f_broken\nvoid main()\n{\n    fragColor = vec4(undeclaredThing, 1.0);\n}\n";
    return text;
}

} // namespace

TEST(ShaderSource, SplitsPreludeAndSectionsWithFileLines)
{
    std::string error;
    const auto s = ShaderSource::parse("float common;\n//@section vfull\nvoid main(){}\n//@section f_x\nA\nB\n", &error);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->prelude, "float common;\n");
    ASSERT_EQ(s->sections.size(), 2u);
    EXPECT_EQ(s->sections[0].name, "vfull");
    EXPECT_EQ(s->sections[0].firstLine, 3);
    EXPECT_EQ(s->sections[1].name, "f_x");
    EXPECT_EQ(s->sections[1].text, "A\nB\n");
    EXPECT_EQ(s->sections[1].firstLine, 5);

    for (const char* bad : {"//@section x_no_stage\n", "//@section f-dash\n", "//@section \n",
                            "//@section f_a\n//@section f_a\n"}) {
        EXPECT_FALSE(ShaderSource::parse(bad, &error)) << bad;
        EXPECT_NE(error.find("Shaders.glsl:"), std::string::npos) << error;
    }
}

TEST(ShaderLibrary, ACompileErrorNamesTheSectionAndTheFileLine)
{
    ASSERT_NE(Device::shared(), nullptr);
    ASSERT_TRUE(Device::shared()->makeCurrent());
    const std::string text = sourceWithBrokenSection();
    const int brokenLine = int(std::count(text.begin(), text.end(), '\n')) - 1; // the fragColor line
    std::string error;
    EXPECT_EQ(ShaderLibrary::compile(text, &error), nullptr);
    EXPECT_NE(error.find("section f_broken"), std::string::npos) << error;
    EXPECT_NE(error.find("undeclaredThing"), std::string::npos) << error;
    EXPECT_NE(error.find(std::to_string(brokenLine)), std::string::npos) << error;
    // The real source compiles whole.
    error.clear();
    EXPECT_NE(ShaderLibrary::compile(readText(shaderSourcePath()), &error), nullptr) << error;
}

// A section's variants are each compiled when the library loads: a mistake on either side
// of an #ifdef is found then, not when a style first asks for that side.
TEST(ShaderLibrary, VariantsAreCompiledAtLoadAndNamedInErrors)
{
    ASSERT_NE(Device::shared(), nullptr);
    ASSERT_TRUE(Device::shared()->makeCurrent());
    const std::string base = readText(fs::path(GLIMFEN_SOURCE_DIR) / "resources/shaders/Shaders.glsl");
    const auto withSection = [&](const std::string& boardSide, const std::string& plainSide) {
        return base + "\n//@section f_sides\nvoid main()\n{\n#ifdef GLIMFEN_BOARD\n    fragColor = vec4(" + boardSide +
               ", 1.0);\n#else\n    fragColor = vec4(" + plainSide + ", 1.0);\n#endif\n}\n";
    };
    for (const auto& [board, plain, with] :
         {std::tuple{"undeclaredThing", "vec3(0.0)", "section f_sides (with GLIMFEN_BOARD):"},
          {"vec3(0.0)", "undeclaredThing", "section f_sides:"}}) {
        std::string error;
        EXPECT_EQ(ShaderLibrary::compile(withSection(board, plain), &error), nullptr) << board;
        EXPECT_NE(error.find(with), std::string::npos) << error;
    }
    std::string error;
    const auto lib = ShaderLibrary::compile(withSection("vec3(1.0)", "vec3(0.0)"), &error);
    ASSERT_NE(lib, nullptr) << error;
    EXPECT_EQ(lib->variants("f_sides"), std::vector<std::string>{"GLIMFEN_BOARD"});
    EXPECT_EQ(lib->variants("f_aurora"), std::vector<std::string>{});
}

// Loading the library says what happened in this run, and writes the compiler's message
// only when compiling failed.
TEST(ShaderLibraryLoad, SaysWhyThereIsNone)
{
    ASSERT_NE(Device::shared(), nullptr);
    ASSERT_TRUE(Device::shared()->makeCurrent());
    TempFolder dir;
    std::ofstream(dir.path() / "broken.glsl") << sourceWithBrokenSection();
    std::ofstream(dir.path() / "sections.glsl") << "//@section f_x\n//@section f_x\n";
    const fs::path huge = dir.path() / "huge.glsl";
    std::ofstream(huge).close();
    fs::resize_file(huge, kMaxShaderSourceBytes + 1);
    const fs::path unreadable = dir.path() / "unreadable.glsl";
    std::ofstream(unreadable) << "x";
    fs::permissions(unreadable, fs::perms::none);
    const bool root = ::geteuid() == 0;
    const fs::path errors = dir.path() / "errors.txt";

    struct Case {
        std::string source;
        bool loads;
        std::string problem;  // the start of it after "the shader source PATH "
        bool written;         // the compiler's message went to the error file
    } cases[] = {
        {shaderSourcePath(), true, "", false},
        {(dir.path() / "absent.glsl").string(), false, "is missing", false},
        {"/dev/zero", false, "is not a regular file", false},
        {dir.path().string(), false, "is not a regular file", false},
        {huge.string(), false, "is larger than 4 MiB", false},
        {unreadable.string(), root, root ? "" : "cannot be read (Permission denied)", false},
        {(dir.path() / "broken.glsl").string(), false, "did not compile: section f_broken: ", true},
        {(dir.path() / "sections.glsl").string(), false, "did not compile: Shaders.glsl:2: section \"f_x\" appears twice",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        fs::remove(errors);
        std::string problem = "stale";
        const auto lib = loadShaderLibrary(c.source, errors.string(), &problem);
        EXPECT_EQ(lib != nullptr, c.loads);
        if (c.loads) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(problem.rfind("the shader source " + c.source + " " + c.problem, 0), 0u) << problem;
            EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
        }
        EXPECT_EQ(fs::exists(errors), c.written);
        EXPECT_EQ(problem.find(errors.string()) != std::string::npos, c.written) << problem;
    }
    std::string problem;
    EXPECT_EQ(loadShaderLibrary("", errors.string(), &problem), nullptr);
    EXPECT_EQ(problem.rfind("no shader source was found", 0), 0u) << problem;
}

TEST(ErrorFile, ReplacesWhatStandsAtThePathWithoutFollowingIt)
{
    TempFolder dir;
    const fs::path victim = dir.path() / "victim.txt";
    std::ofstream(victim) << "keep me";
    const fs::path target = dir.path() / "errors.txt";

    // Nothing there yet.
    EXPECT_TRUE(writeFileReplacing(target.string(), "first"));
    EXPECT_EQ(readText(target), "first");
    // A file there: replaced as a whole.
    EXPECT_TRUE(writeFileReplacing(target.string(), "second"));
    EXPECT_EQ(readText(target), "second");
    // A link there: the link is replaced, its target untouched.
    fs::remove(target);
    fs::create_symlink(victim, target);
    EXPECT_TRUE(writeFileReplacing(target.string(), "third"));
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(readText(target), "third");
    EXPECT_EQ(readText(victim), "keep me");
    // A folder there: nothing written, nothing left behind.
    fs::remove(target);
    fs::create_directory(target);
    EXPECT_FALSE(writeFileReplacing(target.string(), "fourth"));
    EXPECT_TRUE(fs::is_directory(target));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2u); // victim.txt and the folder
}

// The real program with a broken shader source: not available, the compiler's message in
// the real error file, and a link planted at that name replaced rather than followed.
TEST(ErrorFile, BrokenShadersLeaveTheRendererUnavailable)
{
    // Suites of several checkouts may run at once on one machine: take turns at the real
    // path.
    struct Turn {
        int fd = ::open("/tmp/glimfen-shader-error-test.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        Turn() { if (fd >= 0) ::flock(fd, LOCK_EX); }
        ~Turn() { if (fd >= 0) ::close(fd); }
    } turn;
    TempFolder dir;
    const fs::path broken = dir.path() / "Shaders.glsl";
    std::ofstream(broken) << sourceWithBrokenSection();
    const fs::path victim = dir.path() / "victim.txt";
    std::ofstream(victim) << "keep me";
    const fs::path real = kShaderErrorPath;
    std::error_code ec;
    if (fs::is_symlink(real, ec) || fs::is_regular_file(real, ec))
        fs::remove(real, ec);
    const bool planted = !fs::exists(fs::symlink_status(real, ec)) && (fs::create_symlink(victim, real, ec), !ec);

    const std::string render = std::string(GLIMFEN_RENDER) + " render --style snow --size 64x40 --out " +
                               (dir.path() / "x.png").string() + " 2>&1";
    auto r = glimfen::testing::runCommand("GLIMFEN_SHADERS=" + broken.string() + " " + render);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    // The log's line says what failed, with the compiler's first message, and where the rest is.
    const std::size_t said = r.out.find("the shader source " + broken.string() + " did not compile: section f_broken: ");
    ASSERT_NE(said, std::string::npos) << r.out;
    EXPECT_LT(r.out.find("undeclaredThing", said), r.out.find('\n', said)) << r.out;
    EXPECT_NE(r.out.find(std::string("(the compiler's whole message is in ") + kShaderErrorPath + ")"),
              std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir.path() / "x.png"));
    EXPECT_FALSE(fs::is_symlink(real));
    const std::string message = readText(real);
    EXPECT_NE(message.find("section f_broken"), std::string::npos) << message;
    EXPECT_NE(message.find("undeclaredThing"), std::string::npos) << message;
    EXPECT_EQ(readText(victim), "keep me");
    EXPECT_TRUE(planted) << "could not plant a link at " << real;

    // A source that cannot be read: unavailable as well, said as such (an endless device is
    // not read, a FIFO without a writer does not hang the program: the timeout would say),
    // nothing is written, and the log does not send the reader to the earlier run's message.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    const struct {
        std::string source;
        std::string said;
    } unreadable[] = {
        {(dir.path() / "absent.glsl").string(), "is missing"},
        {"/dev/zero", "is not a regular file"},
        {(dir.path() / "fifo").string(), "is not a regular file"},
        {dir.path().string(), "is not a regular file"},
    };
    for (const auto& u : unreadable) {
        SCOPED_TRACE(u.source);
        r = glimfen::testing::runCommand("GLIMFEN_SHADERS=" + u.source + " timeout 120 " + render);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_NE(r.out.find("the shader source " + u.source + " " + u.said), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(kShaderErrorPath), std::string::npos) << r.out;
        EXPECT_EQ(readText(real), message);
    }

    // The good source draws.
    r = glimfen::testing::runCommand(render);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir.path() / "x.png"));
}
