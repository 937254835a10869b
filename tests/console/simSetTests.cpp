// SimSet and SimGroup: membership, order, ownership, paths and writing.
#include "simTestFixture.h"
#include "core/memStream.h"

#include <string>
#include <vector>

namespace
{
   // Records the order of group callbacks and unregistration and
   // destruction of its instances.
   std::vector<std::string> gEvents;

   // Lets a test see callbacks whose effects leave no other trace, above all destruction, after
   // which the object can no longer be asked.
   class TracedObject : public SimObject
   {
      DeclareConsoleClass(TracedObject, SimObject);

   public:
      static void declareFields() { Parent::declareFields(); }
      // The id is still readable here, because the SimObject part is destroyed only after this
      // body has run.
      ~TracedObject() override { gEvents.push_back("destroy " + std::to_string(getId())); }
      // The event is recorded before the parent's work, so it marks the start of unregistration.
      void onRemove() override
      {
         gEvents.push_back("remove " + std::to_string(getId()));
         Parent::onRemove();
      }
      // The two group events carry no id. With several objects, a "groupRemove" is told apart only
      // by the "remove" that follows it.
      void onGroupAdd() override { gEvents.push_back("groupAdd"); }
      void onGroupRemove() override { gEvents.push_back("groupRemove"); }
   };
   ImplementConsoleClass(TracedObject);

   // Copies the members in list order, so that one comparison checks content and order together.
   std::vector<SimObject *> members(SimSet *set)
   {
      return std::vector<SimObject *>(set->begin(), set->end());
   }

   class SimSetTest : public SimTest
   {
   protected:
      // The event list is global and outlives each test, so entries left by earlier tests and
      // their shutdown are dropped here.
      void SetUp() override
      {
         SimTest::SetUp();
         gEvents.clear();
      }
   };
}

TEST_F(SimSetTest, AddingTwiceKeepsOneEntry)
{
   SimSet *set = registered<SimSet>();
   SimObject *a = registered<SimObject>();
   set->addObject(a);
   // The second add is ignored, so the single remove below is enough to empty the set.
   set->addObject(a);
   EXPECT_EQ(set->size(), 1u);
   set->removeObject(a);
   EXPECT_TRUE(set->empty());
   // A member deleted later would otherwise notify the set: the watch is gone.
   a->deleteObject();
   set->deleteObject();
}

TEST_F(SimSetTest, DeletedMemberLeavesTheSet)
{
   SimSet *set = registered<SimSet>();
   SimSet *other = registered<SimSet>();
   SimObject *a = registered<SimObject>();
   SimObject *b = registered<SimObject>();
   set->addObject(a);
   set->addObject(b);
   other->addObject(a);
   // One deletion has to reach every set that holds the object, not just the first it was added
   // to.
   a->deleteObject();
   EXPECT_EQ(members(set), std::vector<SimObject *>({ b }));
   EXPECT_TRUE(other->empty());
   // A set does not own its members: b outlives it and is deleted by the test itself.
   set->deleteObject();
   other->deleteObject();
   b->deleteObject();
}

TEST_F(SimSetTest, PushAndPop)
{
   SimSet *set = registered<SimSet>();
   SimObject *a = registered<SimObject>();
   SimObject *b = registered<SimObject>();
   // Popping from an empty set does nothing.
   set->popObject();
   set->addObject(a);
   set->addObject(b);
   // Pushing an object that is already a member moves it to the end instead of adding it twice: a,
   // b becomes b, a.
   set->pushObject(a);
   EXPECT_EQ(members(set), std::vector<SimObject *>({ b, a }));
   set->popObject();
   EXPECT_EQ(members(set), std::vector<SimObject *>({ b }));
   // After the pop the set no longer holds a, so its deletion must leave the count at 1.
   a->deleteObject();
   EXPECT_EQ(set->size(), 1u);
   set->deleteObject();
   b->deleteObject();
}

