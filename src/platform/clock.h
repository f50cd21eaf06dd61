#pragma once
// Time comes from a Clock so that timers and stamps can be driven from outside.
#include <QDateTime>
#include <QElapsedTimer>

namespace zel {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual QDateTime nowUtc() const = 0;
    virtual QDateTime nowLocal() const = 0;
    virtual qint64 monotonicMs() const = 0;
};

class SystemClock : public Clock {
  public:
    SystemClock() { timer_.start(); }
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
    QDateTime nowLocal() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return timer_.elapsed(); }

  private:
    QElapsedTimer timer_;
};

} // namespace zel
