/*
 * Provides the platform's KeyboardLayout: on Windows one that calls the system layout functions,
 * elsewhere one that only remembers the last name. RussianLayoutScope reads the active name in its
 * constructor, activates Russian, and activates the saved name again in its destructor.
 */
#include "common/keyboard_layout.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace mirvaly {
namespace {

#ifdef _WIN32
class WindowsKeyboardLayout : public KeyboardLayout {
public:
    std::string activeLayoutName() override {
        char name[KL_NAMELENGTH] = {};
        // A failed read gives an empty name, which tells RussianLayoutScope to restore nothing.
        if (!GetKeyboardLayoutNameA(name))
            return {};
        return name;
    }
    bool activate(const std::string& name) override {
        return LoadKeyboardLayoutA(name.c_str(), KLF_ACTIVATE) != nullptr;
    }
};
#else
class RecordedKeyboardLayout : public KeyboardLayout {
public:
    std::string activeLayoutName() override { return m_name; }
    bool activate(const std::string& name) override {
        m_name = name;
        return true;
    }

private:
    // Starts as Russian, so a scope on this platform saves Russian and restores it.
    std::string m_name = kRussianLayout;
};
#endif

}  // namespace

std::unique_ptr<KeyboardLayout> systemKeyboardLayout() {
#ifdef _WIN32
    return std::make_unique<WindowsKeyboardLayout>();
#else
    return std::make_unique<RecordedKeyboardLayout>();
#endif
}

RussianLayoutScope::RussianLayoutScope(KeyboardLayout& layout)
    : m_layout(layout), m_saved(layout.activeLayoutName()) {
    m_layout.activate(kRussianLayout);
}

RussianLayoutScope::~RussianLayoutScope() {
    if (!m_saved.empty())
        m_layout.activate(m_saved);
}

}  // namespace mirvaly
