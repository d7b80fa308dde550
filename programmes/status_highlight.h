#pragma once

// The status colours of the list's grid: a cell reading exactly "Новая
// загрузка!" is black on red, "Выгружен в файл." black on green, anything
// else is drawn as usual.

#include <string_view>

namespace mirvaly {

struct Rgb {
    int red, green, blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct CellHighlight {
    bool highlighted = false;
    Rgb background{0, 0, 0};
    Rgb text{0, 0, 0};
};

CellHighlight statusHighlight(std::string_view cellText);

}  // namespace mirvaly
