/*
 * Makes a component owned by Application whose destructor runs a check, so the check happens while
 * the application frees its components at the program's end, and a failed check ends the process
 * with code 2.
 */
#include "tests/support/end_check.h"

#include "platform/vcl/forms.h"

#include <cstdio>
#include <cstdlib>

namespace support {
namespace {

class TEndCheck : public TComponent {
public:
  explicit TEndCheck(std::function<bool()> holds)
      : TComponent(Application), holds_(std::move(holds)) {}
  ~TEndCheck() override {
    // When the check holds, destruction goes on as usual.
    if (holds_())
      return;
    std::fputs("a check at the program's end failed\n", stderr);
    std::fflush(stderr);
    // _Exit skips atexit handlers and static destructors, so code 2 stands whatever the rest of
    // the ending would do; it need not flush stdio, hence the flush before it.
    std::_Exit(2);
  }

private:
  std::function<bool()> holds_;
};

} // namespace

// Not deleted here: Application owns and frees the component.
void CheckAtEnd(std::function<bool()> holds) { new TEndCheck(std::move(holds)); }

} // namespace support
