/*
 * Runs the shape viewer: it steps the loaded shapes, trades values with the script-built controls
 * and moves the camera. The frame step in ShowTool::advance plays the threads first, then syncs
 * the position and colour controls, then lets orbitStep or free flight place the camera. Script
 * functions at the end of the file change the same global state, mostly through currentShape, and
 * refresh the lists when threads change. List rows stand for thread indices and row ids for
 * sequence indices, which is how a selection finds its thread or sequence.
 */
#include "game/showTool.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "console/simSet.h"
#include "dgl/textureManager.h"
#include "game/gameProcess.h"
#include "game/showTSShape.h"
#include "gui/controls/guiTextListCtrl.h"
#include "math/mathRoutineTable.h"
#include "ts/tsShape.h"
#include "ts/tsShapeConstructor.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ShowTool gShowTool;

namespace
{
   template <class T>
   T *findControl(const char *name)
   {
      T *object = nullptr;
      Sim::findObject(name, object);
      return object;
   }

   // Accepts null and answers false, so lookups that found nothing need no check of their own.
   bool isAwakeControl(SimObject *object)
   {
      GuiControl *gui = dynamic_cast<GuiControl *>(object);
      return gui && gui->isAwake();
   }

   /// A field of the object as a number (0 when it has none).
   F32 fieldNumber(SimObject *object, const char *field)
   {
      const char *value = object->getDataField(StringTable->insert(field), nullptr);
      return value && *value ? F32(std::atof(value)) : 0.0f;
   }

   // "%g" keeps six significant digits, so a value read back from a control can differ slightly
   // from the one written.
   void setNumber(SimObject *object, const char *field, F32 value)
   {
      char text[32];
      std::snprintf(text, sizeof(text), "%g", value);
      setFieldValue(object, field, text);
   }

   // The limit holds in both directions: with 0.2, 0.5 becomes 0.2 and -0.5 becomes -0.2.
   // orbitStep feeds the result to asin, so a limit of at most 1 also keeps that argument in
   // range.
   F32 clampTurn(F32 value, F32 limit) { return value > limit ? limit : value < -limit ? -limit : value; }

   /// The xy part of a direction, made unit; zero stays zero.
   Point3F flattened(Point3F direction)
   {
      // Dropping z before the length is taken gives full speed on the level whatever the pitch:
      // (0.6, 0, 0.8) becomes (1, 0, 0). A direction straight up or down has no level part, and
      // the length test then avoids a division by zero.
      direction.z = 0;
      const F32 length = direction.length();
      return length > 0.0f ? direction.times(1.0f / length) : Point3F(0, 0, 0);
   }

   // Combines a turn about z with a tilt about x, angles in radians. The callers use columns 0, 1
   // and 2 as the camera's right, forward and up axes.
   MatrixF yawPitch(F32 yaw, F32 pitch)
   {
      MatrixF turn, tilt, out;
      mathEulerToMatrix(Point3F(0, 0, yaw), turn);
      mathEulerToMatrix(Point3F(pitch, 0, 0), tilt);
      mathMatrixMultiply(turn, tilt, out);
      return out;
   }

   /// Holds a flag set for its lifetime.
   class UpdateHold
   {
   public:
      explicit UpdateHold(bool &flag) : mFlag(flag) { mFlag = true; }
      // Clears the flag rather than restoring its old value, so holds on one flag must not nest.
      // updateThreadControls tests the flag before it makes one.
      ~UpdateHold() { mFlag = false; }

   private:
      bool &mFlag;
   };

   /// The thread index selected in "threadList", or -1.
   S32 selectedThread(GuiTextListCtrl *threads)
   {
      if (!threads || !gShowTool.currentShape)
         return -1;
      // The row number is the thread index, as rows are added in thread order. The range check
      // matters when the list still shows more rows than the shape has threads.
      const S32 row = threads->selectedCell().y;
      return row >= 0 && U32(row) < gShowTool.currentShape->getThreadCount() ? row : -1;
   }
}

// Goes by the class's registered fields, so a misspelt name is refused instead of being passed on
// to setDataField.
bool setFieldValue(SimObject *object, const char *name, const char *text)
{
   if (!object || !name || !*name || !text || !object->getClassRep())
      return false;
   const InternedString field = StringTable->insert(name);
   if (!object->getClassRep()->findField(field))
      return false;
   object->setDataField(field, nullptr, text);
   return true;
}

