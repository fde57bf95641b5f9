// The signals by which a session, a host or a terminal ends a program (SIGTERM, SIGINT,
// SIGHUP) end the application as the end of a session does on the platform: the event loop
// and any modal dialog stop, the forms are destroyed, and the process then ends by the same
// signal, so whoever sent it sees the usual exit status.
#pragma once

#include <memory>

namespace vcl {

class TerminationSignals {
public:
  // Catches the signals until destroyed; the application must exist.
  TerminationSignals();
  // Ends the process by the caught signal, if one came.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals &) = delete;
  TerminationSignals &operator=(const TerminationSignals &) = delete;

private:
  struct Notifier;
  std::unique_ptr<Notifier> notifier_;
};

} // namespace vcl
