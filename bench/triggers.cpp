// Trigger upkeep: 200 objects inside 50 triggers (four each), the server's
// cost per tick of the triggers' processTick (a check every fifth tick, the
// default 100 ms period), in microseconds, beside its anchor: the same
// number of point-in-box tests a plain loop makes per tick (200 objects
// against their trigger's box, once every fifth tick).
#include "console/console.h"
#include "console/simManager.h"
#include "core/stringTable.h"
#include "game/trigger.h"
#include "game/triggerPolyhedron.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
   const int Triggers = 50;
   const int PerTrigger = 4;
   // A multiple of five, so the anchor loop makes exactly 160 / 5 = 32 passes per round.
   const int Ticks = 160;
   // Odd, so the median is a single middle value: index 15 of 31.
   const int Rounds = 31;

   class Body : public GameBase
   {
   public:
      Body() { mObjBox = Box3F(-0.4f, -0.4f, -0.4f, 0.4f, 0.4f, 0.4f); }
   };

   // Takes a copy, so sorting leaves the caller's order alone. The list must not be empty.
   double median(std::vector<double> values)
   {
      std::sort(values.begin(), values.end());
      return values[values.size() / 2];
   }

   // Kept out of line so that the tests are not merged into the timing loop that calls them.
   __attribute__((noinline)) int pointsInBoxes(const std::vector<Point3F> &points, const std::vector<Box3F> &boxes)
   {
      int inside = 0;
      for (size_t i = 0; i < points.size(); i++)
      {
         // Points are stored four in a row per trigger, in the order of the boxes: point 7 belongs
         // to box 7 / 4 = 1.
         const Box3F &b = boxes[i / PerTrigger];
         const Point3F &p = points[i];
         inside += p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y && p.z >= b.min.z &&
                   p.z <= b.max.z;
      }
      return inside;
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   Con::evaluateText("datablock TriggerData(Bench) { tickPeriodMS = 100; };"
                     "datablock GameBaseData(BodyData) { category = \"Bench\"; };"
                     "function Bench::onTickTrigger(%this, %t) {}",
                     false, nullptr);
   std::vector<Trigger *> triggers;
   std::vector<Point3F> points;
   std::vector<Box3F> boxes;
   for (int t = 0; t < Triggers; t++)
   {
      Trigger *trigger = new Trigger;
      trigger->setDataBlock(GameBase::findDataBlock("Bench"));
      ConvexPolyhedron box;
      parseTriggerPolyhedron("0 0 0 4 0 0 0 4 0 0 0 4", box);
      trigger->setDataField(StringTable->insert("polyhedron"), nullptr, "0 0 0 4 0 0 0 4 0 0 0 4");
      MatrixF place;
      // A grid ten units apart, ten to a row: trigger 23 stands at (30, 20, 0). Boxes four units
      // wide therefore never overlap.
      place.setPosition(Point3F(F32(t % 10) * 10, F32(t / 10) * 10, 0));
      trigger->setTransform(place);
      trigger->registerObject();
      triggers.push_back(trigger);
      // Read after setTransform, so the anchor tests against the box where the trigger stands.
      boxes.push_back(trigger->getWorldBox());
      for (int k = 0; k < PerTrigger; k++)
      {
         Body *body = new Body;
         body->setDataBlock(GameBase::findDataBlock("BodyData"));
         MatrixF at;
         // The four bodies stand at x and y offsets of 1 or 3, at height 2: k = 3 gives (3, 3, 2).
         // With a half width of 0.4 they stay clear of the box's sides.
         const Point3F p = place.getPosition().plus(Point3F(1 + F32(k % 2) * 2, 1 + F32(k / 2) * 2, 2));
         at.setPosition(p);
         body->setTransform(at);
         body->registerObject();
         points.push_back(p);
         // Entered directly, so the triggers have their objects before the first timed tick.
         trigger->tryEnterObject(body);
      }
   }

   std::vector<double> tick, anchor;
   // Collects the anchor's results and is printed at the end, so the compiler cannot drop the
   // tests as unused.
   int sink = 0;
   for (int round = 0; round < Rounds; round++)
   {
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < Ticks; i++)
         for (Trigger *trigger : triggers)
            trigger->processTick(nullptr);
      auto end = std::chrono::steady_clock::now();
      // Microseconds for one tick of all 50 triggers together, not for one trigger.
      tick.push_back(std::chrono::duration<double, std::micro>(end - start).count() / Ticks);
      start = std::chrono::steady_clock::now();
      for (int i = 0; i < Ticks; i += 5)
         sink += pointsInBoxes(points, boxes);
      end = std::chrono::steady_clock::now();
      // Divided by all 160 ticks although only 32 passes ran, which spreads each check over five
      // ticks as the triggers' period does.
      anchor.push_back(std::chrono::duration<double, std::micro>(end - start).count() / Ticks);
   }
   // Counted after the timing: 200 shows that no object dropped out during the rounds.
   U32 inside = 0;
   for (Trigger *trigger : triggers)
      inside += trigger->getNumObjects();
   std::printf("triggers: %d objects in %d triggers (%u still inside): %.2f us per server tick; "
               "anchor, the same point-in-box tests in a plain loop: %.3f us per tick (%d)\n",
               Triggers * PerTrigger, Triggers, inside, median(tick), median(anchor), sink > 0);
   Sim::shutdown();
   Con::shutdown();
   return 0;
}
