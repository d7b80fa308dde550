/*
 * Thin wrappers over Qt's event loop and default locale; localeShortDate uses a
 * default-constructed QLocale, so it follows whatever useProgramLocale set.
 */
#include "common/qt_platform.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>

#include "common/qt_text.h"

namespace mirvaly {

void pumpQtEvents() {
    QCoreApplication::processEvents();
}

void useProgramLocale() {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

std::string localeShortDate(const Date& date) {
    return fromQString(
        QLocale().toString(QDate(date.year, date.month, date.day), QLocale::ShortFormat));
}

}  // namespace mirvaly
