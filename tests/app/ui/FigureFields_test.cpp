// The fields of the forms that show a count or a quantity, in the running program: a figure of six or seven digits
// stands whole, in its width and in its text, and what is saved again is the figure shown.
#include "tests/app/ui/ProgramWiring.h"

#include "admin/ui/DemoDataForm.h"
#include "admin/ui/SettingsUnit.h"
#include "foundation/ui/FigureField.h"
#include "handover/ui/BasketGridUnit.h"
#include "handover/ui/CabInFrame.h"
#include "handover/ui/DefectCylUnit.h"
#include "handover/ui/InventoryForm.h"
#include "output/ui/HtmlEditorFrame.h"
#include "tests/handover/StockIssue.h"

#include <QStyle>
#include <QTest>
#include <QToolTip>

namespace
{

// The field shows its whole text: nothing cut off its length, and room for every character.
void expectWhole(const QLineEdit* field, const std::string& figure)
{
    EXPECT_EQ(field->text().toStdString(), figure) << field->objectName().toStdString();
    const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()) + 2 * (frame + 2), field->width())
        << field->objectName().toStdString() << " cuts " << figure;
}

// A key, a cylinder and a handover of 110,000 pieces, then of 1,000,000: the keys page's counts and its cabinet row,
// the cylinder's counts and the handover page's stock before and after show each figure whole; a key saved
// unchanged keeps its figures; a return of the 1,500 pieces a holder has (as the holders grid starts it) is one of
// 1,500.
TEST_F(ProgramWiringTest, EveryFigureFieldOfAFormStandsWhole)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        for (const std::string figure : {"110000", "1000000"}) {
            SCOPED_TRACE(figure);
            const std::string after = std::to_string(std::stoll(figure) - 1500);
            std::int32_t key = 0;
            std::int32_t person = 0;
            std::int32_t cylinder = 0;
            {
                TWriteAccess access(*MainDB);
                ASSERT_TRUE(access.held());
                TMiniDB& db = *MainDB;
                key = db.newNamedRecord(kKindKey, "K " + figure, {});
                db.setField(key, "cnt", figure);
                db.setField(key, "total", figure);
                const std::int32_t cabinet = db.newNamedRecord(kKindCabinet, "Schrank " + figure, {});
                db.link(key, cabinet, kKindKey, kKindCabinet);
                ASSERT_TRUE(db.setLinkAttr(key, cabinet, "ct", figure));
                ASSERT_TRUE(db.setLinkAttr(key, cabinet, "tl", figure));
                person = db.newNamedRecord(kKindPerson, "Holder " + figure, {});
                cylinder = db.newNamedRecord(kKindCylinder, "Z " + figure, {});
                db.setField(cylinder, "ccnt", figure);
                db.flushCacheAndSaveDB();
            }
            RefreshAllViews(false);

            pageCallbacks().showPage(pgKeys, true);
            auto* keys = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
            ASSERT_NE(keys, nullptr);
            ASSERT_TRUE(keys->showItem(key));
            QApplication::processEvents();
            expectWhole(keys->KeyInventoryEd, figure);
            expectWhole(keys->KeyTotalEd, figure);
            auto* cabinets = keys->findChild<TCabInFrame*>();
            ASSERT_NE(cabinets, nullptr);
            expectWhole(cabinets->CntEd, figure);
            expectWhole(cabinets->TotalEd, figure);
            keys->EdBtn->click();
            ASSERT_TRUE(keys->editing());
            expectWhole(keys->KeyTotalEd, figure);
            keys->SaveBtn->click();
            EXPECT_FALSE(keys->editing());
            EXPECT_EQ(MainDB->getField(key, "total"), figure);
            EXPECT_EQ(MainDB->getField(key, "cnt"), figure);

            pageCallbacks().showPage(pgCylinders, true);
            auto* cylinders = qobject_cast<TFrameCylsView*>(form.pageWidget(pgCylinders));
            ASSERT_NE(cylinders, nullptr);
            ASSERT_TRUE(cylinders->showItem(cylinder));
            QApplication::processEvents();
            expectWhole(cylinders->TotalEd, figure);
            expectWhole(cylinders->CountEd, figure);

            // 1,500 pieces issued to the holder, then all of them taken back.
            ASSERT_TRUE(handovertest::issuePiecesFromStock(key, person, 1500));
            RefreshAllViews(false);
            pageCallbacks().showPage(pgTransfer, true);
            auto* transfer = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
            ASSERT_NE(transfer, nullptr);
            TItemList held;
            (void)held.add(key);
            ASSERT_TRUE(transfer->startTransfer(tmReturn, person, 0, {}, {}, {}, 1500, &held, {}, {}));
            QApplication::processEvents();
            expectWhole(transfer->TransferAdjustQuantityEd, "1500");
            expectWhole(transfer->TransferOldQuantityEd, after);
            expectWhole(transfer->TransferNewQuantityEd, figure);
            dialogs.answer(mrYes); // "Möchten Sie den Vorgang wirklich abbrechen?"
            transfer->TransferCancelBtn->click();
        }
    });
}

