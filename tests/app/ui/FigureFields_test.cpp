// The fields of the forms that show a count or a quantity, in the running program: a figure of six or seven digits
// stands whole, in its width and in its text, and what is saved again is the figure shown.
#include "tests/app/ui/ProgramWiring.h"

#include "handover/ui/CabInFrame.h"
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

} // namespace