MatrixF ShowTool::cameraMatrix() const
{
   MatrixF matrix = yawPitch(yaw, pitch);
   matrix.setPosition(cameraPosition);
   return matrix;
}

void ShowTool::orbit(ShowTSShape *shape, bool keepDistance)
{
   orbitShape = shape;
   if (!shape)
      return;
   // The shape must have its instance by now; onAdd checks for it before calling here.
   minOrbitDistance = shape->getShapeInstance()->getShape()->radius;
   // Measures along the view direction, not in a straight line: looking along +y from the origin
   // at a centre of (3, 20, 0) gives 20. A centre behind the camera gives a negative value, which
   // the check below raises to the radius. The camera itself moves only in the next orbitStep.
   if (!keepDistance)
      orbitDistance = mathDot(cameraMatrix().getColumn(1), shape->getCentre().minus(cameraPosition));
   if (orbitDistance < minOrbitDistance)
      orbitDistance = minOrbitDistance;
}

void ShowTool::shapeAdded(ShowTSShape *shape) { currentShape = shape; }

// Pointers are cleared before the controls are refreshed, so updateThreadControls finds no current
// shape and empties the lists. Other loaded shapes are not promoted to current.
void ShowTool::shapeRemoved(ShowTSShape *shape)
{
   if (orbitShape == shape)
      orbitShape = nullptr;
   if (currentShape == shape)
   {
      currentShape = nullptr;
      updateThreadControls();
   }
}

void ShowTool::updateThreadControls()
{
   GuiTextListCtrl *threads = findControl<GuiTextListCtrl>("threadList");
   GuiTextListCtrl *sequences = findControl<GuiTextListCtrl>("sequenceList");
   // Selecting a cell below can run a list command that calls back into this method; the flag ends
   // that call here.
   if (!threads || !sequences || mUpdatingControls)
      return;
   UpdateHold hold(mUpdatingControls);
   if (!currentShape)
   {
      threads->clear();
      sequences->clear();
      return;
   }

   const U32 count = currentShape->getThreadCount();
   // Rows hold nothing but their index, so an equal count means the rows are already right and the
   // selection can stay.
   if (threads->getRowCount() != count)
   {
      threads->clear();
      for (U32 i = 0; i < count; i++)
      {
         char row[12];
         std::snprintf(row, sizeof(row), "%u", i);
         threads->addEntry(S32(i), row);
      }
   }
   // An empty list gets no selection; otherwise an existing selection is kept, and row 0 is chosen
   // when there is none.
   if (threads->getRowCount() == 0)
      threads->selectCell(0, -1);
   else if (threads->selectedCell().y < 0)
      threads->selectCell(0, 0);

   // Rows that already name the sequences in order stay; the rest is rebuilt.
   const TSShape *shape = currentShape->getShapeInstance()->getShape();
   // Counts the leading rows that still match. With rows "run", "walk" and sequences "run",
   // "jump", "walk", keep ends at 1: "walk" is removed, then "jump" and "walk" are added with ids
   // 1 and 2.
   U32 keep = 0;
   while (keep < sequences->getRowCount() && keep < shape->sequences.size())
   {
      const char *name = shape->getName(shape->sequences[keep].nameIndex);
      if (!name || std::strcmp(sequences->getRow(keep).text, name) != 0)
         break;
      keep++;
   }
   // Removing from the end leaves the kept rows at their indices.
   while (sequences->getRowCount() > keep)
      sequences->removeEntryByIndex(S32(sequences->getRowCount() - 1));
   for (U32 i = keep; i < shape->sequences.size(); i++)
   {
      const char *name = shape->getName(shape->sequences[i].nameIndex);
      // The id is the sequence index; selectSequence reads it back, and the selection below
      // searches by it.
      sequences->addEntry(S32(i), name ? name : "");
   }

   const S32 thread = selectedThread(threads);
   if (thread < 0)
   {
      sequences->selectCell(0, -1);
      return;
   }
   // Shows what the selected thread plays. This has to follow the rebuild, because the row for
   // that id may have just been added.
   sequences->selectCell(0, sequences->findEntryById(currentShape->getThread(U32(thread))->getSequenceIndex()));
   if (SimObject *scale = Sim::findObject("showScaleValue"))
   {
      char text[32];
      std::snprintf(text, sizeof(text), "scale = %2.2f", currentShape->getThreadScale(U32(thread)));
      setFieldValue(scale, "text", text);
   }
}

