// Giving back a library's pages, on real mappings of real files: the pages a clean
// read-only mapping brought in since the snapshot leave the resident set and read the same
// after, those resident then stay; a mapping made since gives back all of its pages; a
// mapping that was written (as a library's relocated data is, before it is made read-only)
// keeps its pages and what was written.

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

using glimfen::base::ResidentFilePages;
using glimfen::testing::TempFolder;
using glimfen::testing::writeText;

namespace {

// Touching the first 64 KiB of a mapping brings in more than that: the kernel's fault-around
// window, or the whole page-cache folio the file's pages sit in (up to 2 MiB with large
// folios). The file is four times that, so most of it stays out until read; how much came in
// is measured, not assumed.
constexpr std::size_t fileBytes = 8 * 1024 * 1024;
constexpr long fileKib = long(fileBytes / 1024);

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
    // Reads every page of the first `length` bytes; returns a sum of the bytes, so the reads
    // are not left out.
    unsigned touch(std::size_t length = fileBytes) const
    {
        unsigned sum = 0;
        const volatile char* read = bytes;
        for (std::size_t i = 0; i < length; i += 512)
            sum += static_cast<unsigned char>(read[i]);
        return sum;
    }
    char* bytes = nullptr;
};

} // namespace

TEST(ResidentPages, DropsThePagesBroughtInSinceTheSnapshotFromCleanMappings)
{
    TempFolder d;
    std::string content(fileBytes, '\0');
    for (std::size_t i = 0; i < fileBytes; ++i)
        content[i] = static_cast<char>('a' + i % 23);
    const std::string older = (d.path() / "libolder.so").string();
    const std::string newer = (d.path() / "libnewer.so").string();
    writeText(older, content);
    writeText(newer, content);

    MappedFile code(older, PROT_READ);
    ASSERT_NE(code.bytes, MAP_FAILED);
    code.touch(64 * 1024);
    const long atSnapshotKib = residentKib(code.bytes);
    ASSERT_GE(atSnapshotKib, 64);
    ASSERT_LE(atSnapshotKib, fileKib / 4);

    const ResidentFilePages before = ResidentFilePages::now();

    const unsigned sum = code.touch();
    // Written, then made read-only: the way the loader leaves a library's relocated data.
    MappedFile relocated(newer, PROT_READ | PROT_WRITE);
    ASSERT_NE(relocated.bytes, MAP_FAILED);
    relocated.bytes[100] = '#';
    ASSERT_EQ(::mprotect(relocated.bytes, fileBytes, PROT_READ), 0);
    relocated.touch();
    MappedFile opened(newer, PROT_READ);
    ASSERT_NE(opened.bytes, MAP_FAILED);
    opened.touch();
    ASSERT_EQ(residentKib(code.bytes), fileKib);
    ASSERT_EQ(residentKib(opened.bytes), fileKib);
    const long relocatedKib = residentKib(relocated.bytes);
    ASSERT_GT(relocatedKib, 0);

    const std::size_t dropped = before.dropSince();

    EXPECT_EQ(residentKib(code.bytes), atSnapshotKib) << "the pages resident at the snapshot stay";
    EXPECT_EQ(residentKib(opened.bytes), 0) << "a mapping made since gives all back";
    EXPECT_EQ(residentKib(relocated.bytes), relocatedKib) << "a written mapping keeps its pages";
    EXPECT_GE(long(dropped), fileKib - atSnapshotKib + fileKib);
    // Read again from the file: the same bytes; the written copy keeps what was written.
    EXPECT_EQ(code.touch(), sum);
    EXPECT_EQ(std::string(code.bytes, fileBytes), content);
    EXPECT_EQ(std::string(opened.bytes, fileBytes), content);
    EXPECT_EQ(relocated.bytes[100], '#');
    EXPECT_EQ(relocated.bytes[101], content[101]);
}