TEST_F(SimSetTest, ReorderCases)
{
   SimSet *set = registered<SimSet>();
   SimObject *a = registered<SimObject>();
   SimObject *b = registered<SimObject>();
   SimObject *c = registered<SimObject>();
   SimObject *outside = registered<SimObject>();
   set->addObject(a);
   set->addObject(b);
   set->addObject(c);

   // The first object is placed directly before the second: a, b, c becomes c, a, b.
   EXPECT_TRUE(set->reorder(c, a));
   EXPECT_EQ(members(set), std::vector<SimObject *>({ c, a, b }));
   // A null target means the end of the list. b is there already, so the order stays, and the call
   // still succeeds.
   EXPECT_TRUE(set->reorder(b, nullptr));
   EXPECT_EQ(members(set), std::vector<SimObject *>({ c, a, b }));
   EXPECT_TRUE(set->reorder(c, nullptr));
   EXPECT_EQ(members(set), std::vector<SimObject *>({ a, b, c }));
   // Placing a member before itself succeeds and changes nothing.
   EXPECT_TRUE(set->reorder(a, a));
   // Both objects must be members. If either one is not, the call fails and the order checked
   // below is untouched.
   EXPECT_FALSE(set->reorder(outside, a));
   EXPECT_FALSE(set->reorder(a, outside));
   EXPECT_EQ(members(set), std::vector<SimObject *>({ a, b, c }));

   // The front is the start of the list. a already stands there, so nothing moves, while c below
   // goes from last to first.
   method(set, "bringToFront", { idText(a).c_str() });
   EXPECT_EQ(members(set), std::vector<SimObject *>({ a, b, c }));
   method(set, "bringToFront", { idText(c).c_str() });
   EXPECT_EQ(members(set), std::vector<SimObject *>({ c, a, b }));
   method(set, "pushToBack", { idText(c).c_str() });
   EXPECT_EQ(members(set), std::vector<SimObject *>({ a, b, c }));
   // The script method takes the same order of arguments: c goes before b, so a, b, c becomes a,
   // c, b.
   method(set, "reorder", { idText(c).c_str(), idText(b).c_str() });
   EXPECT_EQ(members(set), std::vector<SimObject *>({ a, c, b }));

   SimSet *empty = registered<SimSet>();
   // Neither an empty list nor an object that is not a member may do harm here, and the object
   // must not be added.
   method(empty, "bringToFront", { idText(a).c_str() });
   EXPECT_TRUE(empty->empty());
   set->deleteObject();
   empty->deleteObject();
   for (SimObject *object : { a, b, c, outside })
      object->deleteObject();
}

TEST_F(SimSetTest, ScriptMethodsOfSets)
{
   consoleTest::Capture capture;
   SimSet *set = registered<SimSet>();
   SimObject *a = registered<SimObject>("SetMemberA");
   SimObject *b = registered<SimObject>();
   // Arguments may be names or ids. The unknown one is reported and skipped, and the other two are
   // still added.
   method(set, "add", { "SetMemberA", idText(b).c_str(), "NoSuchThing" });
   EXPECT_TRUE(capture.contains("Set::add: Object \"NoSuchThing\" doesn't exist"));
   EXPECT_EQ(method(set, "getCount"), "2");
   EXPECT_EQ(method(set, "getObject", { "0" }), idText(a));
   // Below the first index and, with 2 members, one past the last: both give "-1" and no object.
   EXPECT_EQ(method(set, "getObject", { "-1" }), "-1");
   EXPECT_EQ(method(set, "getObject", { "2" }), "-1");
   EXPECT_TRUE(capture.contains("Set::getObject index out of range."));
   EXPECT_EQ(method(set, "isMember", { "SetMemberA" }), "1");
   EXPECT_EQ(method(set, "isMember", { "Nobody" }), "0");
   EXPECT_TRUE(capture.contains("SimSet::isMember: Nobody is not an object."));

   capture.clear();
   method(set, "listObjects");
   // One line per member. The two checks below show that the name part is left out for an object
   // without one.
   ASSERT_EQ(capture.printed().size(), 2u);
   EXPECT_EQ(capture.printed()[0].text, "   " + idText(a) + ",\"SetMemberA\": SimObject ");
   EXPECT_EQ(capture.printed()[1].text, "   " + idText(b) + ": SimObject ");

   // The same name twice: the first removes the object, the second finds it gone and is reported.
   // b is left alone, so the count is 1.
   method(set, "remove", { "SetMemberA", "SetMemberA" });
   EXPECT_TRUE(capture.contains("Set::remove: Object \"SetMemberA\" does not exist in set"));
   EXPECT_EQ(method(set, "getCount"), "1");
   // Clearing empties the list without deleting the objects, which is why a and b are deleted
   // below.
   method(set, "clear");
   EXPECT_EQ(method(set, "getCount"), "0");
   set->deleteObject();
   a->deleteObject();
   b->deleteObject();
}

