// The field lists of the pages: registered while they live, freeing what they hold.
#include "frames/InputFieldsUnit.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

struct Counted : TObject {
    explicit Counted(int& freed) : m_freed(freed) {}
    ~Counted() override { ++m_freed; }
    int& m_freed;
};

TEST(FieldList, RegisteredWhileItLivesAndFreesItsEntries)
{
    int freed = 0;
    const std::size_t before = fieldLists().size();
    {
        auto list = std::make_unique<TFieldList>(2, nullptr);
        EXPECT_EQ(list->kind(), 2);
        EXPECT_EQ(fieldLists().size(), before + 1);
        EXPECT_EQ(fieldLists().back(), list.get());
        (void)list->add(new Counted(freed));
    }
    EXPECT_EQ(fieldLists().size(), before);
    EXPECT_EQ(freed, 1);
}

} // namespace
