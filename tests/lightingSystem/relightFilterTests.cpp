// The world editor's view of the relight filter: which server interiors it
// is asked to outline, through a stand-in editor that records the boxes.
#include "lightingTestSupport.h"

#include "interior/interiorInstance.h"
#include "lightingSystem/qnRelightFilterEditor.h"

#include <memory>
#include <set>
#include <vector>

namespace
{
   /// A placed object of the server container with a given kind and box.
   class ServerBox : public SceneObject
   {
   public:
      ServerBox(U32 typeMask, const Box3F &box)
      {
         mTypeMask = typeMask;
         mObjBox = box;
         MatrixF identity;
         setTransform(identity);
         gServerContainer.addObject(this);
      }
      // Leaving the container here keeps it from holding a pointer to a destroyed box.
      ~ServerBox() override { gServerContainer.removeObject(this); }
   };

   class RecordingEditor : public qnRelightFilterEditor
   {
   public:
      // The question is recorded before it is answered, so a test can tell an interior the editor
      // refused from one it was never asked about.
      bool objClassIgnored(SceneObject *object) override
      {
         asked.insert(object);
         return ignored.count(object) != 0;
      }
      void renderObjectBox(SceneObject *object, const ColorI &colour) override
      {
         // A vector rather than a set, so an object outlined twice shows up as two entries.
         drawn.push_back(object);
         colours.push_back(colour);
      }
      std::set<SceneObject *> ignored;
      std::set<SceneObject *> asked;
      std::vector<SceneObject *> drawn;
      std::vector<ColorI> colours;
   };
}

class RelightFilterTest : public LightingTest
{
protected:
   void SetUp() override
   {
      LightingTest::SetUp();
      LightManager::setRelightFilterCentre(Point3F(0, 0, 0));
   }
   void TearDown() override
   {
      // Both variables and the centre outlive a test; without this reset, the values set by one
      // test would decide what the next one outlines.
      Con::setVariableBool("SceneLighting::qnFilterRelightVisible", true);
      Con::setVariableFloat("SceneLighting::qnFilterRelightByDistanceRadius", 60.0f);
      LightManager::setRelightFilterCentre(Point3F(0, 0, 0));
      LightingTest::TearDown();
   }

   // The returned pointer stays owned by mObjects and is valid until the fixture is destroyed.
   ServerBox *interior(const Box3F &box)
   {
      mObjects.emplace_back(new ServerBox(InteriorInstance::InteriorObjectType, box));
      return mObjects.back().get();
   }

   std::vector<std::unique_ptr<ServerBox>> mObjects;
};

TEST_F(RelightFilterTest, OutlinesInMagentaTheInteriorsNearTheEditorCamera)
{
   ServerBox *near = interior(Box3F(10, 10, 0, 20, 20, 10));
   ServerBox *edge = interior(Box3F(60, -5, 0, 70, 5, 10));   // touches the cube's face
   ServerBox *far = interior(Box3F(100, 100, 0, 110, 110, 10));
   // Well inside the cube of half size 60, so only the editor's refusal can keep it from being
   // outlined.
   ServerBox *ignored = interior(Box3F(-20, -20, 0, -10, -10, 10));
   mObjects.emplace_back(new ServerBox(0x4, Box3F(0, 0, 0, 1, 1, 1)));   // not an interior
   SceneObject *shape = mObjects.back().get();

   RecordingEditor editor;
   editor.ignored.insert(ignored);
   // Relighting is not filtered ("SceneLighting::qnFilterRelight" is off):
   // the editor still sees what a filtered relight would take.
   LightManager::renderRelightFilter(&editor);
   // Compared as sets because the order of drawing does not matter; a set hides repeats, so the
   // count is checked separately.
   EXPECT_EQ(std::set<SceneObject *>(editor.drawn.begin(), editor.drawn.end()),
             (std::set<SceneObject *>{near, edge}));
   EXPECT_EQ(editor.drawn.size(), 2u) << "each box once";
   for (const ColorI &colour : editor.colours)
      EXPECT_TRUE(colour.red == 255 && colour.green == 0 && colour.blue == 255 && colour.alpha == 255);
   EXPECT_EQ(editor.asked.count(ignored), 1u);
   EXPECT_EQ(editor.asked.count(shape), 0u) << "only interiors are considered";
   // The editor is asked even about an interior that lies outside the cube.
   EXPECT_EQ(editor.asked.count(far), 1u);

   // The camera moves: the filter follows it.
   editor.drawn.clear();
   // The cube now spans 45 to 165 in x and y. The far box (100 to 110) is inside, the near one
   // ends at 20, and the edge one overlaps in x (60 to 70) but its y ends at 5.
   LightManager::setRelightFilterCentre(Point3F(105, 105, 5));
   LightManager::renderRelightFilter(&editor);
   // An assertion that stops the test, since the next line reads the first element.
   ASSERT_EQ(editor.drawn.size(), 1u);
   EXPECT_EQ(editor.drawn[0], far);
}

TEST_F(RelightFilterTest, NothingIsOutlinedWhenFilteredRelightingShowsNothing)
{
   interior(Box3F(10, 10, 0, 20, 20, 10));
   RecordingEditor editor;
   Con::setVariableBool("SceneLighting::qnFilterRelightVisible", false);
   LightManager::renderRelightFilter(&editor);
   EXPECT_TRUE(editor.drawn.empty());

   Con::setVariableBool("SceneLighting::qnFilterRelightVisible", true);
   // Visibility is on again, so only the radius can empty the result: the cube reaches 5 from the
   // origin and the box starts at 10.
   Con::setVariableFloat("SceneLighting::qnFilterRelightByDistanceRadius", 5.0f);
   LightManager::renderRelightFilter(&editor);
   EXPECT_TRUE(editor.drawn.empty()) << "the cube shrank away from the box";
   LightManager::renderRelightFilter(nullptr);   // no editor: nothing to do
}
