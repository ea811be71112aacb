// Where a stored frame comes back among the monitors there are now: as it was when it lies on
// them, else wholly on the free area of the nearest one.
#include <gtest/gtest.h>

#include <vector>

#include "platform/forms/WindowPlace.h"

namespace {

using platform::forms::onPresentScreens;
using platform::forms::ScreenArea;

// A monitor with a 28-pixel panel along its bottom.
ScreenArea monitor(int x, int width, int height) {
    return {QRect(x, 0, width, height), QRect(x, 0, width, height - 28)};
}

TEST(ScreenPlace, AFrameComesBackAsItWasOnTheMonitorsThereAreElseWhollyOnTheNearest) {
    for (const int width : {1366, 1920}) {
        const std::vector<ScreenArea> one{monitor(0, width, 768)};
        const std::vector<ScreenArea> two{monitor(0, width, 768), monitor(width, 1280, 1024)};
        const QSize frame(810, 530);
        const struct {
            const char* what;
            QPoint stored;
            const std::vector<ScreenArea>& screens;
            QPoint expected;
        } cases[] = {
            {"on the only monitor", {100, 80}, one, {100, 80}},
            {"on the right monitor, both there", {width + 200, 300}, two, {width + 200, 300}},
            {"across both monitors", {width - 400, 100}, two, {width - 400, 100}},
            {"on the right monitor, now gone", {width + 200, 300}, one, {width - 810, 210}},
            {"a sliver left on the screen", {width - 100, 100}, one, {width - 810, 100}},
            {"off the left edge", {-2000, 100}, one, {0, 100}},
            {"below the taller right monitor's bottom, now gone", {width + 10, 900}, one, {width - 810, 210}},
            {"title bar above the screen", {100, -40}, one, {100, 0}},
            {"below the left monitor, beside the right one", {200, 800}, two, {200, 210}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(width));
            const QPoint placed = onPresentScreens(c.stored, frame, c.screens);
            EXPECT_EQ(placed, c.expected) << placed.x() << "," << placed.y();
        }
    }
    // A frame larger than the free area starts at its corner.
    EXPECT_EQ(onPresentScreens({300, 200}, {1500, 900}, {monitor(0, 1366, 768)}), QPoint(0, 0));
}

}  // namespace
