#pragma once
// The event loop turned until something holds, for the test programs with a Qt
// application (link Qt6::Test).

#include <utility>

#include <QTest>

namespace glimfen::testing {

// Runs the event loop until done() holds or `ms` have passed; whether it holds at the end.
// The default leaves room for a loaded machine; a test that expects nothing to happen
// passes a shorter time of its own.
template <class F>
bool spinUntil(F&& done, int ms = 20000)
{
    return QTest::qWaitFor(std::forward<F>(done), ms);
}

// Runs the event loop for `ms`.
inline void spinFor(int ms)
{
    QTest::qWait(ms);
}

} // namespace glimfen::testing
