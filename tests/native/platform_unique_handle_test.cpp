// The owner closes every handle it holds exactly once, and never the value
// that stands for no handle, also where that value is not null: a device
// handle's is all bits set, and 0 there is a handle like any other.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/unique_handle.h"

namespace {

enum class Numbered : std::uintptr_t { None = ~std::uintptr_t{0} };

std::vector<Numbered> s_closed;
void closeNumbered(Numbered handle) { s_closed.push_back(handle); }

using Owner = plat::UniqueHandle<Numbered, closeNumbered, Numbered::None>;

TEST(UniqueHandle, NothingHeldIsTheInvalidValueEvenWhereThatIsNotNull) {
    s_closed.clear();
    {
        const Owner empty;
        EXPECT_FALSE(empty);
        EXPECT_EQ(empty.get(), Numbered::None);
        const Owner failed(Numbered::None);  // what a failed open answers
        EXPECT_FALSE(failed);

        Owner zero(Numbered{0});
        EXPECT_TRUE(zero);
        Owner moved(std::move(zero));
        EXPECT_EQ(zero.get(), Numbered::None);  // emptied by the move
        *moved.put() = Numbered{8};             // what was held is closed first
        EXPECT_EQ(s_closed, std::vector<Numbered>{Numbered{0}});
        EXPECT_EQ(moved.release(), Numbered{8});
        EXPECT_FALSE(moved);

        Owner held(Numbered{4});
        held.reset(Numbered{4});  // itself: kept open
        EXPECT_TRUE(held);
        held.reset();
        EXPECT_FALSE(held);
    }
    EXPECT_EQ(s_closed, (std::vector<Numbered>{Numbered{0}, Numbered{4}}));
}

}  // namespace
