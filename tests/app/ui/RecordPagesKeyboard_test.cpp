// The record pages in the running program, worked with the keyboard alone: Tab goes from field to field of the
// editor in reading order and leaves every remark box, Shift+Tab goes back, and a user is made and saved without
// the mouse.
#include "support/KeyboardWalk.h"
#include "tests/app/ui/ProgramWiring.h"

#include "frames/ui/FramePersonsView.h"
#include "handover/ui/CabInFrame.h"
#include "shell/ui/MemoCommaText.h"

#include <QPlainTextEdit>

namespace
{

using keyboardwalk::nameOf;

// Where the widget stands in the panel.
QRect placeIn(const QWidget* widget, const QWidget* panel)
{
    return QRect(widget->mapTo(panel, QPoint(0, 0)), widget->size());
}

// Reading order: a widget above another comes first, and on one row the left one.
bool readsBefore(const QWidget* a, const QWidget* b, const QWidget* panel)
{
    constexpr int kOverlap = 3;
    const QRect ra = placeIn(a, panel);
    const QRect rb = placeIn(b, panel);
    if (ra.bottom() < rb.top() + kOverlap)
        return true;
    if (rb.bottom() < ra.top() + kOverlap)
        return false;
    return ra.left() < rb.left();
}

// The inputs a user can reach in the panel: shown, enabled and taking the focus by Tab, outside the parts left out
// (a combo box's own line edit counts as the combo).
std::vector<QWidget*> inputsOf(QWidget* panel, const std::vector<QWidget*>& leftOut)
{
    std::vector<QWidget*> inputs;
    for (QWidget* widget : panel->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        if (qobject_cast<QComboBox*>(widget->parentWidget()))
            continue;
        if (std::any_of(leftOut.begin(), leftOut.end(),
                        [widget](const QWidget* part) { return part == widget || part->isAncestorOf(widget); }))
            continue;
        inputs.push_back(widget);
    }
    return inputs;
}

// The field that has the focus (a combo box for its line edit).
QWidget* focusedField()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && qobject_cast<QComboBox*>(focus->parentWidget()))
        return focus->parentWidget();
    return focus;
}

std::string namesOf(const std::vector<QWidget*>& widgets)
{
    std::string names;
    for (const QWidget* widget : widgets)
        names += (names.empty() ? "" : ", ") + nameOf(widget);
    return names;
}

// Walks the panel's inputs with Tab from the first in reading order, then back with Shift+Tab: each is met once,
// in reading order, and no key stays in a field.
void walkEveryField(const char* page, QWidget* panel, const std::vector<QWidget*>& leftOut = {})
{
    SCOPED_TRACE(page);
    const std::vector<QWidget*> inputs = inputsOf(panel, leftOut);
    ASSERT_GT(inputs.size(), 2U);
    QWidget* first = inputs.front();
    for (QWidget* input : inputs)
        if (readsBefore(input, first, panel))
            first = input;
    first->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focusedField(), first) << nameOf(first);
    std::vector<QWidget*> met{first};
    for (std::size_t step = 1; step < inputs.size(); ++step) {
        QWidget* at = met.back();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* next = focusedField();
        ASSERT_NE(next, at) << "Tab stays in " << nameOf(at) << "; met: " << namesOf(met);
        ASSERT_TRUE(next && panel->isAncestorOf(next))
            << "Tab from " << nameOf(at) << " leaves the editor for " << nameOf(next) << "; met: " << namesOf(met);
        EXPECT_TRUE(readsBefore(at, next, panel)) << "Tab goes back from " << nameOf(at) << " to " << nameOf(next);
        ASSERT_EQ(std::count(met.begin(), met.end(), next), 0) << nameOf(next) << " met twice: " << namesOf(met);
        met.push_back(next);
    }
    std::vector<QWidget*> missed;
    for (QWidget* input : inputs)
        if (std::count(met.begin(), met.end(), input) == 0)
            missed.push_back(input);
    EXPECT_TRUE(missed.empty()) << "never met: " << namesOf(missed) << "; met: " << namesOf(met);
    for (std::size_t step = met.size() - 1; step > 0; --step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(focusedField(), met[step - 1]) << "Shift+Tab from " << nameOf(met[step]);
    }
    for (const QPlainTextEdit* memo : panel->findChildren<QPlainTextEdit*>())
        EXPECT_FALSE(memo->toPlainText().contains(QLatin1Char('\t'))) << nameOf(memo);
}

