#include "common/qt_platform.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>

#include "common/qt_text.h"

namespace mirvaly {

void pumpQtEvents() {
    QCoreApplication::processEvents();
}

std::string localeShortDate(const Date& date) {
    return fromQString(
        QLocale::system().toString(QDate(date.year, date.month, date.day), QLocale::ShortFormat));
}

}  // namespace mirvaly
