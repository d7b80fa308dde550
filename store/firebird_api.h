#pragma once

// The store's own helpers around the Firebird OO API, shared by the files
// that talk to the engine (database.cpp, insert_form.cpp). Not part of the
// store's vocabulary: nothing outside store/ includes this.

#include <firebird/Interface.h>

#include "store/database_error.h"

namespace mirvaly::firebird_api {

Firebird::IMaster* master();

// The engine's own text for a failed status vector, lines joined by "\n", in
// Windows-1251: the engine writes file paths and messages in the system's
// encoding, while stored values it quotes come as the bytes they are.
DatabaseError toError(Firebird::IStatus* status);

// Runs `body`, turning the engine's exceptions into DatabaseError.
template <typename F>
auto guarded(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const Firebird::FbException& e) {
        throw toError(e.getStatus());
    }
}

// A status wrapper that throws FbException, with its status object owned.
class Status {
public:
    Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}
    ~Status() { m_status->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator->() { return &m_wrapper; }
    Firebird::ThrowStatusWrapper* get() { return &m_wrapper; }

private:
    Firebird::IStatus* m_status;
    Firebird::ThrowStatusWrapper m_wrapper;
};

inline void drop(Firebird::IReferenceCounted* p) {
    p->release();
}
inline void drop(Firebird::IDisposable* p) {
    p->dispose();
}

// Releases a reference-counted interface when the scope ends; the normal
// path ends the object properly first (free, close, commit ...).
template <typename T>
class Ref {
public:
    explicit Ref(T* p = nullptr) : m_p(p) {}
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void reset(T* p = nullptr) {
        if (m_p)
            drop(m_p);
        m_p = p;
    }
    T* detach() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

private:
    T* m_p;
};

// Frees a prepared statement; when the engine refuses, the handle is let go.
void freeStatement(Firebird::IStatement* statement);

}  // namespace mirvaly::firebird_api