// Each record page edits a new record; its editor is walked from its first field to its last and back. On the
// users page a user is then typed and saved with the keys alone, a remark of two lines on the way.
TEST_F(ProgramWiringTest, TheTabKeyReachesEveryFieldOfEveryRecordPage)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        {
            TWriteAccess access(*MainDB);
            ASSERT_TRUE(access.held());
            const std::int32_t cabinet = MainDB->newNamedRecord(kKindCabinet, "Schrank 1", {});
            ASSERT_NE(cabinet, 0);
            MainDB->flushCacheAndSaveDB();
        }
        RefreshAllViews(false);

        for (const auto& [page, name] :
             {std::pair{pgBuildings, "buildings"}, std::pair{pgDoors, "doors"}, std::pair{pgCylinders, "cylinders"},
              std::pair{pgGroups, "key groups"}, std::pair{pgKeys, "keys"}, std::pair{pgCabinets, "key cabinets"},
              std::pair{pgPersons, "key holders"}}) {
            pageCallbacks().showPage(page, true);
            auto* view = qobject_cast<TFrameMotherView*>(form.pageWidget(page));
            ASSERT_NE(view, nullptr) << name;
            view->NewBtn->click();
            ASSERT_TRUE(view->editing()) << name;
            // A key kept in two cabinets: a second cabinet row, made while the key is edited.
            if (auto* cabinets = view->findChild<TCabInFrame*>()) {
                cabinets->MoreLines1->trigger();
                ASSERT_EQ(cabinets->RowCount(), 2);
                QApplication::processEvents(); // the editor makes room for the row
            }
            walkEveryField(name, view->EdPanel);
            view->CancelBtn->click();
            EXPECT_FALSE(view->editing()) << name;
        }

        menu(form, "Users1");
        ASSERT_EQ(form.currentPage(), pgUsers);
        TFrameUsers& users = usersPage(form);
        key(form, Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(shellSession().UsersViewState, 2);
        walkEveryField("users", &users, {users.UserBtnPanel, users.ListBox});

        // A new user with the keys alone: the name, Tab, the output name, Tab, a remark of two lines, Tab, the
        // password and its repetition, saved with Ctrl+S.
        users.UserNameEd->setFocus(Qt::TabFocusReason);
        const auto type = [](const char* text) { QTest::keyClicks(QApplication::focusWidget(), text); };
        const auto tab = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); };
        type("Bea");
        tab();
        type("Bea Berg");
        tab();
        type("Nummer");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        type("Wert");
        tab();
        EXPECT_EQ(QApplication::focusWidget(), users.UserPW1Ed);
        type(kPassword);
        tab();
        EXPECT_EQ(QApplication::focusWidget(), users.UserPW2Ed);
        type(kPassword);
        key(form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(shellSession().UsersViewState, 0);
        EXPECT_TRUE(errors().empty()) << errors().front();
        const std::int32_t bea = shellSession().UsersViewUserId;
        ASSERT_NE(bea, 0);
        EXPECT_EQ(MainDB->getField(bea, "n"), "Bea");
        EXPECT_EQ(commaTextToMemo(MainDB->getField(bea, "r")), QStringLiteral("Nummer\nWert"));

        menu(form, "Logout1");
        ASSERT_FALSE(shellSession().LoggedIn);
        logIn(form, "Bea", kPassword);
        EXPECT_TRUE(shellSession().LoggedIn);
    });
}

} // namespace
