#pragma once

// The keyboard layout, read and switched by the viewer around its text work
// (it switches to Russian, "00000419", and restores the saved name). Layout
// names are eight hexadecimal digits.

#include <memory>
#include <string>

namespace mirvaly {

inline constexpr const char* kRussianLayout = "00000419";

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    virtual std::string activeLayoutName() = 0;
    // Loads and activates the layout; false when the platform cannot.
    virtual bool activate(const std::string& name) = 0;
};

// The platform's layouts. Where layouts cannot be loaded by name (everything
// but Windows) it only records the name last activated, so that reading and
// restoring round-trip and nothing else changes.
std::unique_ptr<KeyboardLayout> systemKeyboardLayout();

// Russian input for the length of a scope, as copying and printing want it:
// on entry the active layout's name is read and "00000419" activated; when
// the scope ends, however it ends, the name read is activated again. A
// platform that gives no name has nothing restored.
class RussianLayoutScope {
public:
    explicit RussianLayoutScope(KeyboardLayout& layout);
    ~RussianLayoutScope();
    RussianLayoutScope(const RussianLayoutScope&) = delete;
    RussianLayoutScope& operator=(const RussianLayoutScope&) = delete;

    const std::string& savedName() const { return m_saved; }

private:
    KeyboardLayout& m_layout;
    std::string m_saved;
};

}  // namespace mirvaly
