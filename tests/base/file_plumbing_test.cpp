// The shared file plumbing on real files: what the bounded reader refuses, and what the
// atomic writer replaces and leaves alone.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/atomic_file.h"
#include "base/bounded_read.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using glimfen::base::AtomicWrite;
using glimfen::base::BoundedRead;
using glimfen::testing::readText;
using glimfen::testing::TempFolder;
using glimfen::testing::writeText;

TEST(BoundedRead, ReadsOnlySmallRegularFiles)
{
    TempFolder d;
    writeText(d.path() / "small", "hello");
    writeText(d.path() / "large", std::string(100, 'x'));
    fs::create_directory(d.path() / "folder");
    ASSERT_EQ(::mkfifo((d.path() / "fifo").c_str(), 0600), 0);
    fs::create_symlink(d.path() / "small", d.path() / "link");

    struct Case {
        const char* name;
        BoundedRead::Status status;
        std::string bytes;
    } cases[] = {
        {"small", BoundedRead::Status::ok, "hello"},
        {"link", BoundedRead::Status::ok, "hello"},  // the user's link is followed
        {"large", BoundedRead::Status::tooLarge, ""},
        {"folder", BoundedRead::Status::notRegular, ""},
        {"fifo", BoundedRead::Status::notRegular, ""},  // refused at once, not waited on
        {"absent", BoundedRead::Status::missing, ""},
    };
    for (const Case& c : cases) {
        const BoundedRead r = glimfen::base::readBounded((d.path() / c.name).string(), 64);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.bytes, c.bytes) << c.name;
    }
}

TEST(AtomicWrite, ReplacesTheNameNeverWhatItPointsAt)
{
    TempFolder d;
    const fs::path target = d.path() / "target", name = d.path() / "settings.json";
    writeText(target, "theirs");
    fs::create_symlink(target, name);

    const AtomicWrite w = glimfen::base::writeAtomically(name.string(), "ours", 0640);
    ASSERT_TRUE(w);
    EXPECT_FALSE(fs::is_symlink(name));
    EXPECT_EQ(readText(name), "ours");
    EXPECT_EQ(readText(target), "theirs");
    EXPECT_EQ(fs::status(name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(w.written.st_size, 4);

    // A folder at the name: the write fails at the rename and leaves no temporary file.
    fs::create_directory(d.path() / "folder");
    const AtomicWrite f = glimfen::base::writeAtomically((d.path() / "folder").string(), "x", 0600);
    EXPECT_FALSE(f);
    EXPECT_EQ(f.failed, AtomicWrite::Stage::rename);
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path()), fs::directory_iterator()), 3);  // target, name, folder
}