void ShowTool::updateDetailSlider()
{
   SimObject *slider = Sim::findObject("showDetailSlider");
   if (!slider || !currentShape)
      return;
   TSShapeInstance *instance = currentShape->getShapeInstance();
   const S32 count = S32(instance->getShape()->details.size());
   char text[32];
   // The top stays just under the count, so that renderObject's truncation cannot pass the last
   // detail: three details give "0 2.99", and 2.99 truncates to 2.
   std::snprintf(text, sizeof(text), "0 %g", F32(count) - 0.01f);
   setFieldValue(slider, "range", text);
   std::snprintf(text, sizeof(text), "%i", count);
   setFieldValue(slider, "ticks", text);
   std::snprintf(text, sizeof(text), "%i", instance->getCurrentDetail());
   setFieldValue(slider, "value", text);
}

void ShowTool::selectSequence()
{
   GuiTextListCtrl *threads = findControl<GuiTextListCtrl>("threadList");
   GuiTextListCtrl *sequences = findControl<GuiTextListCtrl>("sequenceList");
   const S32 t = selectedThread(threads);
   if (t < 0 || !sequences || mUpdatingControls)
      return;
   const S32 s = sequences->getSelectedId();
   TSShapeInstance *instance = currentShape->getShapeInstance();
   const TSShape *shape = instance->getShape();
   // The id came from an earlier fill of the list, so it is checked against the shape's present
   // sequences before it is used as an index.
   if (s < 0 || U32(s) >= shape->sequences.size())
      return;
   TSThread *thread = currentShape->getThread(U32(t));

   // Blend sequences are set directly even when transitions are on. The thread keeps its position
   // in the new sequence.
   if (!Con::getVariableBool("$showTransition") || (shape->sequences[s].flags & TSShape::Sequence::Blend))
      instance->setThreadSequence(thread, s, thread->getPos());
   else
   {
      SimObject *start = Sim::findObject("transitionPosition");
      // A synchronised transition, the default, starts the target at the thread's own position.
      // Otherwise "transitionPosition" supplies it, and the thread's position serves again if that
      // control does not exist.
      const F32 pos = !Con::getVariableBool("$showTransitionSynched", true) && start ? fieldNumber(start, "value")
                                                                                    : thread->getPos();
      instance->blendToSequence(thread, s, pos, Con::getVariableFloat("$showTransitionDuration", 0.2f),
                                Con::getVariableBool("$showTransitionTargetPlay", true));
   }
   GuiControl *position = findControl<GuiControl>("threadPosition");
   // A stopped thread follows this control in updateThreadPosition, so the control must take the
   // thread's position now or an old value would pull the thread away.
   if (position && position->getRootCanvas())
      setNumber(position, "value", thread->getPos());
   updateThreadControls();
}

void ShowTool::advance(U32 dt)
{
   SimSet *shapes = nullptr;
   if (Sim::findObject("showSet", shapes))
      for (SimObject *object : *shapes)
         if (ShowTSShape *shape = dynamic_cast<ShowTSShape *>(object))
            shape->advance(dt);

   // Comes after the shapes have advanced, so the control shows this frame's position.
   updateThreadPosition();
   exchangeColours();

   // Distance for this frame, at 25 units a second for a movementSpeed of 1: a dt of 40 ms gives 1
   // unit.
   const F32 speed = movementSpeed * 25.0f * F32(dt) / 1000.0f;
   // Called even without an orbit target, because it also turns and moves the current shape; true
   // means the camera is already placed.
   if (orbitStep(speed))
      return;
   const MatrixF matrix = cameraMatrix();
   cameraPosition = cameraPosition.plus(matrix.getColumn(0).times(speed * (rightAction - leftAction)))
                       .plus(matrix.getColumn(1).times(speed * (forwardAction - backwardAction)))
                       .plus(matrix.getColumn(2).times(speed * (upAction - downAction)));
}