// A figure typed into the key's total is stored as typed, however long, or refused at its keystroke with a word that
// names what the field takes: a save never keeps the old figure unsaid. Before, "1000000000" was cut to "100000000"
// (which the save stored) under the word "at most 5 are stored", and "-5" or "1 000" left the old total unsaid.
TEST_F(ProgramWiringTest, EveryFigureTypedIsStoredWholeOrRefusedWithATrueReason)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        std::int32_t key = 0;
        {
            TWriteAccess access(*MainDB);
            ASSERT_TRUE(access.held());
            key = MainDB->newNamedRecord(kKindKey, "K typed", {});
            MainDB->setField(key, "cnt", "5");
            MainDB->setField(key, "total", "5");
            MainDB->flushCacheAndSaveDB();
        }
        RefreshAllViews(false);
        pageCallbacks().showPage(pgKeys, true);
        auto* keys = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
        ASSERT_NE(keys, nullptr);
        struct Typed {
            const char* keys;
            const char* stored;
            bool refused;
        };
        for (const Typed& t : std::initializer_list<Typed>{
                 {"1000000000", "1000000000", false}, {"-5", "5", true}, {"1 000", "1000", true}}) {
            SCOPED_TRACE(t.keys);
            ASSERT_TRUE(keys->showItem(key));
            keys->EdBtn->click();
            ASSERT_TRUE(keys->editing());
            QToolTip::hideText();
            keys->KeyTotalEd->setFocus(Qt::TabFocusReason);
            QTest::keyClick(keys->KeyTotalEd, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(keys->KeyTotalEd, t.keys);
            EXPECT_EQ(keys->KeyTotalEd->text().toStdString(), t.stored) << "the field shows what the save stores";
            EXPECT_EQ(QToolTip::isVisible(), t.refused);
            if (t.refused) {
                EXPECT_NE(QToolTip::text().indexOf(QStringLiteral("0 bis 2147483647")), -1)
                    << QToolTip::text().toStdString();
            }
            keys->SaveBtn->click();
            EXPECT_FALSE(keys->editing());
            EXPECT_EQ(MainDB->getField(key, "total"), t.stored);
            expectWhole(keys->KeyTotalEd, t.stored);
        }
        QToolTip::hideText();
    });
}

// What typing the keys into a field that keeps the limit leaves in it: each keystroke that keeps a figure within the
// limit is taken, every other one refused.
struct TTyped {
    std::string kept;
    bool refused = false;
};

TTyped typedInto(const TFigureLimit& limit, const std::string& keys)
{
    TTyped typed;
    for (const char key : keys) {
        const std::string next = typed.kept + key;
        const bool sign = limit.Lowest < 0 && next.front() == '-';
        const std::string digits = sign ? next.substr(1) : next;
        bool takes = sign && digits.empty();
        if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos && digits.size() < 12) {
            const std::int64_t value = std::stoll(digits) * (sign ? -1 : 1);
            takes = value >= limit.Lowest && value <= limit.Highest;
        }
        if (takes)
            typed.kept = next;
        else
            typed.refused = true;
    }
    return typed;
}

// Hides a word shown beside a field at once (QToolTip::hideText lets it stand a moment longer).
void hideWord()
{
    QToolTip::hideText();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits("QTipLabel"))
            window->hide();
}

// One figure field or cell of the program: how to have it ready for typing, what it takes, the words that name
// that, and what was stored once the typing is done (none: what the field shows is what is kept).
struct TFigureMember {
    std::string name;
    std::function<QLineEdit*()> field;
    TFigureLimit limit;
    std::string word;
    std::function<std::string()> stored;
};

} // namespace

