// The controls' VB rules: which changes run the handlers, what AddItem leaves selected, and the
// first line a one-line box keeps.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "platform/forms/CheckBox.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/CommandButton.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/TextBox.h"

using namespace platform::forms;

// SetValue runs Click only when the value really changes to 0, 1 or 2; the same value, 3 or -1
// leaves both the value and the click count as they were.
TEST(CheckBoxRules, EveryNewValueRunsClickOnce) {
    QWidget parent;
    CheckBox box(&parent);
    std::vector<int> seen;
    // The handler stores the Value it reads, so the final {1, 2, 0} shows Click runs after the new
    // value is in place.
    box.Click = [&] { seen.push_back(box.Value()); };
    const struct {
        int set;
        int value;
        size_t clicks;
    } steps[] = {
        {0, 0, 0},                                               // the value it already has: nothing
        {1, 1, 1},  {1, 1, 1}, {2, 2, 2}, {0, 0, 3}, {3, 0, 3},  // not a check-box value: refused
        {-1, 0, 3},
    };
    for (const auto& s : steps) {
        box.SetValue(s.set);
        EXPECT_EQ(box.Value(), s.value) << "set " << s.set;
        EXPECT_EQ(seen.size(), s.clicks) << "set " << s.set;
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));  // the handler sees the new value
}

// A user click goes unchecked to checked to unchecked, and from grey to checked; the count is 4
// because the SetValue to grey from code is a change too.
TEST(CheckBoxRules, UserClickTogglesAndGreyGoesToTicked) {
    QWidget parent;
    CheckBox box(&parent);
    int clicks = 0;
    box.Click = [&] { ++clicks; };
    box.click();
    EXPECT_EQ(box.Value(), vbChecked);
    EXPECT_EQ(box.checkState(), Qt::Checked);
    box.click();
    EXPECT_EQ(box.Value(), vbUnchecked);
    box.SetValue(vbGrayed);
    EXPECT_EQ(box.checkState(), Qt::PartiallyChecked);
    box.click();
    EXPECT_EQ(box.Value(), vbChecked);
    EXPECT_EQ(clicks, 4);
}

// AddItem leaves ListIndex at -1 and the text empty; only SetListIndex(1) runs Click.
TEST(ComboBoxRules, AddItemNeverSelects) {
    QWidget parent;
    ComboBox box(&parent);
    int clicks = 0;
    box.Click = [&] { ++clicks; };
    box.AddItem("Base 1");
    box.AddItem("Base 2");
    EXPECT_EQ(box.ListIndex(), -1);
    EXPECT_EQ(box.Text(), "");
    box.SetListIndex(1);
    // Inserting at 0 moves the selected entry from index 1 to 2, so Text still reads "Base 2" and
    // no Click runs.
    box.AddItem("Base 0", 0);  // an insert above keeps the same entry selected
    EXPECT_EQ(box.ListCount(), 3);
    EXPECT_EQ(box.List(0), "Base 0");
    EXPECT_EQ(box.Text(), "Base 2");
    // An index past the end reads as an empty string rather than failing.
    EXPECT_EQ(box.List(3), "");
    EXPECT_EQ(clicks, 1);
}

// Trace: 0 clicks, 0 again is a repeat, 2 clicks, 3 and -2 lie outside the three entries, -1
// clears the selection and clicks, 1 clicks: four Clicks in all.
TEST(ComboBoxRules, ListIndexFromCodeRunsClickOnChange) {
    QWidget parent;
    ComboBox box(&parent);
    for (const char* text : {"a", "b", "c"}) box.AddItem(text);
    std::vector<int> seen;
    box.Click = [&] { seen.push_back(box.ListIndex()); };
    for (int index : {0, 0, 2, 3, -2, -1, 1}) box.SetListIndex(index);
    EXPECT_EQ(seen, (std::vector<int>{0, 2, -1, 1}));  // repeats and out-of-range do nothing
    box.Clear();
    EXPECT_EQ(box.ListIndex(), -1);
    EXPECT_EQ(box.ListCount(), 0);
    EXPECT_EQ(seen.size(), 4u);  // Clear runs no handler
}

// The handler is set only after SetListIndex(0), so the one recorded Click comes from the Down key
// moving the pick to entry 1.
TEST(ComboBoxRules, UserPickRunsClick) {
    QWidget parent;
    ComboBox box(&parent);
    for (const char* text : {"a", "b"}) box.AddItem(text);
    box.SetListIndex(0);
    std::vector<int> seen;
    box.Click = [&] { seen.push_back(box.ListIndex()); };
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(seen, (std::vector<int>{1}));
}

// RemoveItem(1) drops "two"; RemoveItem(7) is past the end and leaves the list alone.
TEST(ListBoxRules, LinesInOrder) {
    QWidget parent;
    ListBox list(&parent);
    list.AddItem("one");
    list.AddItem("two");
    list.AddItem("three");
    list.RemoveItem(1);
    list.RemoveItem(7);
    ASSERT_EQ(list.ListCount(), 2);
    EXPECT_EQ(list.List(0), "one");
    EXPECT_EQ(list.List(1), "three");
    EXPECT_EQ(list.List(2), "");
    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
}