// The direction of the exchange depends on the thread. A playing thread writes its position to the
// control, while a stopped one is moved by the difference: control 0.5 and thread 0.2 advance it
// by 0.3, which lets the user scrub it.
void ShowTool::updateThreadPosition()
{
   GuiControl *position = findControl<GuiControl>("threadPosition");
   const S32 t = selectedThread(findControl<GuiTextListCtrl>("threadList"));
   if (t < 0 || !isAwakeControl(position))
      return;
   TSThread *thread = currentShape->getThread(U32(t));
   if (currentShape->isPlaying(U32(t)))
      setNumber(position, "value", thread->getPos());
   else
      thread->advance(fieldNumber(position, "value") - thread->getPos());
   if (SimObject *signal = Sim::findObject("transitionSignal"))
      setFieldValue(signal, "text", thread->inTransition ? "T" : " ");
}

void ShowTool::exchangeColours()
{
   struct Colour
   {
      const char *control;
      F32 *value;
   } colours[] = {{"emapAlpha", &emapAlpha},    {"ambR", &ambient.red},  {"ambG", &ambient.green},
                  {"ambB", &ambient.blue},       {"diffR", &diffuse.red}, {"diffG", &diffuse.green},
                  {"diffB", &diffuse.blue}};
   // The first pass writes the tool's defaults into the controls it finds, so they are not
   // overwritten by whatever the controls start with. After that the controls are the source, read
   // on each frame.
   for (const Colour &colour : colours)
      if (SimObject *control = Sim::findObject(colour.control))
      {
         if (!mColoursFilled)
            setNumber(control, "value", *colour.value);
         *colour.value = fieldNumber(control, "value");
      }
   mColoursFilled = true;
}

bool ShowTool::orbitStep(F32 speed)
{
   if (!currentShape)
      return false;
   MatrixF turn;
   // The turn is in radians about z: turnRight 1 at a speed of 1 gives 0.1. It runs with a zero
   // turn too, and since rotate ends in setPosition, the current shape is put back on the ground
   // on each frame.
   mathEulerToMatrix(Point3F(0, 0, (turnRight - turnLeft) * speed * 0.1f), turn);
   currentShape->rotate(turn);

   F32 forward = forwardAction - backwardAction, up = upAction - downAction, right = rightAction - leftAction;
   if (keyboardMovesShape)
   {
      const MatrixF matrix = cameraMatrix();
      // Right and forward are taken level, so a tilted camera does not drive the shape into the
      // ground; up is the world's z. On terrain a sticking shape has its z replaced by
      // setPosition.
      const Point3F step = flattened(matrix.getColumn(0))
                              .times(speed * right)
                              .plus(flattened(matrix.getColumn(1)).times(speed * forward))
                              .plus(Point3F(0, 0, speed * up));
      if (!orbitShape)
         cameraPosition = cameraPosition.plus(step);
      currentShape->setPosition(currentShape->getShapePosition().plus(step));
      if (!orbitShape)
         return false;
      // The keys are spent on the shape, so the camera keeps its distance and angles and simply
      // follows its orbit target.
      forward = up = right = 0;
   }
   if (!orbitShape)
      return false;

   // Forward closes in on the target, but no nearer than the shape's radius.
   orbitDistance -= speed * forward;
   if (orbitDistance < minOrbitDistance)
      orbitDistance = minOrbitDistance;
   // A shape with a tiny or zero radius can bring the distance near 0; the turn is then 0 instead
   // of a division by zero.
   const F32 k = orbitDistance > 0.001f ? 1.0f / orbitDistance : 0.0f;
   // Turns the sideways step into an angle at the orbit distance: 1 unit at distance 10 is
   // asin(0.1), about 0.1 radians. The clamp bounds the turn per frame when the camera is close or
   // the frame long.
   pitch += std::asin(clampTurn(speed * up * k, maxOrbitTurn));
   yaw += std::asin(clampTurn(-speed * right * k, maxOrbitTurn));
   // Backing off from the centre along the forward axis keeps the target in the middle of the
   // view. It must use the yaw and pitch just changed.
   cameraPosition = orbitShape->getCentre().minus(yawPitch(yaw, pitch).getColumn(1).times(orbitDistance));
   return true;
}

