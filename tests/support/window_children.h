#pragma once

// Window tests find controls by their design names (objectName).

#include <QAction>
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace mirvaly::test {

// The child of `window` named `name`, or null with a warning that names the
// control, so that the check that fails on it says which one is missing.
template <typename T>
T* child(const QObject* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

inline QAction* action(const QObject* window, const char* name) {
    return child<QAction>(window, name);
}

}  // namespace mirvaly::test
