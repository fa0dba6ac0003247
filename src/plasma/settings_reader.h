#pragma once
// The settings file read on a thread of its own, for code on the GUI thread of another
// program (plasmashell): a large or broken desktop.json costs that thread nothing, and
// the file is never locked, moved aside or written from here (settings/store_file.h,
// StoreReader). Each reading that differs from the last is handed to `delivered` on the
// thread that made the reader, from its event loop.
//
// The reader's thread lives as long as the reader; the destructor waits for a reading
// under way, which takes no lock and never sleeps.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <QJsonObject>
#include <QObject>

#include "settings/store_file.h"

namespace glimfen::plasma {

class SettingsReader {
public:
    SettingsReader(std::string path, std::function<void(QJsonObject)> delivered);
    ~SettingsReader();
    SettingsReader(const SettingsReader&) = delete;
    SettingsReader& operator=(const SettingsReader&) = delete;

    // Reads the file again soon: requests made while a reading is under way are one more.
    void request();
    // Times the file's bytes were parsed so far (one per change of what it holds).
    int parses() const;

private:
    void run();

    StoreReader m_reader; // the reader's thread only, but parses()
    std::function<void(QJsonObject)> m_delivered;
    QObject m_receiver; // on the maker's thread: readings are posted to it
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_wanted = false;
    bool m_stop = false;
    int m_parses = 0;
    std::thread m_thread;
};

} // namespace glimfen::plasma
