// Giving back a library's pages, on real mappings of real files: a clean read-only
// mapping leaves the resident set and reads the same after; a mapping that was written
// (as a library's relocated data is, before it is made read-only) keeps its pages and what
// was written; a file not chosen is left alone.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/resident_pages.h"
#include "support/temp_folder.h"

using glimfen::testing::TempFolder;
using glimfen::testing::writeText;

namespace {

constexpr std::size_t fileBytes = 64 * 1024;

// The resident KiB of the mapping that starts at `at` (/proc/self/smaps); -1 when none does.
long residentKib(const void* at)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long start = 0, end = 0;
        if (line.find(':') > line.find(' ') && std::sscanf(line.c_str(), "%llx-%llx", &start, &end) == 2) {
            inside = start == reinterpret_cast<std::uintptr_t>(at);
            continue;
        }
        long kib = 0;
        if (inside && std::sscanf(line.c_str(), "Rss: %ld kB", &kib) == 1)
            return kib;
    }
    return -1;
}

struct MappedFile {
    MappedFile(const std::string& path, int prot)
    {
        const int fd = ::open(path.c_str(), O_RDONLY);
        bytes = static_cast<char*>(::mmap(nullptr, fileBytes, prot, MAP_PRIVATE, fd, 0));
        ::close(fd);
    }
    ~MappedFile() { ::munmap(bytes, fileBytes); }
    // Reads every page; returns a sum of the bytes, so the reads are not left out.
    unsigned touch() const
    {
        unsigned sum = 0;
        const volatile char* read = bytes;
        for (std::size_t i = 0; i < fileBytes; i += 512)
            sum += static_cast<unsigned char>(read[i]);
        return sum;
    }
    char* bytes = nullptr;
};

} // namespace

TEST(ResidentPages, DropsOnlyCleanReadOnlyMappingsOfTheChosenFiles)
{
    TempFolder d;
    std::string content(fileBytes, '\0');
    for (std::size_t i = 0; i < fileBytes; ++i)
        content[i] = static_cast<char>('a' + i % 23);
    const std::string chosen = (d.path() / "libchosen.so").string();
    const std::string other = (d.path() / "libother.so").string();
    writeText(chosen, content);
    writeText(other, content);

    MappedFile code(chosen, PROT_READ);
    // Written, then made read-only: the way the loader leaves a library's relocated data.
    MappedFile relocated(chosen, PROT_READ | PROT_WRITE);
    relocated.bytes[100] = '#';
    ASSERT_EQ(::mprotect(relocated.bytes, fileBytes, PROT_READ), 0);
    MappedFile notChosen(other, PROT_READ);
    ASSERT_NE(code.bytes, MAP_FAILED);
    ASSERT_NE(relocated.bytes, MAP_FAILED);
    ASSERT_NE(notChosen.bytes, MAP_FAILED);
    const unsigned sum = code.touch();
    relocated.touch();
    notChosen.touch();

    const auto files = glimfen::base::mappedFiles();
    EXPECT_EQ(files.count(chosen), 1u);
    EXPECT_EQ(files.count(other), 1u);
    ASSERT_EQ(residentKib(code.bytes), 64);
    const long relocatedKib = residentKib(relocated.bytes);
    ASSERT_GT(relocatedKib, 0);
    ASSERT_EQ(residentKib(notChosen.bytes), 64);

    const std::size_t dropped = glimfen::base::dropFilePages([&](const std::string& path) { return path == chosen; });

    EXPECT_EQ(dropped, 64u);
    EXPECT_EQ(residentKib(code.bytes), 0);
    EXPECT_EQ(residentKib(relocated.bytes), relocatedKib);
    EXPECT_EQ(residentKib(notChosen.bytes), 64);
    // Read again from the file: the same bytes; the written copy keeps what was written.
    EXPECT_EQ(code.touch(), sum);
    EXPECT_EQ(std::string(code.bytes, fileBytes), content);
    EXPECT_EQ(relocated.bytes[100], '#');
    EXPECT_EQ(relocated.bytes[101], content[101]);
}

TEST(ResidentPages, MappedFilesForgetsAnUnmappedFile)
{
    TempFolder d;
    const std::string path = (d.path() / "libgone.so").string();
    writeText(path, std::string(fileBytes, 'x'));
    {
        MappedFile m(path, PROT_READ);
        ASSERT_NE(m.bytes, MAP_FAILED);
        EXPECT_EQ(glimfen::base::mappedFiles().count(path), 1u);
    }
    EXPECT_EQ(glimfen::base::mappedFiles().count(path), 0u);
}
