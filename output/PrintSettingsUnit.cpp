/*
 * Keeps the ownership rules of a print order and its value sampler, and the fallbacks for margins,
 * result file and document number. The order owns its sampler; the list table hangs on the sampler
 * and the done transfers on the order, each owned or only referenced. Both are replaced through
 * one helper, which frees a predecessor only if the owner's list contains it.
 */
#include "output/PrintSettingsUnit.h"

#include "store/DataFileUnit.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{

bool owns(const TOwnerObject& owner, const TObject* object)
{
    const std::vector<TObject*>* list = owner.ownedList();
    return object && list && std::find(list->begin(), list->end(), object) != list->end();
}

// Stores the object in the field, owned by the owner or only referenced; a different predecessor that the owner
// owned is freed.
void putOwnedOrReferenced(TOwnerObject& owner, TObject*& field, TObject* object, bool owned)
{
    // Setting the same object again must not free it; it also stays owned if it was, even when the
    // call says referenced.
    if (field != object) {
        TObject* old = field;
        field = object;
        if (owns(owner, old)) {
            // Released before deletion, or the owner's list would keep a pointer to a freed
            // object.
            owner.release(old);
            delete old;
        }
    }
    if (owned && object)
        owner.own(object);
}

} // namespace

TValuesSampler::~TValuesSampler()
{
    Values.clear();
    MoreValues.clear();
    freeOwnedObjects();
}

// Members are initialised in the order of their declaration: HeaderSpacing stands before
// FooterSpacing in the class and so already holds "2" when it is copied.
TPrintOrder::TPrintOrder()
    : HeaderSpacing("2"), FooterSpacing(HeaderSpacing), HeaderLeft("[title]"), HeaderRight("[date]"),
      FooterRight("[page]/[topage]")
{
}

TValuesSampler* TPrintOrder::GetValuesSampler(TPrintOrder* order)
{
    if (!order)
        return nullptr;
    if (!order->Sampler) {
        order->Sampler = new TValuesSampler;
        order->own(order->Sampler);
    }
    return order->Sampler;
}

void TPrintOrder::SetList(TPrintOrder* order, TObject* object, bool owned)
{
    // Clearing a list that was never set needs no sampler, so none is made for it.
    if (!order || (!object && !order->Sampler))
        return;
    TValuesSampler* sampler = GetValuesSampler(order);
    putOwnedOrReferenced(*sampler, sampler->ListObject, object, owned);
}

TPrintMargins TPrintOrder::GetPrintMargins(const TPrintOrder* order)
{
    if (order && order->OwnMargins)
        return order->Template.margins;
    if (order && order->Template.id > 0)
        return ReadMarginsOfRecord(order->Template.id);
    TPrintMargins margins;
    DefaultMargins(margins);
    return margins;
}

std::string TPrintOrder::SignedOrResultFile(const TPrintOrder* order)
{
    if (!order || order->ResultFile.empty())
        return {};
    const std::string signedFile = order->ResultFile + ".out.pdf";
    std::error_code error;
    // With the error code a failed file check throws nothing and falls back to the plain result
    // file.
    if (std::filesystem::is_regular_file(signedFile, error))
        return signedFile;
    return order->ResultFile;
}

void TPrintOrder::SetDoneTransfers(TObject* list, bool owned)
{
    putOwnedOrReferenced(*this, DoneTransfers, list, owned);
}

std::string DocumentNumberText(const TValuesSampler* sampler)
{
    if (!sampler)
        return {};
    if (sampler->DocumentNumber > 0)
        return FormSeqNoText(sampler->DocumentNumber);
    return sampler->Values.getValue("handover.documentnumber");
}