// Every figure field and figure cell of the program follows one rule: what is typed is stored whole, or refused at
// the keystroke with a word beside the field that names the limit; nothing is replaced unsaid. Before, the handover
// page's quantity turned a typed "1000" into "999" and booked 999, and the basket's quantity cell dropped "-2" or
// "1.000" back to the old figure without a word; the counts of the inventory, of retired cylinders, of demo records,
// the password rules, the template margins and a cabinet row's counts said nothing at the keystroke either.
TEST_F(ProgramWiringTest, EveryFigureTypedIsStoredOrRefusedWithAWordInEveryFieldAndCell)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        std::int32_t key = 0;
        std::int32_t totalKey = 0; // nothing held, nothing in stock: every total is one it may have
        std::int32_t person = 0;
        std::int32_t cabinet = 0;
        std::int32_t cylinder = 0;
        {
            TWriteAccess access(*MainDB);
            ASSERT_TRUE(access.held());
            key = MainDB->newNamedRecord(kKindKey, "K typed", {});
            MainDB->setField(key, "cnt", "100");
            MainDB->setField(key, "total", "100");
            cabinet = MainDB->newNamedRecord(kKindCabinet, "Schrank typed", {});
            MainDB->link(key, cabinet, kKindKey, kKindCabinet);
            ASSERT_TRUE(MainDB->setLinkAttr(key, cabinet, "ct", "3"));
            totalKey = MainDB->newNamedRecord(kKindKey, "K total", {});
            MainDB->setField(totalKey, "cnt", "0");
            MainDB->setField(totalKey, "total", "0");
            person = MainDB->newNamedRecord(kKindPerson, "Holder typed", {});
            cylinder = MainDB->newNamedRecord(kKindCylinder, "Z typed", {});
            MainDB->flushCacheAndSaveDB();
        }
        ASSERT_TRUE(handovertest::issuePiecesFromStock(key, person, 5));
        RefreshAllViews(false);

        pageCallbacks().showPage(pgKeys, true);
        auto* keys = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
        ASSERT_NE(keys, nullptr);
        const auto editKey = [keys](std::int32_t which) {
            if (!keys->editing()) {
                EXPECT_TRUE(keys->showItem(which));
                keys->EdBtn->click();
            }
            EXPECT_TRUE(keys->editing());
        };
        const auto savedKeyField = [keys](std::int32_t which, const char* field) {
            keys->SaveBtn->click();
            EXPECT_FALSE(keys->editing());
            return MainDB->getField(which, field);
        };
        auto* transfer = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
        const auto handover = [&](int kind, std::int32_t quantity) {
            pageCallbacks().showPage(pgTransfer, true);
            transfer = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
            EXPECT_NE(transfer, nullptr);
            if (transfer->panel().IsTransferPending(false)) {
                dialogs.answer(mrYes); // "Möchten Sie den Vorgang wirklich abbrechen?"
                transfer->TransferCancelBtn->click();
            }
            TItemList one;
            (void)one.add(key);
            EXPECT_TRUE(transfer->startTransfer(kind, person, 0, {}, {}, {}, quantity, &one, {}, {}));
            QApplication::processEvents();
            return transfer->TransferAdjustQuantityEd;
        };
        const auto booked = [&] { return transfer->panel().inputs().QuantityText; };
        // The basket's quantity cell of the key's row, its editor open.
        QLineEdit* cellEditor = nullptr;
        const auto basketCell = [&]() -> QLineEdit* {
            if (!BasketForm() || !BasketForm()->Grid->hasAnyItems()) {
                EXPECT_NE(AddRecordToBasket(key, "", 0, true), nullptr);
            }
            TBasketGrid* grid = BasketForm()->Grid;
            BasketForm()->show();
            BasketForm()->activateWindow(); // the clerk clicks into the basket
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the last cell's editor
            const QModelIndex cell = grid->model()->index(1, bcQuantity);
            grid->setCurrentIndex(cell);
            grid->setFocus();
            grid->edit(cell);
            QApplication::processEvents();
            cellEditor = grid->viewport()->findChild<QLineEdit*>();
            return cellEditor;
        };
        const auto basketStored = [&] {
            QTest::keyClick(cellEditor, Qt::Key_Return);
            QApplication::processEvents();
            return BasketForm()->Grid->GetEditText(bcQuantity, 1);
        };
        TIventurForm inventory;
        TDefectCylForm retire;
        TDemoDataForm demo;
        TSettingsFrame settings;
        THtmlEditorFrame templates(&form);
        const auto shownField = [](QWidget* window, QLineEdit* field) {
            window->show();
            field->setEnabled(true);
            field->setReadOnly(false);
            return field;
        };
        const std::string plain = "0 bis 2147483647";
        const std::vector<TFigureMember> members = {
            {"key total",
             [&] {
                 editKey(totalKey);
                 return keys->KeyTotalEd;
             },
             {},
             plain,
             [&] { return savedKeyField(totalKey, "total"); }},
            {"cabinet row count",
             [&] {
                 editKey(key);
                 return keys->findChild<TCabInFrame*>()->CntEd;
             },
             {-kLargestFigure, kLargestFigure, {}},
             "-2147483647 bis 2147483647",
             [&] {
                 (void)savedKeyField(key, "cnt");
                 return MainDB->getLinkAttr(key, cabinet, "ct");
             }},
            {"cylinder total",
             [&] {
                 pageCallbacks().showPage(pgCylinders, true);
                 auto* cylinders = qobject_cast<TFrameCylsView*>(form.pageWidget(pgCylinders));
                 EXPECT_TRUE(cylinders->showItem(cylinder));
                 return shownField(cylinders, cylinders->TotalEd);
             },
             {},
             plain,
             nullptr},
            {"handover quantity",
             [&] { return handover(tmIssue, 0); },
             {1, 999, {}},
             "von 1 bis 999 (höchstens 999 je Übergabe)",
             booked},
            {"handover quantity of a return",
             [&] { return handover(tmReturn, 5); },
             {1, 5, {}},
             "von 1 bis 5 (höchstens 5 sind ausgegeben)",
             booked},
            {"basket quantity cell", basketCell, {}, plain, basketStored},
            {"inventory count", [&] { return shownField(&inventory, inventory.CntEd); }, {}, plain, nullptr},
            {"retired cylinders",
             [&] { return shownField(&retire, retire.CntEd); },
             {1, kLargestFigure, {}},
             "von 1 bis 2147483647",
             nullptr},
            {"demo records",
             [&] { return shownField(&demo, demo.CntEd); },
             {1, 20000, {}},
             "(höchstens 20000 Datensätze je Lauf)",
             nullptr},
            {"demo first number",
             [&] { return shownField(&demo, demo.FirstEd); },
             {1, 2000000000, {}},
             "von 1 bis 2000000000",
             nullptr},
            {"password length", [&] { return shownField(&settings, settings.PasswordEds[0]); }, {}, plain, nullptr},
            {"template margin",
             [&] { return shownField(&templates, templates.MarginLeftEd); },
             {0, 99, {}},
             "von 0 bis 99",
             nullptr},
        };
        for (const TFigureMember& member : members)
            for (const std::string keysTyped : {"0", "999", "1000", "1234567890", "1.000", "-2", "007"}) {
                SCOPED_TRACE(member.name + ": " + keysTyped);
                hideWord();
                QLineEdit* field = member.field();
                ASSERT_NE(field, nullptr);
                field->setFocus(Qt::TabFocusReason);
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(field, Qt::Key_Delete);
                bool said = false;
                for (const char c : keysTyped) {
                    QTest::keyClicks(field, QString(QLatin1Char(c)));
                    said = said || QToolTip::isVisible();
                }
                const TTyped expected = typedInto(member.limit, keysTyped);
                EXPECT_EQ(field->text().toStdString(), expected.kept) << "the field shows what is kept";
                EXPECT_EQ(said, expected.refused) << "a refusal is said, and only a refusal";
                if (expected.refused) {
                    EXPECT_NE(QToolTip::text().toStdString().find(member.word), std::string::npos)
                        << QToolTip::text().toStdString();
                }
                if (member.stored && !expected.kept.empty()) {
                    EXPECT_EQ(member.stored(), expected.kept) << "what is stored is what was typed";
                }
            }
        hideWord();
        dialogs.answer(mrYes);
        transfer->TransferCancelBtn->click();
        // The basket outlives the client: later cases of this process start with it empty and hidden.
        ClearBasket();
        HideBasketForm();
    });
}
