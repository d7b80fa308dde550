#include "tests/support/engine_environment.h"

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