TEST_F(SimSetTest, ClearOfAGroupEndsAlsoWithEntriesItDoesNotOwn)
{
   SimGroup *group = registered<SimGroup>();
   SimObject *owned = registered<SimObject>();
   SimObject *pushed = registered<SimObject>();
   group->addObject(owned);
   // pushObject puts the object in the group's list but does not make the group its owner, as the
   // null parent below shows.
   group->pushObject(pushed);
   EXPECT_EQ(pushed->getGroup(), nullptr);
   // Both kinds of entry must leave the list: one whose parent is this group and one whose parent
   // is not. Neither object is deleted, and the owned one loses its parent.
   method(group, "clear");
   EXPECT_TRUE(group->empty());
   EXPECT_EQ(owned->getGroup(), nullptr);
   pushed->deleteObject();
   owned->deleteObject();
   group->deleteObject();
}

TEST_F(SimSetTest, DeletedEntryPushedOntoAGroupLeavesItsList)
{
   SimGroup *group = registered<SimGroup>();
   SimObject *pushed = registered<SimObject>();
   group->pushObject(pushed);
   // The object has no parent group that could lead to the list, yet its deletion must still
   // remove the entry, or the group would keep a dangling pointer.
   pushed->deleteObject();
   EXPECT_TRUE(group->empty());
   group->deleteObject();
}

TEST_F(SimSetTest, SetsHoldingEachOtherAreWalkedWrittenAndSearchedSafely)
{
   SimSet *a = registered<SimSet>("CycleA");
   SimSet *b = registered<SimSet>("CycleB");
   a->addObject(b);
   b->addObject(a);
   // a now holds b and itself, and b holds a. Every recursive walk from either set would return to
   // its start.
   a->addObject(a);

   std::vector<SimObject *> visited;
   for (SimSetIterator it(a); it.current(); it.advance())
      visited.push_back(it.current());
   // A set that is already being walked is reported but not entered again. So b comes first, then
   // a inside b, then a as its own member, and the walk ends.
   EXPECT_EQ(visited, std::vector<SimObject *>({ b, a, a }));

   char buffer[4096];
   MemStream stream(sizeof(buffer), buffer, false, true);
   a->write(stream, 0, 0);
   std::string text(buffer, stream.getPosition());
   EXPECT_EQ(text.find("new SimSet(CycleA)"), 0u);
   EXPECT_NE(text.find("new SimSet(CycleB)"), std::string::npos);
   // The search starts at 1 to pass over the outer block found at 0. a must not be written a
   // second time inside b or inside itself.
   EXPECT_EQ(text.find("new SimSet(CycleA)", 1), std::string::npos);

   // A path may go round the cycle, since each name in it takes exactly one step.
   EXPECT_EQ(Sim::findObject("CycleA/CycleB/CycleA/CycleB"), b);
   std::string path = "CycleA";
   // Every step of this path exists, but at 14 characters a round it grows to 1,400,006
   // characters. The lookup answers null instead of following it.
   for (int i = 0; i < 100000; i++)
      path += "/CycleB/CycleA";
   EXPECT_EQ(Sim::findObject(path.c_str()), nullptr);
   a->deleteObject();
   b->deleteObject();
}

TEST_F(SimSetTest, MovingBetweenGroupsCallsRemoveThenAdd)
{
   SimGroup *first = registered<SimGroup>();
   SimGroup *second = registered<SimGroup>();
   TracedObject *object = registered<TracedObject>("Mover");
   first->addObject(object);
   // Drops the callback of the first add, so that only the move is checked.
   gEvents.clear();
   second->addObject(object);
   // The old group lets the object go before the new one takes it, so it never belongs to two
   // groups at once.
   EXPECT_EQ(gEvents, std::vector<std::string>({ "groupRemove", "groupAdd" }));
   EXPECT_EQ(object->getGroup(), second);
   EXPECT_TRUE(first->empty());
   // The search by name follows the membership: the old group must not find the object any more.
   EXPECT_EQ(first->findObject("Mover"), nullptr);
   EXPECT_EQ(second->findObject("Mover"), object);
   gEvents.clear();
   // Adding to the group it is already in is no move: no callbacks run and no second entry
   // appears.
   second->addObject(object);
   EXPECT_TRUE(gEvents.empty());
   EXPECT_EQ(second->size(), 1u);
   first->deleteObject();
   // Deletes the object as well, since this group owns it by now.
   second->deleteObject();
}