// The variables are bound to the fields themselves, so a key binding that sets one takes effect in
// the next advance. gShowTool lives as long as the program, which keeps these addresses valid.
void initShapeViewer()
{
   Con::bindVariable("showForwardAction", TypeF32, &gShowTool.forwardAction);
   Con::bindVariable("showBackwardAction", TypeF32, &gShowTool.backwardAction);
   Con::bindVariable("showUpAction", TypeF32, &gShowTool.upAction);
   Con::bindVariable("showDownAction", TypeF32, &gShowTool.downAction);
   Con::bindVariable("showLeftAction", TypeF32, &gShowTool.leftAction);
   Con::bindVariable("showRightAction", TypeF32, &gShowTool.rightAction);
   Con::bindVariable("showMovementSpeed", TypeF32, &gShowTool.movementSpeed);
   Con::bindVariable("showPitch", TypeF32, &gShowTool.pitch);
   Con::bindVariable("showYaw", TypeF32, &gShowTool.yaw);
}

// ---- Script functions ------------------------------------------------------

namespace
{
   /// The thread index argument, or -1 when it names none of the current
   /// shape's threads.
   S32 threadArgument(const char *text)
   {
      // Text without a leading number reads as 0 and so names thread 0. With two threads, "1"
      // gives 1 while "2" and "-1" give -1.
      const S32 n = S32(std::strtol(text, nullptr, 10));
      return gShowTool.currentShape && n >= 0 && U32(n) < gShowTool.currentShape->getThreadCount() ? n : -1;
   }

   void setPlaying(S32 argc, const char **argv, bool playing)
   {
      ShowTSShape *shape = gShowTool.currentShape;
      if (!shape)
         return;
      // argc counts the function's own name, so 1 means no thread was given and the setting goes
      // to all of them.
      if (argc == 1)
      {
         for (U32 i = 0; i < shape->getThreadCount(); i++)
            shape->setPlaying(i, playing);
         return;
      }
      const S32 n = threadArgument(argv[1]);
      if (n >= 0)
         shape->setPlaying(U32(n), playing);
   }

   // Only the first character counts, so "true" passes too; an empty string is false.
   bool firstIsT(const char *text) { return text[0] == 't' || text[0] == 'T'; }
}

ConsoleFunctionGroupBegin(ShowTool, "Functions for controlling the show tool.");

ConsoleFunction(showShapeLoad, void, 2, 3, "(string shapeName, bool faceCamera)")
{
   ShowTSShape *shape = new ShowTSShape(argv[1]);
   bool added = false;
   if (shape->shapeLoaded())
   {
      const MatrixF camera = gShowTool.cameraMatrix();
      // Placed before registering, because onAdd calls orbit, which measures the distance to the
      // shape's centre. The shape goes loadDistance ahead: 20 units along the camera's forward
      // axis by default.
      shape->setPosition(gShowTool.cameraPosition.plus(camera.getColumn(1).times(gShowTool.loadDistance)));
      added = shape->registerObject();
      if (added)
         Sim::getRootGroup()->addObject(shape);
   }
   // A shape that was not registered belongs to nobody else and is deleted here; a registered one
   // has gone to the root group.
   if (!added)
      delete shape;
   gShowTool.updateThreadControls();
   gShowTool.updateDetailSlider();
}

ConsoleFunction(showSequenceLoad, void, 2, 3, "(string sequenceFile, string sequenceName=NULL)")
{
   ShowTSShape *shape = gShowTool.currentShape;
   if (!shape)
      return;
   // The constructor is made and filled here, never through script text:
   // a quote in a file or sequence name stays part of the name.
   TSShapeConstructor *constructor = new TSShapeConstructor;
   constructor->mBaseShape = StringTable->insert(shape->getShapeName());
   char entry[1024];
   // File and name share one entry separated by a space, as in "walk.dsq walk". Text beyond 1023
   // characters is cut off.
   if (argc == 3)
      std::snprintf(entry, sizeof(entry), "%s %s", argv[1], argv[2]);
   else
      std::snprintf(entry, sizeof(entry), "%s", argv[1]);
   constructor->mSequence[0] = StringTable->insert(entry);
   if (!constructor->registerObject())
   {
      // Not registered yet, so a plain delete is right; once registration has succeeded, the
      // failure path below uses deleteObject instead.
      delete constructor;
      return;
   }
   // Starts empty so that the message can be printed even if preload writes nothing to it.
   char error[256] = "";
   if (!constructor->preload(true, error, sizeof(error)))
   {
      Con::printError("showSequenceLoad: %s", error);
      constructor->deleteObject();
      return;
   }
   Sim::getRootGroup()->addObject(constructor);
   gShowTool.updateThreadControls();
}

