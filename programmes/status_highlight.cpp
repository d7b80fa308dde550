/*
 * Maps a status cell's exact text to a highlight. The two texts are converted once into statics,
 * and any other text gets a default CellHighlight that is not highlighted.
 */
#include "programmes/status_highlight.h"

#include <string>

#include "common/codec.h"

namespace mirvaly {

CellHighlight statusHighlight(std::string_view cellText) {
    static const std::string newDownload = cp("Новая загрузка!");
    static const std::string exported = cp("Выгружен в файл.");
    if (cellText == newDownload)
        return {true, {255, 0, 0}, {0, 0, 0}};
    if (cellText == exported)
        return {true, {0, 128, 0}, {0, 0, 0}};
    return {};
}

}  // namespace mirvaly
