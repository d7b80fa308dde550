#pragma once

// One plain INSERT prepared once and run for each set of literals that the
// statements of its form carry (see store/literal_binding.h). Internal to the
// store (it speaks the Firebird OO API); Database::executeScriptData keeps
// one per form.
//
// The values travel in a message format made for the first of them and kept
// while later ones fit it (the same kinds, texts no longer than the room it
// gives), so each further row costs one execute and no calls to describe it.
// Texts travel as VARCHAR of character set NONE whatever the parameter's type,
// BLOB parameters included: the engine converts them, and makes the blob, as
// it does for the literal itself. An integer bound to a BLOB parameter goes
// as its decimal text.
//
// Engine failures throw Firebird::FbException, as the engine's calls do; a
// value the engine cannot map to its parameter fails before the statement
// starts.

#include <firebird/Interface.h>

#include <memory>
#include <string>
#include <vector>

#include "store/firebird_api.h"
#include "store/value.h"

namespace mirvaly {

class InsertForm {
public:
    // Null when `shape` does not prepare or is no INSERT.
    static std::unique_ptr<InsertForm> prepare(Firebird::IAttachment* attachment,
                                               Firebird::ITransaction* transaction,
                                               const std::string& shape, int dialect);
    ~InsertForm();
    InsertForm(const InsertForm&) = delete;
    InsertForm& operator=(const InsertForm&) = delete;

    // Runs the statement with `values` (Text or Integer, NULL allowed) bound
    // to its parameters in order. Throws DatabaseError when their number is
    // not the statement's.
    void execute(Firebird::ThrowStatusWrapper* status, Firebird::ITransaction* transaction,
                 const std::vector<Value>& values);

private:
    struct Slot {
        bool toBlob = false;  // the statement describes the parameter as BLOB
        bool asText = true;   // VARCHAR; otherwise BIGINT
        unsigned room = 0;    // the VARCHAR's length
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };

    InsertForm(Firebird::IStatement* statement, std::vector<Slot> slots);
    bool fits(const std::vector<Value>& values) const;
    void describe(Firebird::ThrowStatusWrapper* status, const std::vector<Value>& values);
    void fill(const std::vector<Value>& values);

    Firebird::IStatement* m_statement;
    std::vector<Slot> m_slots;
    firebird_api::Ref<Firebird::IMessageMetadata> m_format;
    std::vector<unsigned char> m_message;
};

}  // namespace mirvaly
