#include "platform/db/rowset.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A store's values sit in blocks of growing size; each count below ends on
// or just past the edge of one, where an index would land in the wrong block
// or a value would be written past its block's room.
TEST(ValueStore, reads_back_every_value_in_order_by_index_and_whole_across_its_blocks)
{
    const std::vector<size_t> counts = {0, 1, 63, 64, 65, 128, 129, 8191, 8192, 16383, 16384, 16385, 50000};
    for (const size_t count : counts) {
        db::ValueStore store;
        for (size_t i = 0; i < count; ++i)
            store.push_back(Variant(static_cast<qint64>(i)));
        ASSERT_EQ(store.size(), count);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(store[i].toDouble(), static_cast<double>(i)) << "value " << i << " of " << count;
        size_t seen = 0;
        store.forEach([&](Variant& value) {
            EXPECT_EQ(value.toDouble(), static_cast<double>(seen)) << "value " << seen << " of " << count;
            ++seen;
        });
        EXPECT_EQ(seen, count);
    }
}

// A value's place holds while the store grows: a caller fills a row through
// references taken before the next rows come.
TEST(ValueStore, a_value_stays_where_it_was_stored_while_the_store_grows)
{
    db::ValueStore store;
    store.push_back(Variant(QStringLiteral("first")));
    const Variant* first = &store[0];
    for (int i = 1; i < 40000; ++i)
        store.push_back(Variant(static_cast<qint64>(i)));
    EXPECT_EQ(first, &store[0]);
    EXPECT_EQ(store[0].toText(), QStringLiteral("first"));

    const db::ValueStore empties(100);
    ASSERT_EQ(empties.size(), 100u);
    EXPECT_TRUE(empties[99].isEmpty());
}

}  // namespace
