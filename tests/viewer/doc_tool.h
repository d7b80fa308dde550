#pragma once

// mirvaly-doc (MIRVALY_DOC_TOOL) run as a separate process on a test's store,
// which the test has closed: the engine lets one process at a time hold it.

#include <optional>
#include <string>
#include <vector>

#include "store/database.h"
#include "tests/support/process_run.h"
#include "tests/support/programme_inserters.h"

namespace mirvaly::test {

// `options` go before the store, `steps` after it.
inline ProcessRun runDoc(const std::string& storePath, std::vector<std::string> steps,
                         const std::vector<std::string>& options = {}) {
    steps.insert(steps.begin(), storePath);
    steps.insert(steps.begin(), options.begin(), options.end());
    return runProcess(MIRVALY_DOC_TOOL, steps);
}

// A programme's status as the tool left it in the store (UTF-8; nothing for
// NULL).
inline std::optional<std::string> storedStatus(const std::string& storePath, int64_t key) {
    auto db = Database::open(storePath);
    std::optional<std::string> status = statusOf(*db, key);
    db->close();
    return status;
}

}  // namespace mirvaly::test
