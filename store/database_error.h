#pragma once

// The one error of the store: a failure of the database layer, with the
// engine's own message text. The text is Windows-1251, converted once where
// the store raises it (the engine writes file paths and its messages in the
// system's encoding), so it goes to the error box as it is.

#include <string>

#include "common/user_visible_error.h"

namespace mirvaly {

class DatabaseError : public UserVisibleError {
public:
    explicit DatabaseError(const std::string& cp1251Message, int sqlCode = 0)
        : UserVisibleError(cp1251Message), m_sqlCode(sqlCode) {}
    // The engine's SQL code; 0 for failures the store itself reports.
    int sqlCode() const { return m_sqlCode; }

private:
    int m_sqlCode;
};

}  // namespace mirvaly
