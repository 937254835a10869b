// Vehicles at work on the server: 64 crates (DemoBody, gravity only) dropped
// in an 8 x 8 grid, close enough to land on and knock into each other, onto
// a hilly terrain, printed as text: milliseconds per server tick over their
// first 3 s (falling, landing, tumbling against each other) and over their
// first 10 s (as they come to rest), with 1 and with 4 integration steps a
// tick, beside the anchor of 4 ms a tick. Then a mixed car park: 32 hover
// bikes and 32 flyers thrusting forward over the hills and 200 crates
// (RigidShape) dropped among them, milliseconds per server tick over 10 s
// beside the same anchor. Then 32 four-wheeled cars (the game's car,
// WheeledVehicle) driving over the hills at full throttle, weaving: ms per
// server tick over 10 s beside the same anchor.
#include "console/console.h"
#include "console/simManager.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "game/main/demoBody.h"
#include "game/moveManager.h"
#include "game/rigidShape.h"
#include "game/vehicles/flyingVehicle.h"
#include "game/vehicles/hoverVehicle.h"
#include "game/vehicles/wheeledVehicle.h"
#include "game/sceneryShapes.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/terrData.h"
#include "testing/memoryTerrain.h"
#include "ts/writer/shapeText.h"
#include "ts/writer/shapeWriter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
   const int Side = 8;
   const int Ticks = 312;      // 10 s
   const int BusyTicks = 94;   // 3 s
   const double AnchorMs = 4.0;

   TerrainFile *hills()
   {
      TerrainFile *file = new TerrainFile;
      for (S32 y = 0; y < 256; y++)
         for (S32 x = 0; x < 256; x++)
         {
            const F64 h = 20 + 6 * std::sin(x * 0.4) * std::cos(y * 0.3);
            file->heightMap[TerrainFile::indexOf(x, y)] = U16(h * 32);
         }
      return file;
   }

   /// Milliseconds per tick of 64 crates with the given integration steps,
   /// over all ticks and (busy) over the first BusyTicks.
   double run(int integration, int *resting, double *busy)
   {
      Con::evaluateText(("datablock VehicleData(Crate" + std::to_string(integration) +
                         ") { shapeFile = \"game/shapes/crate.dts\"; mass = 4; bodyRestitution = 0.2; "
                         "bodyFriction = 0.5; integration = " + std::to_string(integration) + "; };")
                           .c_str(),
                        false, nullptr);
      std::vector<DemoBody *> bodies;
      for (int i = 0; i < Side * Side; i++)
      {
         DemoBody *body = new DemoBody;
         body->setDataBlock(GameBase::findDataBlock(("Crate" + std::to_string(integration)).c_str()));
         MatrixF place;
         AngAxisF(Point3F(1, 0.3f, 0.2f), F32(i) * 0.37f).toMatrix(place);
         // Near the block's middle (world 0 0), 2.2 apart: crates meet as they
         // land; every other one higher, to land on those below.
         place.setPosition(Point3F(F32(i % Side) * 2.2f - 8, F32(i / Side) * 2.2f - 8, 32 + F32(i % 2) * 3));
         body->setTransform(place);
         if (!body->registerObject())
            return -1;
         bodies.push_back(body);
      }
      const auto start = std::chrono::steady_clock::now();
      for (int tick = 0; tick < Ticks; tick++)
      {
         if (tick == BusyTicks)
            *busy = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                    BusyTicks;
         for (DemoBody *body : bodies)
            body->processTick(nullptr);
      }
      const double ms =
         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / Ticks;
      *resting = 0;
      for (DemoBody *body : bodies)
      {
         *resting += body->rigid.atRest;
         body->deleteObject();
      }
      return ms;
   }

   template <class T> T *place(const char *dataBlock, const Point3F &at)
   {
      T *object = new T;
      object->setDataBlock(GameBase::findDataBlock(dataBlock));
      MatrixF transform;
      transform.setPosition(at);
      object->setTransform(transform);
      if (!object->registerObject())
      {
         delete object;
         return nullptr;
      }
      return object;
   }

   /// Milliseconds per tick of 32 bikes, 32 flyers and 200 crates over
   /// Ticks; -1 when one would not register.
   double runMixed()
   {
      Con::evaluateText("datablock HoverVehicleData(BenchBike) { shapeFile = \"game/shapes/crate.dts\"; mass = 40;"
                        "integration = 4; drag = 0; dragForce = 4; mainThrustForce = 600; strafeThrustForce = 300;"
                        "stabLenMin = 1.5; stabLenMax = 2.5; stabSpringConstant = 900; stabDampingConstant = 200;"
                        "gyroDrag = 40; normalForce = 60; restorativeForce = 40; };"
                        "datablock FlyingVehicleData(BenchFlyer) { shapeFile = \"game/shapes/crate.dts\"; mass = 40;"
                        "integration = 4; drag = 0; minDrag = 20; rotationalDrag = 60; maneuveringForce = 1200;"
                        "horizontalSurfaceForce = 3; verticalSurfaceForce = 3; autoAngularForce = 120;"
                        "hoverHeight = 4; };"
                        "datablock RigidShapeData(BenchCrate) { shapeFile = \"game/shapes/crate.dts\"; mass = 4;"
                        "integration = 4; dragForce = 0.05; bodyRestitution = 0.2; bodyFriction = 0.5; };",
                        false, nullptr);
      std::vector<Vehicle *> vehicles;
      std::vector<RigidShape *> crates;
      for (int i = 0; i < 32; i++)
      {
         const F32 x = F32(i % 8) * 6 - 60, y = F32(i / 8) * 6 - 60;
         vehicles.push_back(place<HoverVehicle>("BenchBike", Point3F(x, y, 30)));
         vehicles.push_back(place<FlyingVehicle>("BenchFlyer", Point3F(x + 60, y, 34)));
      }
      for (int i = 0; i < 200; i++)
         crates.push_back(place<RigidShape>("BenchCrate", Point3F(F32(i % 20) * 2.2f - 20, F32(i / 20) * 2.2f + 20,
                                                                  32 + F32(i % 2) * 3)));
      for (Vehicle *vehicle : vehicles)
         if (!vehicle)
            return -1;
      for (RigidShape *crate : crates)
         if (!crate)
            return -1;
      Move forward = NullMove;
      forward.y = 1;
      const auto start = std::chrono::steady_clock::now();
      for (int tick = 0; tick < Ticks; tick++)
      {
         for (Vehicle *vehicle : vehicles)
            vehicle->processTick(&forward);
         for (RigidShape *crate : crates)
            crate->processTick(nullptr);
      }
      const double ms =
         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / Ticks;
      for (Vehicle *vehicle : vehicles)
         vehicle->deleteObject();
      for (RigidShape *crate : crates)
         crate->deleteObject();
      return ms;
   }
   const int Cars = 32;

   /// Writes the game's car (game/shapes/car.txt) as game/shapes/car.dts.
   bool writeCar()
   {
      std::ifstream in(std::string(CRELIX_GAME_DIRECTORY) + "/shapes/car.txt");
      std::stringstream text;
      text << in.rdbuf();
      shapeWriter::Shape shape;
      shapeWriter::Breakage breakage;
      std::string error;
      if (!shapeWriter::parseShapeText(text.str(), &shape, &breakage, &error))
      {
         std::printf("vehicles: car: %s\n", error.c_str());
         return false;
      }
      const std::vector<uint8_t> bytes = shapeWriter::write(shape);
      std::ofstream("game/shapes/car.dts", std::ios::binary)
         .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
      return true;
   }

   /// Milliseconds per tick of the cars driving over the hills; moved: their
   /// mean distance from where they landed.
   double drive(double *moved)
   {
      Con::evaluateText("datablock WheeledVehicleTire(BenchTire) { radius = 0.5; staticFriction = 1.5;"
                        " kineticFriction = 1; lateralForce = 18000; lateralDamping = 4000;"
                        " longitudinalForce = 18000; longitudinalDamping = 4000; };"
                        "datablock WheeledVehicleSpring(BenchSpring) { length = 0.5; force = 2800; damping = 300;"
                        " antiSwayForce = 3; };"
                        "datablock WheeledVehicleData(BenchCar) { shapeFile = \"game/shapes/car.dts\"; mass = 200;"
                        " massCenter = \"0 0 -0.4\"; integration = 4; maxSteeringAngle = 0.6; maxWheelSpeed = 30;"
                        " engineCrelix = 4000; engineBrake = 2400; brakeCrelix = 8000; bodyFriction = 0.5;"
                        " bodyRestitution = 0.2; };",
                        false, nullptr);
      std::vector<WheeledVehicle *> cars;
      for (int i = 0; i < Cars; i++)
      {
         WheeledVehicle *car = new WheeledVehicle;
         car->setDataBlock(GameBase::findDataBlock("BenchCar"));
         MatrixF place;
         place.setPosition(Point3F(F32(i % 8) * 8 - 28, F32(i / 8) * 10 - 15, 28));
         car->setTransform(place);
         if (!car->registerObject())
            return -1;
         for (S32 w = 0; w < car->getWheelCount(); w++)
         {
            car->setWheelTire(w, "BenchTire");
            car->setWheelSpring(w, "BenchSpring");
         }
         cars.push_back(car);
      }
      // Landed on their springs first.
      for (int tick = 0; tick < 60; tick++)
         for (WheeledVehicle *car : cars)
            car->processTick(&NullMove);
      std::vector<Point3F> landed;
      for (WheeledVehicle *car : cars)
         landed.push_back(car->getPosition());
      const auto start = std::chrono::steady_clock::now();
      for (int tick = 0; tick < Ticks; tick++)
      {
         Move move = NullMove;
         move.y = 1;
         // Weaving: the steering swings from side to side every 3 s or so.
         move.yaw = 0.03f * std::sin(F32(tick) * 0.07f);
         for (WheeledVehicle *car : cars)
            car->processTick(&move);
      }
      const double ms =
         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / Ticks;
      *moved = 0;
      for (int i = 0; i < Cars; i++)
      {
         *moved += cars[i]->getPosition().minus(landed[i]).length() / Cars;
         cars[i]->deleteObject();
      }
      return ms;
   }
}

