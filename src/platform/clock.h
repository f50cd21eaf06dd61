#pragma once
// Time comes from a Clock so that timers and stamps can be driven by tests.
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

class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime utc = QDateTime(QDate(2026, 12, 14), QTime(10, 15, 0), Qt::UTC))
        : utc_(std::move(utc)) {}
    QDateTime nowUtc() const override { return utc_; }
    QDateTime nowLocal() const override { return utc_.toLocalTime(); }
    qint64 monotonicMs() const override { return mono_; }
    void setUtc(const QDateTime& t) { utc_ = t; }
    void advanceMs(qint64 ms) {
        mono_ += ms;
        utc_ = utc_.addMSecs(ms);
    }

private:
    QDateTime utc_;
    qint64 mono_ = 0;
};

} // namespace zel
