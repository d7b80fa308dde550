/*
 * Builds the design font with an ordered list of sans-serif fallback families and installs it as
 * the application default.
 */
#include "common/design_font.h"

#include <QApplication>

namespace mirvaly {

QFont designFont() {
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    // setFamilies lets Qt try each family in turn when the ones before it are absent.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("Nimbus Sans")});
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void useDesignFont() {
    QApplication::setFont(designFont());
}

}  // namespace mirvaly
