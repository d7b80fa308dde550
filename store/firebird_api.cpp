/*
 * Wraps the engine's master interface, turns a failed status into a DatabaseError with trailing
 * newlines and NULs trimmed, and frees statements, falling back to releasing the handle when the
 * free throws.
 */
#include "store/firebird_api.h"

#include <algorithm>
#include <string>

#include "common/codec.h"

namespace mirvaly::firebird_api {

using namespace Firebird;

IMaster* master() {
    static IMaster* m = fb_get_master_interface();
    return m;
}

DatabaseError toError(IStatus* status) {
    char buf[4096];
    unsigned n = master()->getUtilInterface()->formatStatus(buf, sizeof buf, status);
    // The length is capped at the buffer's size so the copy never reads past it, whatever n says.
    std::string text(buf, std::min<unsigned>(n, sizeof buf));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
        text.pop_back();
    return DatabaseError(systemTextToCp1251(text),
                         static_cast<int>(isc_sqlcode(status->getErrors())));
}

void freeStatement(IStatement* statement) {
    Status s;
    try {
        statement->free(s.get());
    } catch (const FbException&) {
        statement->release();
    }
}

}  // namespace mirvaly::firebird_api
