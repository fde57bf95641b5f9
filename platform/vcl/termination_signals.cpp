#include "platform/vcl/termination_signals.h"

#include "platform/vcl/forms.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vcl {

namespace {

constexpr std::array<int, 3> EndingSignals{SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t caughtSignal = 0;
int wakeWrite = -1;

// Only notes the signal and wakes the event loop; the handler is then gone, so a second signal
// ends a program that no longer answers.
void OnEndingSignal(int number) {
  caughtSignal = number;
  const char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(wakeWrite, &byte, 1);
}

} // namespace

struct TerminationSignals::Notifier {
  std::array<int, 2> wake{-1, -1};
  std::unique_ptr<QSocketNotifier> notifier;
};

TerminationSignals::TerminationSignals() : notifier_(std::make_unique<Notifier>()) {
  // Without an event loop (no display) nothing would answer the wake-up.
  if (!QCoreApplication::instance() || ::pipe2(notifier_->wake.data(), O_CLOEXEC | O_NONBLOCK) != 0)
    return;
  wakeWrite = notifier_->wake[1];
  notifier_->notifier =
      std::make_unique<QSocketNotifier>(notifier_->wake[0], QSocketNotifier::Read);
  QObject::connect(notifier_->notifier.get(), &QSocketNotifier::activated, [this] {
    char byte = 0;
    while (::read(notifier_->wake[0], &byte, 1) > 0) {
    }
    if (Application)
      Application->Terminate();
    QCoreApplication::exit();
  });
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int number : EndingSignals)
    ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  for (int number : EndingSignals)
    std::signal(number, SIG_DFL);
  notifier_->notifier.reset();
  wakeWrite = -1;
  for (int end : notifier_->wake)
    if (end >= 0)
      ::close(end);
  if (caughtSignal != 0)
    std::raise(caughtSignal);
}

} // namespace vcl
