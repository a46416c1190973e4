/*
 * Lists the print templates of a document kind and opens the template editor on a temporary sample
 * order, so no real handover is needed to edit a template. TemplatesOf copies names and ids out of
 * the list that FillTemplateNames fills. EditTemplate fills the order's values sampler with
 * records taken from the current page or the database and frees the order when the editor returns.
 * The helpers use MainDB without a check, so EditTemplate tests it before calling them.
 */
#include "output/ui/OutputPrintTemplates.h"

#include "foundation/ItemListUnit.h"
#include "foundation/StringList.h"
#include "output/HandoverProtocols.h"
#include "output/PrintSettingsUnit.h"
#include "output/ReceiptOutput.h"
#include "output/TemplateStoreUnit.h"
#include "output/ui/HtmlEditorFrame.h"
#include "output/ui/PrintSelectUnit.h"
#include "shell/ShellPages.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"
#include "store/StoreSession.h"

#include <QLabel>

#include <memory>

namespace
{

constexpr int kOverviewWhatIndex = 2;

// 0 stands for no record and is refused before the database is asked.
bool holdsKeys(std::int32_t person)
{
    return person != 0 && MainDB->isActive(person) && MainDB->hasLinks(person, kKindKey);
}

// The person the page shows when it holds keys, else the first person with linked keys.
std::int32_t samplePerson()
{
    if (const std::int32_t shown = CurrentItemIdOfClass(kKindPerson); holdsKeys(shown))
        return shown;
    TItemList persons;
    (void)MainDB->listActiveIdsOfClass(kKindPerson, persons);
    for (TItemValue p : persons)
        if (holdsKeys(static_cast<std::int32_t>(p)))
            return static_cast<std::int32_t>(p);
    // 0 when no active person has a linked key; the sample order then runs without a person.
    return 0;
}

// The record shown on the page wins while it is active; otherwise the first active one of the kind
// is taken.
std::int32_t sampleRecord(std::uint8_t kind)
{
    const std::int32_t shown = CurrentItemIdOfClass(kind);
    return shown != 0 && MainDB->isActive(shown) ? shown : MainDB->firstActiveIdOfClass(kind);
}

} // namespace

TTemplateChoices TOutputPrintTemplates::TemplatesOf(std::uint8_t recordKind, int documentKind)
{
    TTemplateChoices choices;
    TStringList names;
    FillTemplateNames(recordKind, documentKind, names);
    for (int i = 0; i < names.count(); ++i) {
        choices.names.push_back(names.strings(i));
        // A name and its id share one index, so both lists must grow together.
        choices.ids.push_back(static_cast<std::int32_t>(names.objectInt(i)));
    }
    return choices;
}

void TOutputPrintTemplates::EditTemplate(std::uint8_t recordKind, int documentKind, std::int32_t templateId,
                                         const std::string& caption)
{
    if (!MainDB || !MainDB->isOpen())
        return;
    auto order = std::make_unique<TPrintOrder>();
    order->RecordKind = recordKind;
    order->TransferMode = static_cast<TransferModeType>(documentKind);
    const bool overview = documentKind == tmIssueOverview || documentKind == tmReturnOverview;
    const std::int32_t person = samplePerson();
    order->WhatIndex = static_cast<std::uint8_t>(overview ? kOverviewWhatIndex : kReceiptWhatIndex);
    // The person is captured by value because the function is stored in the order and outlives
    // this scope's local variable.
    if (overview)
        order->OnOutput = [person](TPrintOrder*& o) { return ProtocolOutput(person, o); };
    else
        order->OnOutput = [](TPrintOrder*& o) { return TPrintWhat_forEinzelquittung::Instance().Output(o); };
    TValuesSampler* sampler = TPrintOrder::GetValuesSampler(order.get());
    sampler->ZeroDocNumber = true;
    sampler->ItemId = sampleRecord(recordKind);
    sampler->RecordOfKind[kKindPerson] = person;
    sampler->RecordOfKind[kKindUser] = storeSession().LoggedInUserId;
    // The editor gets the address of the pointer and may change it, so a plain pointer holds the
    // order. Whatever it points to afterwards is freed, and null is harmless to delete.
    TPrintOrder* held = order.release();
    (void)RunHtmlEditorFrame(printOwnerForm(), templateId, &held, caption);
    delete held;
}

TOutputPrintTemplates& printTemplatesService()
{
    static TOutputPrintTemplates service;
    return service;
}