// Setting the same text twice runs Change once, on the first call only.
TEST(TextAndButtons, HandlersAndArrays) {
    QWidget parent;
    TextBox text(&parent);
    int changes = 0;
    text.Change = [&] { ++changes; };
    text.SetText("127.0.0.1");
    text.SetText("127.0.0.1");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(text.Text(), "127.0.0.1");

    // A control array is a vector of buttons that each carry their index; each handler captures i
    // by value, so a click reports its own index.
    std::vector<CommandButton*> CommandFermer;
    std::vector<int> pressed;
    for (int i = 0; i < 2; ++i) {
        CommandFermer.push_back(new CommandButton(&parent, i));
        CommandFermer[size_t(i)]->Click = [&pressed, i] { pressed.push_back(i); };
    }
    CommandFermer[1]->click();
    CommandFermer[0]->click();
    EXPECT_EQ(pressed, (std::vector<int>{1, 0}));
    EXPECT_EQ(CommandFermer[1]->Index(), 1);
}

TEST(TextAndButtons, VisibleAndTwipsAsSet) {
    QWidget hiddenParent;  // never shown: Visible still reads what the code set
    CommandButton button(&hiddenParent);
    EXPECT_TRUE(button.Visible());
    button.SetVisible(false);
    EXPECT_FALSE(button.Visible());
    // Move takes twips; the arguments divided by 1.25 read back exactly, 6300/1.25 = 5040 for Left
    // and 1155/1.25 = 924 for Width.
    button.Move(6300 / 1.25, 5340 / 1.25, 1155 / 1.25, 375);
    EXPECT_DOUBLE_EQ(button.Left(), 5040);
    EXPECT_DOUBLE_EQ(button.Width(), 924);
    // The pixel geometry is twips over 15, rounded: 5040/15 = 336, 4272/15 = 284.8 to 285, 924/15
    // = 61.6 to 62, 375/15 = 25.
    EXPECT_EQ(button.geometry(), QRect(336, 285, 62, 25));
}

// Whatever way a text comes in, a one-line box keeps its first line, as Windows' boxes do, and
// the change handler never sees a line break; the code's own text stays whole.
TEST(TextAndButtons, WhatComesInKeepsItsFirstLine) {
    // Paste, Drop and InputMethod are three ways text can arrive other than typing key by key.
    enum Way { Paste, Drop, InputMethod };
    const struct {
        const char* name;
        Way way;
        const char* before;
        int from, to;  // the selection it replaces, or the cursor when equal
        const char* comes;
        const char* after;
    } cases[] = {
        {"address and line end pasted", Paste, "", 0, 0, "regie@radio.fr\r\n", "regie@radio.fr"},
        {"two lines pasted mid-text", Paste, "ab", 1, 1, "b\nc", "abb"},
        {"pasted over a selection", Paste, "127.0.0.9:96", 0, 9, "127.0.0.1\nsecond", "127.0.0.1:96"},
        {"an empty first line", Paste, "kept", 4, 4, "\r\nlost", "kept"},
        {"a paragraph separator", Paste, "", 0, 0, "a\u2029b", "a"},
        {"dropped at the end", Drop, "x", 1, 1, "y\nz", "xy"},
        {"an input method's commit", InputMethod, "6", 1, 1, "100\r\n0", "6100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        TextBox text(&parent);
        text.SetText(c.before);
        // setSelection takes a start and a length; for an empty selection the cursor is then
        // placed at from.
        text.setSelection(c.from, c.to - c.from);
        if (c.from == c.to) text.setCursorPosition(c.from);
        std::vector<std::string> seen;
        // The handler is set after SetText, so it records only the incoming text.
        text.Change = [&] { seen.push_back(text.Text()); };
        switch (c.way) {
            case Paste:
                QGuiApplication::clipboard()->setText(QString::fromUtf8(c.comes));
                text.paste();
                break;
            case Drop: {
                QMimeData data;
                data.setText(QString::fromUtf8(c.comes));
                // The drop lands at the right edge, halfway down, which puts it after the last
                // character: "x" becomes "xy".
                const QPoint end(text.width() - 1, text.height() / 2);
                // The drag must be entered before the drop, otherwise the drop event does not
                // reach a drag the box has taken.
                QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&text, &enter);
                QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&text, &drop);
                break;
            }
            case InputMethod: {
                // A commit with no preedit inserts its string at the cursor, like a paste.
                QInputMethodEvent commit;
                commit.setCommitString(QString::fromUtf8(c.comes));
                QCoreApplication::sendEvent(&text, &commit);
                break;
            }
        }
        EXPECT_EQ(text.Text(), c.after);
        // Change runs exactly once with the final text, even in the empty first line case, where
        // "kept" does not change.
        EXPECT_EQ(seen, (std::vector<std::string>{c.after}));
    }

    // Text set from code keeps its CRLF; typing "!" at position 8, just after "line one", inserts
    // it there and leaves both lines.
    QWidget parent;
    TextBox monitor(&parent);
    monitor.SetText("line one\r\nline two");
    EXPECT_EQ(monitor.Text(), "line one\r\nline two");
    monitor.setCursorPosition(8);
    QTest::keyClicks(&monitor, "!");
    EXPECT_EQ(monitor.Text(), "line one!\r\nline two");
}
