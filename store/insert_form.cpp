/*
 * Prepares an INSERT with markers once and runs it for each row of values. prepare records which
 * parameters the statement describes as BLOB. execute calls describe only when fits says the
 * current layout cannot hold the row, then fill writes the values into the message buffer the
 * engine reads. m_slots carries each parameter's kind, room and offsets, shared by all three
 * steps.
 */
#include "store/insert_form.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace mirvaly {

namespace {

using namespace Firebird;
using namespace firebird_api;

// Largest VARCHAR length a text parameter gets; describe refuses any longer value.
constexpr unsigned kMaxVarchar = 32765;
// Room for texts is given in powers of two from this up, so that a form's
// format settles after its first few rows.
constexpr unsigned kLeastRoom = 16;
// A format with more room than this gives each text its exact length instead.
constexpr unsigned kRoomyMessage = 65535;
constexpr unsigned kCharsetNone = 0;  // CS_NONE: bytes as they are
constexpr short kNull = -1;

// An integer bound to a BLOB parameter goes as text too, so only an integer for a non-BLOB
// parameter travels as BIGINT.
bool travelsAsText(const Value& v, bool toBlob) {
    return toBlob || v.kind() != Value::Kind::Integer;
}

// Texts and blobs as their bytes, anything else as the text it reads as.
size_t textSize(const Value& v) {
    if (v.kind() == Value::Kind::Text || v.kind() == Value::Kind::Blob)
        return v.bytes().size();
    return v.asText().size();
}

// The layout is a two-byte length and then the bytes. Callers keep the size within the slot's
// room, as fits and describe check with textSize.
void writeText(unsigned char* field, const std::string& bytes) {
    const auto length = static_cast<unsigned short>(bytes.size());
    std::memcpy(field, &length, sizeof length);
    std::memcpy(field + sizeof length, bytes.data(), bytes.size());
}

}  // namespace

std::unique_ptr<InsertForm> InsertForm::prepare(IAttachment* attachment, ITransaction* transaction,
                                                const std::string& shape, int dialect) {
    Status status;
    IStatement* statement = nullptr;
    try {
        statement = attachment->prepare(
            status.get(), transaction, static_cast<unsigned>(shape.size()), shape.data(),
            static_cast<unsigned>(dialect), IStatement::PREPARE_PREFETCH_METADATA);
        // A statement of another type is freed and reported as null, the same as one that fails to
        // prepare.
        if (statement->getType(status.get()) != isc_info_sql_stmt_insert) {
            freeStatement(statement);
            return nullptr;
        }
        Ref<IMessageMetadata> described(statement->getInputMetadata(status.get()));
        std::vector<Slot> slots(described->getCount(status.get()));
        for (unsigned i = 0; i < slots.size(); ++i)
            slots[i].toBlob = described->getType(status.get(), i) == SQL_BLOB;
        return std::unique_ptr<InsertForm>(new InsertForm(statement, std::move(slots)));
    } catch (const FbException&) {
        if (statement)
            statement->release();
        return nullptr;
    }
}

InsertForm::InsertForm(IStatement* statement, std::vector<Slot> slots)
    : m_statement(statement), m_slots(std::move(slots)) {}

InsertForm::~InsertForm() {
    m_format.reset();
    freeStatement(m_statement);
}

void InsertForm::execute(ThrowStatusWrapper* status, ITransaction* transaction,
                         const std::vector<Value>& values) {
    // Only a row the current layout cannot hold costs a describe. A NULL fits any slot, since only
    // its flag is written.
    if (!fits(values))
        describe(status, values);
    fill(values);
    m_statement->execute(status, transaction, m_format.get(), m_message.data(), nullptr, nullptr);
}

bool InsertForm::fits(const std::vector<Value>& values) const {
    if (!m_format || values.size() != m_slots.size())
        return false;
    for (size_t i = 0; i < values.size(); ++i) {
        const Value& v = values[i];
        const Slot& s = m_slots[i];
        if (v.isNull())
            continue;
        // A value fits when it travels as the slot was laid out and, as text, needs no more room.
        // A slot of room 32 takes a 20-byte text but not a 40-byte one.
        if (travelsAsText(v, s.toBlob) != s.asText || (s.asText && textSize(v) > s.room))
            return false;
    }
    return true;
}

// A format for these values: BIGINT for integers, VARCHAR with room to
// spare for texts (their exact length when that room would make the message
// too long).
void InsertForm::describe(ThrowStatusWrapper* status, const std::vector<Value>& values) {
    // A count mismatch throws before any slot is changed.
    if (values.size() != m_slots.size())
        throw DatabaseError("The statement has " + std::to_string(m_slots.size()) +
                            " parameters, " + std::to_string(values.size()) + " given.");
    size_t total = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        Slot& s = m_slots[i];
        s.asText = travelsAsText(values[i], s.toBlob);
        if (!s.asText)
            continue;
        const size_t n = textSize(values[i]);
        if (n > kMaxVarchar)
            throw DatabaseError("Parameter " + std::to_string(i + 1) + " is longer than " +
                                std::to_string(kMaxVarchar) + " bytes.");
        // Room rounds up to a power of two, from 16 to at most 32765. A 20-byte text gets 32 and a
        // 5-byte one 16, so rows of similar lengths reuse the layout.
        s.room =
            std::min(std::bit_ceil(std::max(static_cast<unsigned>(n), kLeastRoom)), kMaxVarchar);
        total += s.room;
    }
    Ref<IMessageMetadata> described(m_statement->getInputMetadata(status));
    Ref<IMetadataBuilder> builder(described->getBuilder(status));
    for (size_t i = 0; i < values.size(); ++i) {
        Slot& s = m_slots[i];
        const auto index = static_cast<unsigned>(i);
        // When the rounded rooms sum past 65535, each text slot takes its exact length, so this
        // layout fits only texts no longer than these.
        if (s.asText && total > kRoomyMessage)
            s.room = static_cast<unsigned>(textSize(values[i]));
        builder->setType(status, index, s.asText ? SQL_VARYING : SQL_INT64);
        builder->setLength(status, index, s.asText ? s.room : sizeof(ISC_INT64));
        builder->setScale(status, index, 0);
        builder->setSubType(status, index, 0);
        if (s.asText)
            builder->setCharSet(status, index, kCharsetNone);
    }
    // The message buffer is rebuilt zeroed for the new layout, and each slot takes its data and
    // null-flag offsets from it.
    m_format.reset(builder->getMetadata(status));
    m_message.assign(m_format->getMessageLength(status), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        const auto index = static_cast<unsigned>(i);
        m_slots[i].offset = m_format->getOffset(status, index);
        m_slots[i].nullOffset = m_format->getNullOffset(status, index);
    }
}

void InsertForm::fill(const std::vector<Value>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        const Value& v = values[i];
        const Slot& s = m_slots[i];
        // The flag is written for every slot, so a NULL after a value in the previous row marks
        // the slot null again.
        const short nullFlag = v.isNull() ? kNull : 0;
        std::memcpy(m_message.data() + s.nullOffset, &nullFlag, sizeof nullFlag);
        unsigned char* field = m_message.data() + s.offset;
        if (v.isNull()) {
            continue;
        } else if (!s.asText) {
            const ISC_INT64 n = v.asInteger();
            std::memcpy(field, &n, sizeof n);
        } else if (v.kind() == Value::Kind::Text || v.kind() == Value::Kind::Blob) {
            writeText(field, v.bytes());
        } else {
            writeText(field, v.asText());
        }
    }
}

}  // namespace mirvaly