TEST_F(SimSetTest, GroupRefusesItself)
{
   consoleTest::Capture capture;
   SimGroup *group = registered<SimGroup>();
   group->addObject(group);
   EXPECT_TRUE(group->empty());
   EXPECT_TRUE(capture.contains("SimGroup::addObject - (" + idText(group) + ") can't add self!"));
   group->deleteObject();
}

TEST_F(SimSetTest, GroupRefusesAGroupThatHoldsIt)
{
   // Groups own their members: a group inside its own member would make
   // the parent chain, the searches and the destruction go round forever.
   SimGroup *outer = registered<SimGroup>();
   SimGroup *middle = registered<SimGroup>();
   SimGroup *inner = registered<SimGroup>();
   outer->addObject(middle);
   middle->addObject(inner);
   // The direct parent and the one above it: the check has to follow the whole parent chain. Each
   // round has its own capture, so a message from the first cannot satisfy the second.
   for (SimGroup *ancestor : { middle, outer })
   {
      consoleTest::Capture capture;
      inner->addObject(ancestor);
      EXPECT_TRUE(inner->empty());
      EXPECT_TRUE(capture.contains("SimGroup::addObject - (" + idText(inner) + ") can't add a group that holds it!"));
   }
   // A refused add must leave every parent as it was, not detach the ancestor first.
   EXPECT_EQ(middle->getGroup(), outer);
   EXPECT_EQ(inner->getGroup(), middle);
   EXPECT_EQ(outer->getGroup(), nullptr);
   // A recursive search for a name that nothing carries visits the whole tree, so it returns only
   // if there is no cycle.
   EXPECT_EQ(outer->findObjectByInternalName(StringTable->insert("none"), true), nullptr);
   SimGroup *stranger = registered<SimGroup>();
   // The walk up from inner passes middle and outer and ends at outer's null parent without
   // meeting the stranger.
   EXPECT_FALSE(inner->isChildOfGroup(stranger));
   stranger->deleteObject();
   outer->deleteObject();
}

TEST_F(SimSetTest, PathsThroughGroupsAndSets)
{
   SimGroup *outer = registered<SimGroup>("PathOuter");
   SimGroup *inner = registered<SimGroup>("PathInner");
   SimObject *leaf = registered<SimObject>("PathLeaf");
   outer->addObject(inner);
   inner->addObject(leaf);
   EXPECT_EQ(outer->findObject("PathInner/PathLeaf"), leaf);
   // Names are matched without regard to case.
   EXPECT_EQ(outer->findObject("pathinner"), inner);
   // The last part is a string that no object was ever named with, and the lookup gives null for
   // it.
   EXPECT_EQ(outer->findObject("PathInner/NeverInternedName12345"), nullptr);
   EXPECT_EQ(Sim::findObject("PathOuter/PathInner/PathLeaf"), leaf);

   SimSet *set = registered<SimSet>();
   // inner is now in the set as well as in its group, which remains its parent.
   set->addObject(inner);
   EXPECT_EQ(set->findObject("PathInner/PathLeaf"), leaf);
   // The first part of a path must be a direct member of the set. The leaf sits one level down and
   // is reached only through PathInner.
   EXPECT_EQ(set->findObject("PathLeaf"), nullptr);
   set->deleteObject();
   outer->deleteObject();
}

TEST_F(SimSetTest, DeletingAGroupUnregistersAndDestroysMembersInDescendingIdOrder)
{
   SimGroup *group = registered<SimGroup>();
   // Neither ascending nor descending, so the order seen below cannot be the order of adding. The
   // objects are registered as 1140, 1130 and 1135.
   const SimObjectId ids[] = { 1040, 1030, 1035 };
   for (SimObjectId id : ids)
   {
      TracedObject *object = new TracedObject;
      object->registerObjectWithId(id + 100);
      group->addObject(object);
   }
   gEvents.clear();
   group->deleteObject();
   // Two passes, each from the highest id down: all members are unregistered first, and only then
   // is any destroyed. So while one member's onRemove runs, the memory of its siblings is still
   // valid.
   EXPECT_EQ(gEvents, std::vector<std::string>({ "groupRemove", "remove 1140", "groupRemove", "remove 1135",
                                                 "groupRemove", "remove 1130", "destroy 1140", "destroy 1135",
                                                 "destroy 1130" }));
   EXPECT_EQ(Sim::findObjectById(1135), nullptr);
}

