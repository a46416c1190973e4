#include "handover/ui/ObjectSelWin.h"

#include "foundation/ui/FormTranslator.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

TObjectSelRunner& runner()
{
    static TObjectSelRunner r;
    return r;
}

} // namespace

TObjectSelWin::TObjectSelWin(const std::vector<history::THistoryName>& names, QWidget* parent) : QDialog(parent)
{
    setObjectName("ObjectSelWin");
    setWindowTitle(QString::fromUtf8("Auswählen"));
    auto* layout = new QVBoxLayout(this);
    ObjectList = new QListWidget(this);
    ObjectList->setObjectName("ObjectList");
    for (const history::THistoryName& name : names) {
        auto* item = new QListWidgetItem(QString::fromStdString(name.name), ObjectList);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(name.id));
    }
    if (ObjectList->count() > 0)
        ObjectList->setCurrentRow(0);
    layout->addWidget(ObjectList);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ObjectList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    lngRegisterForm(this, lngGerman);
}

std::int32_t TObjectSelWin::chosenId() const
{
    if (result() != QDialog::Accepted)
        return 0;
    const QListWidgetItem* item = ObjectList->currentItem();
    return item ? static_cast<std::int32_t>(item->data(Qt::UserRole).toLongLong()) : 0;
}

void setObjectSelRunner(TObjectSelRunner r)
{
    runner() = std::move(r);
}

std::int32_t ChooseObjectOf(const std::vector<history::THistoryName>& names, QWidget* parent)
{
    TObjectSelWin window(names, parent ? parent : static_cast<QWidget*>(ClavoraMainWindow()));
    const int result = runner() ? runner()(window) : window.exec();
    window.setResult(result);
    return window.chosenId();
}
