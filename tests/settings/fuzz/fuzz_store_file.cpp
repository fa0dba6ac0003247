// Any bytes as a settings file: the store reads it (or keeps it aside) without a crash,
// every typed read of every key answers, and a file it cannot read comes out empty.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QJsonObject>
#include <unistd.h>

#include "settings/defaults_store.h"
#include "settings/edge_strips.h"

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
    const auto parsed =
        DefaultsStore::parse(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    {
        const DefaultsStore store(file.string());
        const QJsonObject all = store.all();
        if (parsed ? all != *parsed : !all.isEmpty())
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
    // A file that did not parse was moved aside whole, not lost.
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