ConsoleFunction(showSelectSequence, void, 1, 1, "")
{
   gShowTool.selectSequence();
}

ConsoleFunction(showSetDetailSlider, void, 1, 1, "")
{
   gShowTool.updateDetailSlider();
}

ConsoleFunction(showUpdateThreadControl, void, 1, 1, "")
{
   gShowTool.updateThreadControls();
}

ConsoleFunction(showPlay, void, 1, 2, "(int threadNum = -1)")
{
   setPlaying(argc, argv, true);
}

ConsoleFunction(showStop, void, 1, 2, "(int threadNum = -1)")
{
   setPlaying(argc, argv, false);
}

ConsoleFunction(showSetScale, void, 3, 3, "(int threadNum, float scale)")
{
   const S32 n = threadArgument(argv[1]);
   if (n < 0)
      return;
   gShowTool.currentShape->setThreadScale(U32(n), F32(std::atof(argv[2])));
   // Refreshes the "scale = ..." text, which shows the selected thread's scale.
   gShowTool.updateThreadControls();
}

ConsoleFunction(showSetPos, void, 3, 3, "(int threadNum, float pos)")
{
   const S32 n = threadArgument(argv[1]);
   if (n < 0)
      return;
   TSThread *thread = gShowTool.currentShape->getThread(U32(n));
   // A thread is moved by an amount, not to a place, so the difference is passed: from 0.75 to
   // 0.25 is -0.5.
   thread->advance(F32(std::atof(argv[2])) - thread->getPos());
}

ConsoleFunction(showNewThread, void, 1, 1, "")
{
   if (!gShowTool.currentShape)
      return;
   gShowTool.currentShape->newThread();
   gShowTool.updateThreadControls();
}

ConsoleFunction(showDeleteThread, void, 2, 2, "(int threadNum)")
{
   const S32 n = threadArgument(argv[1]);
   if (n < 0)
      return;
   gShowTool.currentShape->deleteThread(U32(n));
   // Indices above the deleted thread have moved down one, so the list and its selection must be
   // brought in line.
   gShowTool.updateThreadControls();
}

ConsoleFunction(showToggleRoot, void, 1, 1, "")
{
   if (gShowTool.currentShape)
      gShowTool.currentShape->rootMotion = !gShowTool.currentShape->rootMotion;
}

ConsoleFunction(showToggleStick, void, 1, 1, "")
{
   // Takes effect at the next setPosition, which orbitStep reaches on each frame for the current
   // shape.
   if (gShowTool.currentShape)
      gShowTool.currentShape->stickToGround = !gShowTool.currentShape->stickToGround;
}

ConsoleFunction(showSetCamera, void, 2, 2, "(char orbitShape) t or T to orbit, else free-fly.")
{
   // With no current shape, "t" passes null as well, and the camera flies freely.
   gShowTool.orbit(firstIsT(argv[1]) ? gShowTool.currentShape : nullptr);
}

ConsoleFunction(showSetKeyboard, void, 2, 2, "(char moveShape) Set to t or T.")
{
   gShowTool.keyboardMovesShape = firstIsT(argv[1]);
}

ConsoleFunction(showTurnLeft, void, 2, 2, "(float amt)")
{
   // The amount stays in force on each frame until it is set again, so script has to send 0 to end
   // the turn.
   gShowTool.turnLeft = F32(std::atof(argv[1]));
}

ConsoleFunction(showTurnRight, void, 2, 2, "(float amt)")
{
   gShowTool.turnRight = F32(std::atof(argv[1]));
}

ConsoleFunction(showSetLightDirection, void, 1, 1, "")
{
   const Point3F forward = gShowTool.cameraMatrix().getColumn(1);
   // OpenGL takes a directional light's vector as pointing towards the light, so the view
   // direction is negated: looking along (0, 1, 0) stores (0, -1, 0), and the light shines the way
   // the camera looks.
   gShowTool.lightDirection[0] = -forward.x;
   gShowTool.lightDirection[1] = -forward.y;
   gShowTool.lightDirection[2] = -forward.z;
   gShowTool.lightDirection[3] = -gShowTool.lightDirection[3];
}

ConsoleFunctionGroupEnd(ShowTool);
