/*
 * Keeps named strings and integers in a QSettings owned by the store, at the platform's default
 * location or in a caller's INI file. Reads convert stored text back to Windows-1251 and report a
 * missing or unparsable value as std::nullopt. Writes go into QSettings at once and are pushed to
 * storage by flush().
 */
#include "common/qsettings_config_store.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include "common/qt_text.h"

namespace mirvaly {

QSettingsConfigStore::QSettingsConfigStore()
#ifdef Q_OS_WIN
    : m_settings(std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostrelo"),
                                             QSettings::NativeFormat))
#else
    // Organisation "Ostrelo" without an application name is the file
    // Ostrelo.conf directly in the user's configuration folder.
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Ostrelo"), QString()))
#endif
{
}

QSettingsConfigStore::QSettingsConfigStore(const QString& iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

// Defined here rather than in the header because std::unique_ptr needs QSettings to be a complete
// type to delete it.
QSettingsConfigStore::~QSettingsConfigStore() = default;

std::optional<std::string> QSettingsConfigStore::readString(const std::string& name) {
    QVariant value = m_settings->value(toQString(name));
    if (!value.isValid())
        return std::nullopt;
    return fromQString(value.toString());
}

std::optional<int> QSettingsConfigStore::readInteger(const std::string& name) {
    QVariant value = m_settings->value(toQString(name));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    // Reading through text accepts both a stored number and decimal text with blanks around it: "
    // 42 " gives 42, while "12abc" gives nothing.
    int number = value.toString().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

void QSettingsConfigStore::writeString(const std::string& name, const std::string& value) {
    m_settings->setValue(toQString(name), toQString(value));
}

void QSettingsConfigStore::writeInteger(const std::string& name, int value) {
    m_settings->setValue(toQString(name), value);
}

void QSettingsConfigStore::flush() {
    m_settings->sync();
}

QString QSettingsConfigStore::location() const {
    return m_settings->fileName();
}

}  // namespace mirvaly