TEST_F(SimSetTest, FindByInternalNameSearchesChildrenAfterTheMember)
{
   SimGroup *group = registered<SimGroup>();
   SimGroup *child = registered<SimGroup>();
   SimObject *deep = registered<SimObject>();
   SimObject *later = registered<SimObject>();
   deep->setInternalName("wanted");
   later->setInternalName("wanted");
   group->addObject(child);
   group->addObject(later);
   child->addObject(deep);
   InternedString wanted = StringTable->insert("wanted");
   // Without recursion only direct members count, and deep is inside the child.
   EXPECT_EQ(group->findObjectByInternalName(wanted, false), later);
   // The child comes before later in the group, and its contents are searched before the next
   // member of the group. That makes the nested object win.
   EXPECT_EQ(group->findObjectByInternalName(wanted, true), deep);
   EXPECT_EQ(method(group, "findObjectByInternalName", { "wanted", "true" }), idText(deep));
   // Script gets "0" when nothing matches.
   EXPECT_EQ(method(group, "findObjectByInternalName", { "nothing" }), "0");
   group->deleteObject();
}

TEST_F(SimSetTest, IteratorsWalkDepthFirst)
{
   SimGroup *root = registered<SimGroup>();
   SimSet *nestedSet = registered<SimSet>();
   SimGroup *nestedGroup = registered<SimGroup>();
   SimObject *a = registered<SimObject>();
   SimObject *b = registered<SimObject>();
   SimObject *c = registered<SimObject>();
   root->addObject(nestedSet);
   root->addObject(nestedGroup);
   root->addObject(c);
   nestedSet->addObject(a);
   nestedGroup->addObject(b);

   std::vector<SimObject *> visited;
   for (SimSetIterator it(root); it.current(); it.advance())
      visited.push_back(it.current());
   // Each set or group is visited before its own members, and its members before its next sibling.
   EXPECT_EQ(visited, std::vector<SimObject *>({ nestedSet, a, nestedGroup, b, c }));

   visited.clear();
   for (SimGroupIterator it(root); it.current(); it.advance())
      visited.push_back(it.current());
   // This iterator enters groups only. The nested set is still visited itself, but its member a is
   // not.
   EXPECT_EQ(visited, std::vector<SimObject *>({ nestedSet, nestedGroup, b, c }));

   SimSet *empty = registered<SimSet>();
   EXPECT_EQ(SimSetIterator(empty).current(), nullptr);
   empty->deleteObject();
   // Deleted before the root that owns it, so it has to leave the root's list on its own. b and c
   // go with the root, whereas a was only in the set and is deleted last.
   nestedSet->deleteObject();
   root->deleteObject();
   a->deleteObject();
}

TEST_F(SimSetTest, SelectedOnlyWritesSelectedMembersAtTheSetsIndentation)
{
   SimSet *set = registered<SimSet>("Outer");
   SimObject *chosen = registered<SimObject>("Chosen");
   SimObject *skipped = registered<SimObject>("Skipped");
   set->addObject(chosen);
   set->addObject(skipped);
   chosen->setSelected(true);

   char buffer[4096];
   MemStream stream(sizeof(buffer), buffer, false, true);
   // The set is not selected, so its own block is left out. The chosen member takes the set's
   // indentation, one level or 3 spaces, rather than one level deeper.
   set->write(stream, 1, SimObject::SelectedOnly);
   std::string text(buffer, stream.getPosition());
   EXPECT_EQ(text, "   new SimObject(Chosen) {\r\n      canSaveDynamicFields = \"1\";\r\n   };\r\n");

   // A second stream over the same buffer, which overwrites the first output from the start. That
   // is fine because text already holds a copy.
   MemStream whole(sizeof(buffer), buffer, false, true);
   set->write(whole, 0, 0);
   text.assign(buffer, whole.getPosition());
   // 17 is the length of the expected opening. Without the flag the set writes itself too, and its
   // members one level further in.
   EXPECT_EQ(text.substr(0, 17), "new SimSet(Outer)");
   EXPECT_NE(text.find("\r\n\r\n   new SimObject(Chosen) {\r\n"), std::string::npos);
   EXPECT_NE(text.find("   new SimObject(Skipped) {\r\n"), std::string::npos);
   EXPECT_EQ(text.substr(text.size() - 4), "};\r\n");
   set->deleteObject();
   chosen->deleteObject();
   skipped->deleteObject();
}
