// The shader source: sections, compiler messages, and the error file written safely.
#include <algorithm>
#include <filesystem>
#include <tuple>
#include <fstream>
#include <fcntl.h>
#include <sys/file.h>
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
    EXPECT_NE(r.out.find("shader library did not load"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir.path() / "x.png"));
    EXPECT_FALSE(fs::is_symlink(real));
    const std::string message = readText(real);
    EXPECT_NE(message.find("section f_broken"), std::string::npos) << message;
    EXPECT_NE(message.find("undeclaredThing"), std::string::npos) << message;
    EXPECT_EQ(readText(victim), "keep me");
    EXPECT_TRUE(planted) << "could not plant a link at " << real;

    // A missing source: unavailable as well, and nothing is written.
    fs::remove(real, ec);
    r = glimfen::testing::runCommand("GLIMFEN_SHADERS=" + (dir.path() / "absent.glsl").string() + " " + render);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_FALSE(fs::exists(fs::symlink_status(real, ec)));

    // The good source draws.
    r = glimfen::testing::runCommand(render);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir.path() / "x.png"));
}
