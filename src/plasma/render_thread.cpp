#include "plasma/render_thread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace glimfen::plasma {

namespace {

class Loop final : public QThread {
public:
    explicit Loop(QObject* target) : m_target(target) {}

protected:
    void run() override
    {
        exec();
        delete m_target;
    }

private:
    QObject* m_target;
};

// The render thread that ended last (or is ending): the next one waits for it, and the
// application for the last one as it goes (before the driver's libraries are finalised
// at the process's exit, which the ending thread may still be using). Never destroyed
// itself, so that a hub that goes during the process's exit still finds it.
std::shared_ptr<QThread>& ending()
{
    static auto* last = new std::shared_ptr<QThread>;
    return *last;
}

void waitForTheEnding()
{
    if (ending())
        ending()->wait();
}

} // namespace

RenderThread::RenderThread(std::function<void()> last) : m_target(new QObject), m_last(std::move(last))
{
    static const bool waited = [] {
        qAddPostRoutine(waitForTheEnding);
        return true;
    }();
    (void)waited;
    // Whoever lets the thread's object go last waits for the thread first (it has ended
    // by then, but during the process's exit).
    std::shared_ptr<Loop> loop(new Loop(m_target), [](Loop* l) {
        l->wait();
        delete l;
    });
    loop->setObjectName(QStringLiteral("glimfen-render"));
    m_target->moveToThread(loop.get());
    std::shared_ptr<QThread> previous = std::move(ending());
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
    // Without an application (the process exiting) there is no GUI thread to keep going.
    if (!QCoreApplication::instance())
        m_thread->wait();
    ending() = std::move(m_thread);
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

} // namespace glimfen::plasma