int main()
{
   char folder[] = "/tmp/crelix-bench-vehicles-XXXXXX";
   if (!mkdtemp(folder) || chdir(folder) != 0)
      return 1;
   std::system("mkdir -p game/shapes");
   sceneryShapes::put("crate", {{"detail8", {-1, -1, -1, 1, 1, 1}, 8}, {"Collision-1", {-1, -1, -1, 1, 1, 1}}});

   StringTable::createGlobal();
   Con::init();
   Sim::init();
   ResourceManager::createGlobal();
   const char *paths[] = {"game"};
   ResourceManager->setModPaths(1, paths);
   Con::addConsumer([](S32 level, const char *line) {
      if (level > 0)
         std::printf("%s\n", line);
   });
   gServerSceneGraph = new SceneGraph(false);
   gServerSceneRoot = new SceneRoot;
   gServerSceneGraph->insertObject(gServerSceneRoot);
   // Held while the block loads it: an instance nobody holds is dropped.
   ResourceHandle<TerrainFile> file = addMemoryTerrain("game/terrains/bench.ter", hills());
   TerrainBlock *terrain = new TerrainBlock;
   terrain->setTerrainFileName("game/terrains/bench.ter");
   if (!terrain->registerObject())
   {
      std::printf("vehicles: the bench terrain did not load\n");
      return 1;
   }

   for (int integration : {1, 4})
   {
      int resting = 0;
      double busy = 0;
      const double ms = run(integration, &resting, &busy);
      std::printf("vehicles: %d crates tumbling on terrain and each other, integration %d: %.3f ms per server tick "
                  "over the first 3 s, %.3f ms over 10 s (%d resting by then); anchor %.1f ms\n",
                  Side * Side, integration, busy, ms, resting, AnchorMs);
   }

   std::printf("vehicles: 32 hover bikes and 32 flyers thrusting over the hills, 200 crates dropped among them: "
               "%.3f ms per server tick over 10 s; anchor %.1f ms\n",
               runMixed(), AnchorMs);

   if (writeCar())
   {
      double moved = 0;
      const double ms = drive(&moved);
      std::printf("vehicles: %d four-wheeled cars driving over the hills, integration 4: %.3f ms per server tick "
                  "over 10 s (%.0f units each on average); anchor %.1f ms\n",
                  Cars, ms, moved, AnchorMs);
   }

   terrain->deleteObject();
   Sim::shutdown();
   Con::shutdown();
   ResourceManager::destroyGlobal();
   std::system((std::string("rm -rf ") + folder).c_str());
   return 0;
}
