/*
 * Exercises the owning list, its sorted variant and the sorted text list, mainly for who owns an
 * item after each call. Items are Tracked objects that write their name into the fixture's log
 * when destroyed, so a test can tell an item handed back from one freed by the list. Errors are
 * compared by their exact message through MessageOf. The last tests pin the byte order that the
 * text list sorts by.
 */
#include "common/core/collections.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kalvex {
namespace {

// An item that records its destruction, so that tests see who frees what.
struct Tracked {
  Tracked(int k, std::string n, std::vector<std::string>* l) : key(k), name(std::move(n)), log(l) {}
  // A test sets log to null when an item's own end should leave no trace; the name is copied into
  // the log, so it outlives the item.
  ~Tracked() {
    if (log != nullptr) log->push_back(name);
  }
  int key;
  std::string name;
  std::vector<std::string>* log;
};

// Tells the sorted list how to get an item's key and how to order two keys. Comparing instead of
// subtracting keeps the sign right for keys far apart, where a - b could overflow.
struct TrackedByKey {
  static int KeyOf(const Tracked& t) { return t.key; }
  static int Compare(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

using SortedTracked = TObSortedCollection<Tracked, TrackedByKey>;

class CollectionTest : public ::testing::Test {
 protected:
  std::unique_ptr<Tracked> Make(int key, const std::string& name) {
    return std::make_unique<Tracked>(key, name, &freed);
  }
  // As a fixture member the log outlives the lists and items local to a test body, so their
  // destructors can still write to it.
  std::vector<std::string> freed;
};

// Returns the text of a CollException, or a marker that matches no expected message when nothing
// is thrown. Other exception types pass through and fail the test.
template <class F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (const CollException& e) {
    return e.what();
  }
  return "<no exception>";
}

TEST_F(CollectionTest, GrowsLinearlyByDeltaAndNeverWithDeltaZero) {
  // Starts with room for 2 and grows by 3: the third insert raises the limit to 5, the sixth to 8.
  TObCollection<Tracked> list(2, 3);
  EXPECT_EQ(list.Limit(), 2);
  for (int i = 0; i < 3; ++i) list.Insert(Make(i, "x"));
  EXPECT_EQ(list.Limit(), 5);
  for (int i = 0; i < 3; ++i) list.Insert(Make(i, "x"));
  EXPECT_EQ(list.Limit(), 8);
  EXPECT_EQ(list.Count(), 6);

  TObCollection<Tracked> fixed(0, 0);
  auto item = Make(1, "kept");
  // std::move is only a cast; the item leaves the caller's pointer when the list accepts it, which
  // is why it can be checked below.
  EXPECT_EQ(MessageOf([&] { fixed.Insert(std::move(item)); }), "Speicherlistenüberlauf - kann nicht vergrößern!");
  ASSERT_NE(item, nullptr) << "a refused item stays with the caller";
  EXPECT_EQ(fixed.Count(), 0);
  EXPECT_TRUE(freed.empty());
}

TEST_F(CollectionTest, IndexErrorsCarryTheIndexAndChangeNothing) {
  TObCollection<Tracked> list(3, 1);
  for (int i = 0; i < 3; ++i) list.Insert(Make(i, std::to_string(i)));
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"At(3)", [&] { (void)list.At(3); }, "Speicherlistenfehler, falscher Index: 3"},
      {"At(-1)", [&] { (void)list.At(-1); }, "Speicherlistenfehler, falscher Index: -1"},
      {"AtDelete(3)", [&] { (void)list.AtDelete(3); }, "Speicherlistenfehler, falscher Index: 3"},
      {"AtInsert(4)", [&] { list.AtInsert(4, Make(9, "9")); }, "Speicherlistenfehler, falscher Index: 4"},
      {"AtInsert(-2)", [&] { list.AtInsert(-2, Make(9, "9")); }, "Speicherlistenfehler, falscher Index: -2"},
      {"Delete(absent)", [&] { auto other = Make(9, "9"); (void)list.Delete(other.get()); },
       "Speicherlistenfehler, falscher Index: -1"},
      {"SetLimit(2)", [&] { list.SetLimit(2); }, "Speicherlistenunterlauf - kann nicht verkleinern!"},
  };
  // The calls run one after another on the same full list, so damage done by one would also show
  // in the next. A limit still at 3 after the refused AtInsert calls shows that a bad index makes
  // nothing grow.
  for (const auto& c : cases) {
    EXPECT_EQ(MessageOf(c.call), c.message) << c.what;
    EXPECT_EQ(list.Count(), 3) << c.what;
    EXPECT_EQ(list.Limit(), 3) << c.what;
    EXPECT_EQ(list.At(0)->name, "0") << c.what;
    EXPECT_EQ(list.At(2)->name, "2") << c.what;
  }
}

