// What the operator reads on the settings pages: every box named by a label, and room in the
// recipients box for two addresses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "settings/FrmSetup.h"
#include "settings/FrmSetupDivers.h"
#include "settings/FrmSetupPeripherique.h"
#include "tests/settings/SettingsSite.h"

namespace settings_test {
namespace {

// Every test starts with the settings windows loaded, so the pages and their boxes exist before
// any look.
class PageLayout : public SettingsSite {
protected:
    void SetUp() override {
        SettingsSite::SetUp();
        loadWindows();
    }
};

// A check box names itself; another box is named by a label of its own panel that stands before
// it on its row or heads its column.
bool named(const QWidget& box) {
    // A check box counts as named when its own text holds something other than spaces.
    if (const auto* check = qobject_cast<const QCheckBox*>(&box)) return !check->text().trimmed().isEmpty();
    const QWidget* panel = box.parentWidget();
    const QRect b = box.geometry();
    // Only labels directly inside the box's own parent count; a label in another panel never names
    // it.
    for (const QLabel* label : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        // Hidden or blank labels are skipped. Visibility is judged against the panel, so a label
        // its panel hides does not count.
        if (!label->isVisibleTo(panel) || label->text().trimmed().isEmpty()) continue;
        const QRect l = label->geometry();
        // Qt's right() and bottom() are the last pixel inside a rectangle. For example, a label
        // from x 10 to 80 and y 20 to 40 names a box at x 90, y 22 to 42, since 80 < 90 and the
        // heights overlap.
        const bool beforeOnItsRow = l.right() < b.left() && l.bottom() >= b.top() && l.top() <= b.bottom();
        // A column heading lies wholly above the box and shares at least one column of pixels with
        // it.
        const bool headsItsColumn = l.bottom() < b.top() && l.right() >= b.left() && l.left() <= b.right();
        if (beforeOnItsRow || headsItsColumn) return true;
    }
    return false;
}

// Every box the operator sees on the page, each tab brought forward in turn.
std::vector<std::string> unnamedBoxes(platform::forms::Form& page) {
    // Showing the page lets its layouts give every widget its geometry before any comparison.
    page.Show();
    std::vector<std::string> unnamed;
    const auto look = [&] {
        // Pending events are processed so a tab just brought forward has its layout done before
        // its boxes are measured.
        QApplication::processEvents();
        for (QWidget* box : page.findChildren<QWidget*>()) {
            if (!qobject_cast<QLineEdit*>(box) && !qobject_cast<QComboBox*>(box) &&
                !qobject_cast<QCheckBox*>(box))
                continue;
            // A line edit inside a combo box is the combo's own edit field, which is judged
            // together with its combo.
            if (qobject_cast<QLineEdit*>(box) && qobject_cast<QComboBox*>(box->parentWidget())) continue;
            // Boxes on tabs not in front are not visible to the page, which is why every tab is
            // brought forward below. Each entry gives the box, its panel and its position for the
            // message.
            if (!box->isVisibleTo(&page) || named(*box)) continue;
            unnamed.push_back(box->objectName().toStdString() + " in " +
                              box->parentWidget()->objectName().toStdString() + " at " +
                              std::to_string(box->x()) + "," + std::to_string(box->y()));
        }
    };
    look();
    // Each tab from index 1 on is brought forward in turn and looked at again.
    for (QTabWidget* tabs : page.findChildren<QTabWidget*>())
        for (int t = 1; t < tabs->count(); ++t) {
            tabs->setCurrentIndex(t);
            look();
        }
    // The page is hidden again, so the next page or test starts from a closed window.
    page.Hide();
    return unnamed;
}

TEST_F(PageLayout, EveryBoxOfTheDevicesAndMiscellaneousPagesHasALabel) {
    for (platform::forms::Form* page : {static_cast<platform::forms::Form*>(&FrmSetupPeripherique::get()),
                                        static_cast<platform::forms::Form*>(&FrmSetupDivers::get())}) {
        SCOPED_TRACE(page->Name());
        const auto unnamed = unnamedBoxes(*page);
        // Only the count and the first unnamed box are printed, which keeps a failure message
        // short.
        EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " unnamed, first "
                                     << (unnamed.empty() ? "" : unnamed[0]);
    }
}

// Tab from a page's tab bar lands on a box of the tab it shows, never on the part that scrolls.
TEST_F(PageLayout, TabFromTheTabBarReachesTheTabsFirstBox) {
    for (platform::forms::Form* page : {static_cast<platform::forms::Form*>(&FrmSetupPeripherique::get()),
                                        static_cast<platform::forms::Form*>(&FrmSetupDivers::get())}) {
        page->Show();
        page->activateWindow();
        // Key clicks and focus changes need the window to be active, so the test stops if it never
        // becomes so.
        ASSERT_TRUE(QTest::qWaitForWindowActive(page));
        for (QTabWidget* tabs : page->findChildren<QTabWidget*>()) {
            for (int t = 0; t < tabs->count(); ++t) {
                SCOPED_TRACE(page->Name() + ", " + tabs->tabText(t).toStdString());
                tabs->setCurrentIndex(t);
                // Focus is put on the tab bar as a Tab press would put it there, then one Tab key
                // moves it on.
                tabs->tabBar()->setFocus(Qt::TabFocusReason);
                QTest::keyClick(tabs->tabBar(), Qt::Key_Tab);
                const QWidget* reached = QApplication::focusWidget();
                ASSERT_NE(reached, nullptr);
                // The widget reached must lie inside the page of the tab in front; otherwise its
                // class and name are printed.
                EXPECT_TRUE(tabs->currentWidget()->isAncestorOf(reached))
                    << reached->metaObject()->className() << " " << reached->objectName().toStdString();
            }
        }
        page->Hide();
    }
}

TEST_F(PageLayout, TheRecipientsBoxShowsTwoAddressesWhole) {
    FrmSetupDivers& page = FrmSetupDivers::get();
    page.Show();
    // The mail tab is brought forward and events are processed so the box has its laid-out width.
    page.SftTabsDivers->setCurrentWidget(page.MyFrameMail);
    QApplication::processEvents();
    auto& box = *page.TexteEmailsAdresses;
    box.SetText("technique@radio-nord.fr;exploitation@radio-nord.fr");
    // Text margins and contents margins are added side by side, and 4 further pixels are kept back
    // from the room below.
    const QMargins margins = box.textMargins() + box.contentsMargins();
    EXPECT_GE(box.width() - margins.left() - margins.right() - 4,
              box.fontMetrics().horizontalAdvance(QString::fromStdString(box.Text())));
    page.Hide();
}

}  // namespace
}  // namespace settings_test
