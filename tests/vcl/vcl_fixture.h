// A running application for one test, with the message boxes logged to a temporary file.
#pragma once

#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class VclTest : public ::testing::Test {
protected:
  VclTest() : log_(support::FreshFolder("vcl_messages") / "messages.log") {
    setenv(vcl::kMessageLogVariable, log_.c_str(), 1);
  }
  ~VclTest() override { unsetenv(vcl::kMessageLogVariable); }

  // The logged boxes, as UTF-8: one line per box, caption, tab, text.
  std::string Messages() const { return support::ReadFile(log_); }

  std::filesystem::path log_;
  vcl::ApplicationScope scope_;
};
