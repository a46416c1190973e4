#include "import/ImportPassTestSupport.h"
#include "import/ImportTexts.h"
#include "import/ui/ConcatCellsForm.h"
#include "import/ui/ImportForm.h"
#include "shell/FieldCatalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class ImportFormTest : public ImportPassTest
{
protected:
    void SetUp() override
    {
        ImportPassTest::SetUp();
        // The window works with the program's catalogue: here the test catalogue.
        ASSERT_TRUE(LoadFieldCatalogueFile(FieldCatalogue, dir.file("System/Fields.csv"), true));
        importFileDialogs().open = [this](const std::string&, const std::string& filter, const std::string&) {
            filters.push_back(filter);
            return chosen.empty() ? std::optional<std::string>() : std::optional<std::string>(chosen);
        };
        form = importForm();
        ASSERT_TRUE(form->PrepareImportForm(true));
    }
    void TearDown() override
    {
        form->model().clearTable();
        form->model().clearMapping();
        resetImportFileDialogs();
        ImportPassTest::TearDown();
    }

    std::vector<std::string> headingRow() const
    {
        std::vector<std::string> texts;
        for (int c = 0; c < form->DataGrid->model()->columnCount(); ++c)
            texts.push_back(form->DataGrid->model()->index(0, c).data().toString().toStdString());
        return texts;
    }

    TImportForm* form = nullptr;
    std::string chosen;
    std::vector<std::string> filters;
};

TEST_F(ImportFormTest, LoadedProfileHeadsTheGridAndTheCheckMarksProcessedCells)
{
    write("persons.csv", kPersonsCsv);
    chosen = write("persons.ipo", kPersonsIpo);
    EXPECT_FALSE(form->CheckBtn->isEnabled());
    dialogs.answer(mrYes); // "Daten laden?"
    form->OpenBtn->click();
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_NE(filters[0].find("*.ipo"), std::string::npos);
    EXPECT_EQ(form->FnEd->text().toStdString(), dir.file("persons.csv"));
    EXPECT_EQ(headingRow(), (std::vector<std::string>{" Name", " Abteilung", " Nr.", " Gebäude", " Bemerkung"}));
    EXPECT_EQ(form->GoodBox->count(), 5);
    EXPECT_EQ(form->TableContentCombo->currentData().toInt(), 5);
    EXPECT_TRUE(form->RemoveUnlistedPersons1->isChecked());
    EXPECT_TRUE(form->CheckBtn->isEnabled());
    EXPECT_FALSE(form->ImportBtn->isEnabled());

    const std::string before = fileBytes();
    form->CheckBtn->click();
    EXPECT_EQ(fileBytes(), before);
    EXPECT_TRUE(form->ImportBtn->isEnabled());
    const QModelIndex processed = form->DataGrid->model()->index(2, 0);
    EXPECT_EQ(form->model().grid().object(0, 2), kProcessedMark);
    EXPECT_EQ(processed.data(Qt::BackgroundRole).value<QColor>(), QColor(0xE0, 0xFF, 0xE0));
    EXPECT_FALSE(form->DataGrid->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>() ==
                 QColor(0xE0, 0xFF, 0xE0))
        << "the file's heading line is not imported";

    // A change after the check asks for a new one.
    form->StockBox->setCurrentRow(0);
    form->AddBtn->click();
    EXPECT_FALSE(form->ImportBtn->isEnabled());
    EXPECT_EQ(form->GoodBox->count(), 6);
}

TEST_F(ImportFormTest, LoadingASecondTableAsksAndCancelKeepsTheFirst)
{
    chosen = write("keys.csv", kKeysCsv);
    form->OpenBtn->click();
    EXPECT_EQ(form->FnEd->text().toStdString(), chosen);
    EXPECT_TRUE(dialogs.requests().empty());

    const std::string first = chosen;
    chosen = write("persons.csv", kPersonsCsv);
    dialogs.answer(mrCancel);
    form->OpenBtn->click();
    EXPECT_EQ(dialogs.last().text, importText(5));
    EXPECT_EQ(filters.size(), 1u) << "no file dialog after Cancel";
    EXPECT_EQ(form->FnEd->text().toStdString(), first);

    dialogs.answer(mrYes);
    form->OpenBtn->click();
    EXPECT_EQ(form->FnEd->text().toStdString(), chosen);
}

TEST_F(ImportFormTest, CheckNeedsFileAndMappingAndJoiningReachesTheGrid)
{
    form->TableContentCombo->setCurrentIndex(form->TableContentCombo->findData(5));
    form->TableContentComboSelect();
    EXPECT_FALSE(form->CheckBtn->isEnabled());
    chosen = write("names.csv", "Name;Vorname\r\nMeier;Hans\r\n");
    form->OpenBtn->click();
    EXPECT_FALSE(form->CheckBtn->isEnabled()) << "no mapping yet";
    form->StockBox->setCurrentRow(0);
    form->AddBtn->click();
    EXPECT_TRUE(form->CheckBtn->isEnabled());

    TConcatCellsForm* concat = concatCellsForm();
    QTimer::singleShot(0, concat, [concat] {
        concat->Radio2->setChecked(true);
        concat->OkBtn->click();
    });
    form->ConcatCells1->trigger();
    EXPECT_EQ(form->DataGrid->model()->index(2, 0).data().toString().toStdString(), "Meier, Hans");
    EXPECT_EQ(form->DataGrid->model()->index(1, 0).data().toString().toStdString(), "Name");
}

} // namespace
