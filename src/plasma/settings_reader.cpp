/*
 * Keeps one thread asleep until request() raises a flag, then reads the file and, if it changed,
 * posts the content to m_receiver. m_mutex guards the flags and the parse count but is not held
 * during the reading, so callers of request() and parses() do not wait for the disk.
 */
#include "plasma/settings_reader.h"

#include <pthread.h>

#include <QMetaObject>

namespace glimfen::plasma {

SettingsReader::SettingsReader(std::string path, std::function<void(QJsonObject)> delivered)
    : m_reader(std::move(path)), m_delivered(std::move(delivered))
{
    // Started in the body, once every member that run() uses has been built.
    m_thread = std::thread([this] { run(); });
}

SettingsReader::~SettingsReader()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    // Readings still posted to m_receiver go with it.
}

void SettingsReader::request()
{
    {
        std::lock_guard lock(m_mutex);
        m_wanted = true;
    }
    m_wake.notify_one();
}

int SettingsReader::parses() const
{
    std::lock_guard lock(m_mutex);
    return m_parses;
}

void SettingsReader::run()
{
    pthread_setname_np(pthread_self(), "glimfen-settings");
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_wanted || m_stop; });
            // Stopping wins over a waiting request, so the destructor's join() waits for no
            // further reading.
            if (m_stop)
                return;
            // Lowered before the reading: a request made during it raises the flag again and
            // brings another pass, so a late change is not missed.
            m_wanted = false;
        }
        std::optional<QJsonObject> reading = m_reader.readIfChanged();
        {
            std::lock_guard lock(m_mutex);
            m_parses = m_reader.parses();
        }
        if (!reading)
            continue;
        QMetaObject::invokeMethod(
            &m_receiver, [this, content = std::move(*reading)]() mutable { m_delivered(std::move(content)); },
            Qt::QueuedConnection);
    }
}

} // namespace glimfen::plasma
