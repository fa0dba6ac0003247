// Where a program finds its resources, on real folders laid out as the build tree, an
// installed prefix and a copied saver folder: the first place that has the resource wins,
// and the source tree serves only programs inside the build tree.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/resource_path.h"

namespace fs = std::filesystem;
using glimfen::base::findResource;

namespace {

struct Tree {
    fs::path root;
    Tree()
    {
        std::string t = (fs::temp_directory_path() / "glimfen-resources-XXXXXX").string();
        root = ::mkdtemp(t.data());
    }
    ~Tree() { fs::remove_all(root); }
    fs::path file(const std::string& relative)
    {
        const fs::path p = root / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        return p;
    }
};

const std::string kShaders = "shaders/Shaders.glsl";

} // namespace

TEST(ResourcePath, FirstPlaceThatHasItWins)
{
    Tree t;
    const fs::path source = t.root / "src/resources";
    const fs::path build = t.root / "src/build";
    t.file("src/resources/shaders/Shaders.glsl");
    t.file("src/resources/thumbs/style-aurora.jpg");
    t.file("usr/share/glimfen-desktop/shaders/Shaders.glsl");
    t.file("usr/share/glimfen-desktop/engine/engine.html");
    t.file("usr/libexec/glimfen-desktop/saver/resources/shaders/Shaders.glsl");
    t.file("copied/resources/shaders/Shaders.glsl");
    t.file("opt/share/glimfen-desktop/thumbs/style-aurora.jpg");

    struct Case {
        const char* program;
        std::string name;
        std::string want;  // relative to the tree; empty: not found
    } cases[] = {
        // installed: <prefix>/bin, and the saver folder's own resources before share/
        {"usr/bin/glimfen-desktop", kShaders, "usr/share/glimfen-desktop/shaders/Shaders.glsl"},
        {"usr/bin/glimfen-desktop", "engine/engine.html", "usr/share/glimfen-desktop/engine/engine.html"},
        {"usr/libexec/glimfen-desktop/saver/glimfen-saver", kShaders,
         "usr/libexec/glimfen-desktop/saver/resources/shaders/Shaders.glsl"},
        // the saver's engine page is not in its folder: the prefix's share/ three up
        {"usr/libexec/glimfen-desktop/saver/glimfen-saver", "engine/engine.html",
         "usr/share/glimfen-desktop/engine/engine.html"},
        {"copied/glimfen-saver", kShaders, "copied/resources/shaders/Shaders.glsl"},
        // a folder works as well as a file
        {"opt/bin/glimfen-desktop", "thumbs", "opt/share/glimfen-desktop/thumbs"},
        // in the build tree: the source tree's resources, and only there
        {"src/build/src/app/glimfen-desktop", "thumbs", "src/resources/thumbs"},
        {"src/build/src/tools/glimfen-render", kShaders, "src/resources/shaders/Shaders.glsl"},
        {"opt/bin/glimfen-desktop", kShaders, ""},
        {"src/buildings/glimfen-render", kShaders, ""},
        {"copied/glimfen-saver", "engine/engine.html", ""},
    };
    for (const Case& c : cases) {
        const std::string got = findResource(c.name, t.root / c.program, source, build);
        const std::string want = c.want.empty() ? std::string() : (t.root / c.want).string();
        EXPECT_EQ(got, want) << c.program << " looking for " << c.name;
    }
}

TEST(ResourcePath, ThisTestProgramReadsTheSourceTree)
{
    // The test program runs from the build tree, so the real lookup reaches the source
    // tree's resources.
    EXPECT_EQ(findResource("shaders/Shaders.glsl"), std::string(GLIMFEN_SOURCE_DIR "/resources/shaders/Shaders.glsl"));
    EXPECT_EQ(findResource("no/such/thing"), "");
}
