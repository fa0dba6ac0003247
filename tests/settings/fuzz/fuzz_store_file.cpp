// Any bytes as a settings file: the store reads it (or keeps it aside) without a crash,
// every typed read of every key answers, and a file that does not parse comes out as
// what can be recovered from it, which is also what is written back in its place.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QJsonObject>
#include <unistd.h>

#include "settings/defaults_store.h"
#include "settings/edge_strips.h"
#include "settings/store_file.h"

namespace fs = std::filesystem;
using glimfen::DefaultsStore;

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

const fs::path& folder()
{
    static const fs::path f = [] {
        std::string pattern = (fs::temp_directory_path() / "glimfen-fuzz-store-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        std::atexit([] { fs::remove_all(folder()); });
        return fs::path(pattern);
    }();
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qInstallMessageHandler(quiet);
    const fs::path file = folder() / "desktop.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  std::streamsize(size));
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto parsed = DefaultsStore::parse(bytes);
    const QJsonObject recovered = glimfen::StoreFile::recover(bytes);
    if (parsed && recovered != *parsed)
        std::abort();
    {
        const DefaultsStore store(file.string());
        const QJsonObject all = store.all();
        if (all != recovered)
            std::abort();
        for (auto it = all.begin(); it != all.end(); ++it) {
            const std::string key = it.key().toStdString();
            if (!store.object(key))
                std::abort();
            (void)store.text(key);
            (void)store.number(key);
            (void)store.integer(key);
            (void)store.boolean(key);
            if (const auto record = store.data(key))
                (void)glimfen::EdgeStrips::decode(*record);
        }
    }
    // A file that did not parse was moved aside whole, not lost, and what was recovered
    // from it stands in its place.
    if (!parsed && !recovered.isEmpty()) {
        std::ifstream in(file, std::ios::binary);
        const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (DefaultsStore::parse(QByteArray::fromStdString(back)) != recovered)
            std::abort();
    }
    int broken = 0;
    bool whole = true;
    for (const auto& e : fs::directory_iterator(folder())) {
        if (e.path().filename().string().rfind("desktop.json.broken-", 0) == 0) {
            ++broken;
            whole = whole && fs::file_size(e.path()) == size;
        }
        fs::remove(e.path());
    }
    if (broken != (parsed ? 0 : 1) || !whole)
        std::abort();
    return 0;
}
