/*
 * Recodes an exception's text for display, passing a UserVisibleError's through unchanged since it
 * is already Windows-1251.
 */
#include "common/error_text.h"

#include "common/codec.h"
#include "common/user_visible_error.h"

namespace mirvaly {

std::string errorText(const std::exception& error) {
    if (dynamic_cast<const UserVisibleError*>(&error))
        return error.what();
    return systemTextToCp1251(error.what());
}

}  // namespace mirvaly