TEST_F(CollectionTest, AtInsertAndAtDeleteMoveTheTail) {
  TObCollection<Tracked> list(0, 4);
  list.Insert(Make(1, "a"));
  list.Insert(Make(3, "c"));
  list.AtInsert(1, Make(2, "b"));
  list.AtInsert(0, Make(0, "z"));
  std::string order;
  for (Tracked* t : list) order += t->name;
  EXPECT_EQ(order, "zabc");

  auto taken = list.AtDelete(1);
  EXPECT_EQ(taken->name, "a");
  EXPECT_TRUE(freed.empty()) << "AtDelete hands the item over without destroying it";
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.At(1)->name, "b");
}

TEST_F(CollectionTest, DeleteAllHandsOverAndFreeAllDestroysFromIndexZeroUp) {
  {
    TObCollection<Tracked> list(4, 4);
    list.Insert(Make(1, "a"));
    list.Insert(Make(2, "b"));
    auto items = list.DeleteAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Limit(), 4);
    EXPECT_EQ(items.size(), 2u);
    // The items die at the end of this block together with the list. With their logs still set
    // they would write their names too, and the check below could not tell whether the list had
    // freed them.
    items.front()->log = nullptr;  // silence the handed-over items
    items.back()->log = nullptr;
  }
  EXPECT_TRUE(freed.empty()) << "the list destroyed an item it no longer held";

  TObCollection<Tracked> list(4, 4);
  for (const char* n : {"a", "b", "c"}) list.Insert(Make(0, n));
  list.FreeAll();
  EXPECT_EQ(freed, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(list.Limit(), 4);

  list.Insert(Make(0, "d"));
  Tracked* d = list.At(0);
  list.DeleteAndFree(d);
  EXPECT_EQ(freed.back(), "d");
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(CollectionTest, DestructorFreesEveryHeldItemOnce) {
  {
    // Room for one item makes the second insert grow the list, so this also shows that growing
    // destroys nothing.
    TObCollection<Tracked> list(1, 1);
    list.Insert(Make(0, "a"));
    list.Insert(Make(0, "b"));
  }
  EXPECT_EQ(freed, (std::vector<std::string>{"a", "b"}));
}

TEST_F(CollectionTest, SortedWithoutDuplicatesRefusesAnExistingKey) {
  SortedTracked list(4, 4);
  for (int k : {5, 1, 9, 3}) list.Insert(Make(k, std::string(1, 'k').append(std::to_string(k))));
  std::string order;
  for (Tracked* t : list) order += t->name + " ";
  EXPECT_EQ(order, "k1 k3 k5 k9 ");

  auto second = Make(5, "second5");
  // Insert reports a refused duplicate with false and leaves it with the caller; InsertOrFree
  // below destroys it and returns null.
  EXPECT_FALSE(list.Insert(std::move(second)));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(list.Count(), 4);

  EXPECT_EQ(list.InsertOrFree(Make(5, "third5")), nullptr);
  EXPECT_EQ(freed, (std::vector<std::string>{"third5"}));
  EXPECT_EQ(list.Count(), 4);

  std::int32_t index = -1;
  EXPECT_TRUE(list.Search(5, index));
  EXPECT_EQ(index, 2);
  // The keys are 1, 3, 5, 9: a missing 4 would go to index 2, and 10 past the end to index 4,
  // which equals Count.
  EXPECT_FALSE(list.Search(4, index));
  EXPECT_EQ(index, 2) << "where the key belongs";
  EXPECT_FALSE(list.Search(10, index));
  EXPECT_EQ(index, 4);
  second->log = nullptr;
}

TEST_F(CollectionTest, SortedWithDuplicatesPutsANewItemInFrontOfItsEquals) {
  SortedTracked list(4, 4);
  list.SetDuplicates(true);
  list.Insert(Make(7, "X"));
  Tracked* b = list.InsertOrFree(Make(5, "B"));
  list.Insert(Make(5, "A"));  // in front of B: the list holds A, B
  list.Insert(Make(5, "C"));
  std::string order;
  for (Tracked* t : list) order += t->name;
  EXPECT_EQ(order, "CABX");
  // The three items with key 5 start at index 0, yet B is found at 2: the object's identity
  // decides, not its key.
  EXPECT_EQ(list.IndexOf(b), 2);
  std::int32_t index = -1;
  EXPECT_TRUE(list.Search(5, index));
  EXPECT_EQ(index, 0) << "the first of the equal items";
}

TEST_F(CollectionTest, SortedDeleteTakesOnlyTheVeryItem) {
  SortedTracked list(4, 4);
  Tracked* held = list.InsertOrFree(Make(5, "held"));
  auto lookalike = Make(5, "lookalike");
  EXPECT_EQ(list.IndexOf(lookalike.get()), -1);
  EXPECT_EQ(MessageOf([&] { list.DeleteAndFree(lookalike.get()); }), "Speicherlistenfehler, falscher Index: -1");
  EXPECT_EQ(list.Count(), 1);
  EXPECT_TRUE(freed.empty());

  // DeleteByKey gives the item back to the caller, and a missing key yields null, whereas deleting
  // an item the list does not hold throws.
  auto byKey = list.DeleteByKey(5);
  EXPECT_EQ(byKey.get(), held);
  EXPECT_EQ(list.DeleteByKey(5), nullptr);
  lookalike->log = nullptr;
  byKey->log = nullptr;
}

TEST(ShortstringCollectionTest, OrdersByUnsignedBytes) {
  TObShortstringCollection list(8, 8);
  // In UTF-8 "ä" starts with 0xC3, above "z" at 0x7A; compared as signed bytes it would come
  // first.
  for (const char* s : {"ABC", "B", "AB", "a", "Z", "z", "ä"}) list.Insert(std::string_view(s));
  std::vector<std::string> order;
  for (std::string* s : list) order.push_back(*s);
  EXPECT_EQ(order, (std::vector<std::string>{"AB", "ABC", "B", "Z", "a", "z", "ä"}));
  EXPECT_FALSE(list.Insert(std::string_view("AB")));
  EXPECT_EQ(list.Count(), 7);
}

TEST(ShortstringCollectionTest, CutsTextsToShortTextLength) {
  TObShortstringCollection list(1, 1);
  std::string longText;
  for (int i = 0; i < 300; ++i) longText += "ü";
  list.Insert(std::string_view(longText));
  // The limit counts characters, not bytes: 300 two-byte letters are cut to 255, which makes 510
  // bytes.
  EXPECT_EQ(list.At(0)->size(), 255u * 2);
}

TEST(CompareBytesTest, ComparesUnsignedAndPrefixesFirst) {
  EXPECT_EQ(CompareBytes("AB", "ABC"), -1);
  EXPECT_EQ(CompareBytes("ABC", "B"), -1);
  EXPECT_EQ(CompareBytes("\x80", "\x7f"), 1);
  EXPECT_EQ(CompareBytes("", ""), 0);
  EXPECT_EQ(CompareBytes("x", ""), 1);
}

}  // namespace
}  // namespace kalvex
