// The slab pool behind the layout's elements: objects keep their bytes, freed slots are reused, emptied slabs are
// given up, objects allocated apart empty slabs of their own, objects freed through a base pointer return to the slab
// of their own size, and long lists keep their entries in mapped storage.
#include "render/DOMUnit.h"
#include "render/ElementPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define LEAK_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define LEAK_CHECKED_BUILD 1
#endif
#endif
#ifdef LEAK_CHECKED_BUILD
#include <sanitizer/lsan_interface.h>
#endif

namespace
{

struct Block {
    void* at;
    std::size_t size;
    unsigned char fill;
};

// Each block still holds its fill at both ends: no other object wrote over it.
void expectFilled(const std::vector<Block>& blocks)
{
    for (const Block& b : blocks) {
        const auto* bytes = static_cast<const unsigned char*>(b.at);
        ASSERT_EQ(bytes[0], b.fill);
        ASSERT_EQ(bytes[b.size - 1], b.fill);
    }
}

TEST(ElementPoolTest, ObjectsOfEverySizeKeepTheirBytesOverSeveralSlabsAndTheSlabsGoBack)
{
    const std::size_t before = elementpool::slabCount();
    // Enough objects of one size for several slabs, beside a few of other sizes (and one larger than pooled).
    std::vector<Block> blocks;
    const std::size_t sizes[] = {
        1, 16, 17, 104, 144, 400, elementpool::kLargestPooled, elementpool::kLargestPooled + 1};
    for (int i = 0; i < 40000; ++i) {
        const std::size_t size = i % 4 == 0 ? sizes[static_cast<std::size_t>(i / 4) % std::size(sizes)] : 144;
        const auto fill = static_cast<unsigned char>(i % 251);
        void* at = elementpool::allocate(size);
        std::memset(at, fill, size);
        blocks.push_back({at, size, fill});
    }
    EXPECT_GT(elementpool::slabCount(), before + 2);
    // Every other object goes back and is replaced: the freed slots are used again without touching the others.
    for (std::size_t i = 0; i < blocks.size(); i += 2) {
        elementpool::release(blocks[i].at, blocks[i].size);
        blocks[i].at = elementpool::allocate(blocks[i].size);
        blocks[i].fill = static_cast<unsigned char>(blocks[i].fill ^ 0xFF);
        std::memset(blocks[i].at, blocks[i].fill, blocks[i].size);
    }
    expectFilled(blocks);
    if (HasFatalFailure())
        return;
    for (const Block& b : blocks)
        elementpool::release(b.at, b.size);
    EXPECT_EQ(elementpool::slabCount(), before);
}

TEST(ElementPoolTest, ElementsDeletedThroughTheBasePointerLeaveNoSlabBehind)
{
    const std::size_t before = elementpool::slabCount();
    {
        std::vector<std::unique_ptr<TDrawElementBasis>> elements;
        for (int i = 0; i < 30000; ++i) {
            if (i % 2 == 0)
                elements.push_back(std::make_unique<TWort>(nullptr, nullptr, "Schlüssel"));
            else
                elements.push_back(std::make_unique<TWhiteSpace>(nullptr, nullptr));
        }
        elements.push_back(std::make_unique<TBlockElement>(nullptr, nullptr));
        EXPECT_EQ(static_cast<TWort*>(elements[0].get())->text, "Schlüssel");
        EXPECT_GT(elementpool::slabCount(), before);
    }
    EXPECT_EQ(elementpool::slabCount(), before);
}

TEST(ElementPoolTest, ObjectsApartEmptyTheirOwnSlabsWholeWhileTheirNeighboursOfTheSameSizeStay)
{
    elementpool::releaseSpareSlabs();
    const std::size_t before = elementpool::slabCount();
    // Allocated in turn, as a parser makes tags and text runs: the ones apart share no slab with the others.
    std::vector<Block> kept;
    std::vector<Block> apart;
    for (int i = 0; i < 12000; ++i) {
        const auto fill = static_cast<unsigned char>(i % 251);
        Block& b = i % 3 == 0 ? apart.emplace_back(Block{elementpool::allocateApart(488), 488, fill})
                              : kept.emplace_back(Block{elementpool::allocate(488), 488, fill});
        std::memset(b.at, b.fill, b.size);
    }
    const std::size_t withBoth = elementpool::slabCount();
    for (const Block& b : apart)
        elementpool::release(b.at, b.size);
    // 4,000 objects of 488 bytes fill one slab: it is empty now, none of the others' slabs is.
    EXPECT_GT(withBoth, before + 2);
    EXPECT_EQ(elementpool::slabCount(), withBoth - 1);
    expectFilled(kept);
    if (HasFatalFailure())
        return;
    for (const Block& b : kept)
        elementpool::release(b.at, b.size);
    EXPECT_EQ(elementpool::slabCount(), before);
    EXPECT_GT(elementpool::spareSlabCount(), 0u);
    elementpool::releaseSpareSlabs();
    EXPECT_EQ(elementpool::spareSlabCount(), 0u);
}

TEST(ElementPoolTest, LongListsKeepTheirEntriesWhileTheyGrowIntoMappedStorageAndBack)
{
    // From 2 MiB on the storage is mapped on its own: growing across that size copies every entry over.
    std::vector<std::pair<float, std::size_t>, TLargeListAllocator<std::pair<float, std::size_t>>> tops;
    const std::size_t count = 600000; // about 9 MiB
    for (std::size_t i = 0; i < count; ++i)
        tops.emplace_back(static_cast<float>(i % 1000), i);
    for (std::size_t i = 0; i < count; i += 997)
        ASSERT_EQ(tops[i].second, i);
    tops.resize(1000);
    tops.shrink_to_fit();
    EXPECT_EQ(tops.back().second, 999u);
}

// A pooled object that lives (a document kept for the whole run, an element of the page being laid out) holds heap
// memory that LeakSanitizer must not report: it sees the slabs and the long lists as places that hold pointers.
TEST(ElementPoolTest, LeakChecksSeeThePointersOfLivingPooledObjects)
{
#ifndef LEAK_CHECKED_BUILD
    GTEST_SKIP() << "only a build with LeakSanitizer checks for leaks";
#else
    struct Holder : TPooledObject {
        std::unique_ptr<std::string> text;
    };
    std::unique_ptr<Holder> holder(new Holder);
    holder->text = std::make_unique<std::string>(100, 'x');
    std::vector<std::unique_ptr<std::string>, TLargeListAllocator<std::unique_ptr<std::string>>> list;
    list.reserve(400000); // mapped storage of its own
    list.push_back(std::make_unique<std::string>(100, 'y'));
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

} // namespace
