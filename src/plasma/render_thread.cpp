#include "plasma/render_thread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace glimfen::plasma {

namespace {

thread_local bool t_renderThread = false;

class Loop final : public QThread {
public:
    explicit Loop(QObject* target) : m_target(target) {}

protected:
    void run() override
    {
        t_renderThread = true;
        exec();
        delete m_target;
    }

private:
    QObject* m_target;
};

// The render thread that ended last (or is ending): the next one waits for it, and the
// application for the last one as it goes (before the driver's libraries are finalised
// at the process's exit, which the ending thread may still be using).
std::shared_ptr<QThread> g_ending;

void waitForTheEnding()
{
    if (g_ending)
        g_ending->wait();
}

struct WaitAtExit {
    ~WaitAtExit() { waitForTheEnding(); }
} g_waitAtExit;

} // namespace

RenderThread::RenderThread(std::function<void()> last) : m_target(new QObject), m_last(std::move(last))
{
    static const bool waited = [] {
        qAddPostRoutine(waitForTheEnding);
        return true;
    }();
    (void)waited;
    auto loop = std::make_shared<Loop>(m_target);
    loop->setObjectName(QStringLiteral("glimfen-render"));
    m_target->moveToThread(loop.get());
    std::shared_ptr<QThread> previous = std::move(g_ending);
    m_thread = loop;
    loop->start();
    if (previous)
        post([previous]() mutable {
            previous->wait();
            // The finished thread's object is let go on the GUI thread, which made it.
            toGui([ended = std::move(previous)] {});
        });
}

RenderThread::~RenderThread()
{
    post([last = std::move(m_last)] {
        if (last)
            last();
        QThread::currentThread()->quit();
    });
    g_ending = std::move(m_thread);
}

void RenderThread::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(m_target, std::move(task), Qt::QueuedConnection);
}

void RenderThread::toGui(std::function<void()> task)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

bool RenderThread::current()
{
    return t_renderThread;
}

} // namespace glimfen::plasma
