// What every test binary on the embedded engine needs, compiled into each one
// that links test_support (an interface source of that library):
// - the locale a program's windows take at start (UTF-8 here), before the
//   engine is first used: the engine reads file names in its encoding and
//   keeps the one it met first;
// - the engine shut down after the last test (it keeps threads and lock
//   files), for GoogleTest binaries; Qt Test binaries call
//   shutdownDatabaseEngine() in their cleanupTestCase().

#include <gtest/gtest.h>

#include <clocale>

#include "store/database.h"

namespace mirvaly::test {
namespace {

class EngineShutdown : public ::testing::Environment {
public:
    void TearDown() override { shutdownDatabaseEngine(); }
};

[[maybe_unused]] const bool kLocaleSet = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
[[maybe_unused]] const auto* const kEngineShutdown =
    ::testing::AddGlobalTestEnvironment(new EngineShutdown);

}  // namespace
}  // namespace mirvaly::test
