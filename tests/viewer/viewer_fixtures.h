#pragma once

// The main window as the viewer tests see it; the programmes, items and rules
// come from tests/support/programme_inserters.h, the keyboard layout from
// tests/support/platform_fakes.h.

#include <functional>
#include <string>

#include "tests/support/platform_fakes.h"
#include "tests/support/programme_inserters.h"
#include "viewer/viewer_host.h"

namespace mirvaly::test {

// The refresh of the list reads the statuses again, as the re-read list
// would show them.
class FakeViewerHost : public ViewerHost {
public:
    bool shiftTime = true;
    bool handOff = false;
    int format = 0;  // FileFormat
    std::string dateText;
    int refreshes = 0;
    std::function<void()> onRefresh;

    bool shiftTimeChecked() const override { return shiftTime; }
    std::string listDateText() const override { return dateText; }
    void refreshListKeepingPosition() override {
        ++refreshes;
        if (onRefresh)
            onRefresh();
    }
    int fileFormat() const override { return format; }
    bool isHandOff() const override { return handOff; }
};

}  // namespace mirvaly::test
