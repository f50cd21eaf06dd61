#pragma once
// The desktop's logout and shutdown (SIGTERM), Ctrl+C in a terminal (SIGINT) and a closed
// terminal (SIGHUP) end the program through its own close: the transmitter unkeyed first,
// every file saved, and no question left on screen waiting for an answer nobody will give.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace zel {

class SignalClose : public QObject {
    Q_OBJECT
  public:
    // `close` runs once, on the event loop, after every dialog waiting for an answer has been
    // sent away. Only one SignalClose may live at a time.
    explicit SignalClose(std::function<void()> close, QObject* parent = nullptr);
    ~SignalClose() override;

    bool installed() const { return notifier_ != nullptr; }
    // Once a signal has come: questions are no longer asked.
    bool ending() const { return ending_; }

  private:
    void onSignal();
    void finish(int attempts);

    std::function<void()> close_;
    QSocketNotifier* notifier_ = nullptr;
    bool ending_ = false;
};

} // namespace zel
