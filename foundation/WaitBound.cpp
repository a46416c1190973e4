#include "foundation/WaitBound.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <utility>

TWaitBound::TWaitBound(Clock::time_point deadline, std::function<void()> end, std::function<bool()> done)
    : m_deadline(deadline), m_end(std::move(end)), m_done(std::move(done))
{
    // Without an application no loop runs that could open a box: the waiting loop's own look at the clock suffices.
    if (!QCoreApplication::instance())
        return;
    m_timer = std::make_unique<QTimer>();
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        if (Clock::now() >= m_deadline) {
            if (!m_done || !m_done())
                endNow();
        } else // woken early by a coarse timer: the rest of the time
            m_timer->start(
                static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now()).count()));
    });
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    m_timer->start(static_cast<int>(std::clamp<long long>(left, 0, 24LL * 3600 * 1000)));
}

TWaitBound::~TWaitBound() = default;

void TWaitBound::disarm()
{
    m_end = nullptr;
    m_timer.reset();
}

void TWaitBound::endNow()
{
    m_ended = true;
    if (m_timer)
        m_timer->stop();
    if (auto end = std::exchange(m_end, nullptr))
        end();
}
