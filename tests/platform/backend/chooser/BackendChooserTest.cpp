/*
 * Checks which backend the environment selects: a table pairs NYX_BACKEND and DISPLAY values with
 * the name expected, and an unknown name must throw an error that quotes it. The factory takes no
 * arguments, so each test sets the variables through scoped guards before calling it, and the
 * guards put the old values back.
 */
#include "platform/backend/chooser/BackendChooser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

namespace nyx {
namespace {

// Sets or clears an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : FName(name) {
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) FOld = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (FOld)
      setenv(FName, FOld->c_str(), 1);
    else
      unsetenv(FName);
  }

 private:
  const char* FName;
  // Empty means the variable was unset, which differs from set to an empty string.
  std::optional<std::string> FOld;
};

TEST(BackendChooser, EnvironmentNamesTheBackend) {
  struct Case {
    const char* Backend;  // NYX_BACKEND, nullptr = unset
    const char* Display;  // DISPLAY, nullptr = unset
    const char* Expected;
  };
  const Case cases[] = {
      {"headless", nullptr, "headless"},
      {"headless", ":99", "headless"},
      {nullptr, nullptr, "headless"},
      {"", "", "headless"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Backend ? c.Backend : "(unset)") + " / " +
                 (c.Display ? c.Display : "(unset)"));
    ScopedEnv backend("NYX_BACKEND", c.Backend);
    ScopedEnv display("DISPLAY", c.Display);
    EXPECT_STREQ(CreateBackendFromEnvironment()->Name(), c.Expected);
  }
}

TEST(BackendChooser, UnknownNameIsRefusedWithTheName) {
  ScopedEnv backend("NYX_BACKEND", "gdi-on-paper");
  try {
    CreateBackendFromEnvironment();
    FAIL() << "an unknown backend was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("\"gdi-on-paper\""), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace nyx
