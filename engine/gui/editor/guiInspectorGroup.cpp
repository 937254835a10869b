/*
 * Builds one collapsible section of an inspector: a caption header over a stack of rows that edit
 * a target object's fields. Registration makes the stack and then fills it: the class's field list
 * is matched against the caption, an editor is chosen by type, and addRow lists the row, watches
 * it for deletion and hands it to the stack. A header click only sets up a slide; processTick
 * moves the height and settles the open state at the end. The dynamic group reads the target's
 * dynamic field table instead and adds entries by running script.
 */
#include "gui/editor/guiInspectorGroup.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "console/simDynamicFieldTable.h"
#include "dgl/dgl.h"
#include "dgl/gFont.h"
#include "gui/containers/guiStackControl.h"
#include "gui/core/guiControlRender.h"
#include "gui/editor/guiInspector.h"
#include "gui/editor/guiInspectorField.h"
#include "platform/platformString.h"

#include <cstdio>
#include <cstdlib>

ImplementConsoleClass(GuiInspectorGroup);
ImplementConsoleClass(GuiInspectorDynamicGroup);

namespace
{
   const char *const NewFieldName = "NewDynamicField";

   /// The text drawn in a colour, the tint put back after.
   void drawTinted(GFont *font, const Point2I &at, const char *text, const ColorI &colour, F32 rotation = 0.0f)
   {
      const ColorF tint = dgl::GetBitmapTintF();
      dgl::SetBitmapTint(colour.toColorF());
      dgl::DrawString(font, at, text, nullptr, 9, rotation);
      dgl::SetBitmapTint(tint);
   }
}

GuiInspectorGroup::GuiInspectorGroup()
   : mCaption(StringTable->insert("")), mIndent(18), mHeaderHeight(18), mExpanded(true), mAnimating(false),
     mCollapsing(false), mAnimateDestHeight(18), mAnimateStep(1)
{
   mBounds.extent.set(200, 20);
   mCanSave = false;
   // A slide advances only in processTick, which returns at once while nothing moves.
   setProcessTicks(true);
}

GuiInspectorGroup::GuiInspectorGroup(SimObject *target, const char *caption, GuiInspector *inspector)
   : GuiInspectorGroup()
{
   mTarget = target;
   mCaption = StringTable->insert(caption);
   mParentInspector = inspector;
}

void GuiInspectorGroup::declareFields()
{
   Parent::declareFields();
   addField("Caption", TypeString, FieldOffset(mCaption, GuiInspectorGroup));
}

// The stack is registered, stored and sized before fillGroup, because addRow refuses rows without
// it. The fill's result is ignored, so a group without a target still registers, empty.
bool GuiInspectorGroup::onAdd()
{
   if (!Parent::onAdd())
      return false;
   GuiStackControl *stack = new GuiStackControl;
   if (!stack->registerObject())
   {
      delete stack;
      return false;
   }
   mStack = stack;
   addObject(stack);
   stack->setDataField(StringTable->insert("padding"), nullptr, "1.0");
   // One pixel clear of the header and the left column: at the default 200 by 20 the stack lies at
   // (19, 19) and is 181 by 1.
   stack->resize(Point2I(mIndent + 1, mHeaderHeight + 1),
                 Point2I(getExtent().x - mIndent - 1, getExtent().y - mHeaderHeight - 1));
   fillGroup();
   return true;
}

void GuiInspectorGroup::onDeleteNotify(SimObject *object)
{
   // Rows live in the stack, which frees them: only the list forgets them.
   for (U32 i = 0; i < mFields.size(); i++)
      if (static_cast<SimObject *>(mFields[i]) == object)
      {
         mFields.erase(i);
         return;
      }
   Parent::onDeleteNotify(object);
}

// Takes the row over in every case: after false it is already deleted, so the caller must not
// touch it again.
bool GuiInspectorGroup::addRow(GuiInspectorField *row)
{
   if (!mStack || !row->registerObject())
   {
      delete row;
      return false;
   }
   mFields.pushBack(row);
   // Watched from here on, so a row deleted elsewhere leaves mFields through onDeleteNotify
   // instead of staying as a dangling pointer.
   deleteNotify(row);
   mStack->addObject(row);
   return true;
}

//------------------------------------------------------------------------------
// Rows

GuiInspectorField *GuiInspectorGroup::fieldByName(const char *label)
{
   for (GuiInspectorField *row : mFields)
      if (strCompareNoCase(row->fieldLabel(), label) == 0)
         return row;
   return nullptr;
}

// A datablock type comes first, then the editor class the type names. On null fillGroup falls back
// to a plain GuiInspectorField. The row returned is neither bound nor registered yet.
GuiInspectorField *GuiInspectorGroup::editorForType(S32 type)
{
   ConsoleBaseType *consoleType = ConsoleBaseType::findType(type);
   if (!consoleType)
      return nullptr;
   if (consoleType->isDatablock())
      return new GuiInspectorDatablockField(consoleType->getTypeClassName());
   const char *editorClass = consoleType->getInspectorFieldType();
   if (!editorClass)
      return nullptr;
   ConsoleObject *made = ConsoleObject::createByClassName(editorClass);
   if (GuiInspectorField *row = dynamic_cast<GuiInspectorField *>(made))
      return row;
   delete made;
   return nullptr;
}

bool GuiInspectorGroup::fillGroup()
{
   SimObject *target = mTarget;
   if (!target || !target->getClassRep())
      return false;
   const bool general = strCompareNoCase(mCaption, "General") == 0;
   bool created = false;
   bool inGroup = false;
   // Used for General only, where a field shows at depth 0: from a, begin X, b, end X, c the rows
   // are a and c.
   S32 depth = 0;
   for (const AbstractClassRep::FieldInfo &field : target->getClassRep()->getFieldList())
   {
      if (field.type == AbstractClassRep::BeginGroupFieldType)
      {
         if (general)
            depth++;
         else if (!inGroup && field.groupName && strCompareNoCase(field.groupName, mCaption) == 0)
            inGroup = true;
         continue;
      }
      if (field.type == AbstractClassRep::EndGroupFieldType)
      {
         // Depth stops at 0: below it, a stray end marker would make the next group's fields count
         // as outside every group.
         if (general)
            depth = depth > 0 ? depth - 1 : 0;
         else if (inGroup && field.groupName && strCompareNoCase(field.groupName, mCaption) == 0)
            inGroup = false;
         continue;
      }
      if (field.type == AbstractClassRep::DeprecatedFieldType || (general ? depth > 0 : !inGroup))
         continue;

      // Counts of 0 and 1 both mean a plain field without an index. A field slot with a count of 3
      // gives the rows slot0, slot1 and slot2.
      const S32 elements = field.elementCount < 2 ? 1 : field.elementCount;
      for (S32 i = 0; i < elements; i++)
      {
         char label[320], index[16];
         const char *arrayIndex = nullptr;
         if (field.elementCount < 2)
            std::snprintf(label, sizeof(label), "%s", field.fieldName);
         else
         {
            std::snprintf(label, sizeof(label), "%s%d", field.fieldName, i);
            std::snprintf(index, sizeof(index), "%d", i);
            arrayIndex = index;
         }
         if (GuiInspectorField *row = fieldByName(label))
         {
            row->showValue(row->readValue());
            continue;
         }
         GuiInspectorField *row = editorForType(field.type);
         if (row)
         {
            // Bound before addRow registers it, so the row has its object, group and field when
            // registration runs.
            row->bindObject(target);
            row->bindGroup(this);
            row->bindField(&field, arrayIndex);
         }
         else
         {
            row = new GuiInspectorField(this, target, &field);
            if (arrayIndex)
               row->bindField(&field, arrayIndex);
         }
         // addRow stands first so that it runs for each row; with the operands swapped, the first
         // success would stop the adding.
         created = addRow(row) || created;
         // A row's scripts may have dropped the target.
         if (!mTarget)
            return false;
      }
   }
   if (!created && !mFields.empty())
      return true;
   fitHeight();
   return true;
}

void GuiInspectorGroup::fitHeight()
{
   if (mExpanded)
   {
      const S32 height = openHeight();
      if (height != getExtent().y)
         resize(getPosition(), Point2I(getExtent().x, height));
   }
   if (mFields.empty() && getExtent().y != mHeaderHeight)
      resize(getPosition(), Point2I(getExtent().x, mHeaderHeight));
   invalidate();
}

// A stack 60 high under the 18 pixel header gives 60 + 18 + 1 = 79.
S32 GuiInspectorGroup::openHeight()
{
   if (mStack && mStack->size() > 0)
      return mStack->getExtent().y + mHeaderHeight + 1;
   return mHeaderHeight;
}

//------------------------------------------------------------------------------
// Size, sliding and clicks

void GuiInspectorGroup::resize(const Point2I &newPosition, const Point2I &newExtent)
{
   Parent::resize(newPosition, newExtent);
   // A slide leaves the stack's size alone: openHeight reads it, and a half-open group would
   // squeeze it.
   if (!mAnimating && mExpanded && mStack)
      mStack->resize(mStack->getPosition(),
                     Point2I(getExtent().x - mIndent - 1, getExtent().y - mHeaderHeight - 1));
}

// From 18 to 118 the step is 50: two ticks give 68 and 118, and the third finds the height reached
// and ends the slide. A call during a slide is dropped, not queued.
void GuiInspectorGroup::slideToHeight(S32 height)
{
   if (mAnimating || getExtent().y == height)
      return;
   mAnimateDestHeight = height;
   mCollapsing = getExtent().y > height;
   mAnimateStep = std::abs(getExtent().y - height) / 2;
   mAnimating = true;
}

void GuiInspectorGroup::processTick()
{
   if (!mAnimating)
      return;
   // A distance of 1 halves to 0, and a step of 0 would never arrive.
   if (mAnimateStep == 0)
      mAnimateStep = 1;
   S32 &height = mBounds.extent.y;
   if (mCollapsing)
   {
      // A step that would overshoot lands on the goal. Closing from 119 to 18 goes by 50 to 69 and
      // 19; then 19 - 50 lies below 18, so the height becomes 18 and the slide ends in that tick.
      if (height < mAnimateDestHeight || height - mAnimateStep < mAnimateDestHeight)
         height = mAnimateDestHeight;
      if (height == mAnimateDestHeight)
      {
         // Changed only at the end, so a closing group still counts as open, and its body is
         // painted, until it has shut.
         mAnimating = false;
         mExpanded = false;
      }
      else
         height -= mAnimateStep;
   }
   else
   {
      if (height > mAnimateDestHeight || height + mAnimateStep > mAnimateDestHeight)
         height = mAnimateDestHeight;
      if (height == mAnimateDestHeight)
      {
         mAnimating = false;
         mExpanded = true;
      }
      else
         height += mAnimateStep;
   }
   // The height was written straight to the bounds, past resize, so the parent has to be told.
   if (GuiControl *parent = getParent())
      parent->onChildResized(this);
   invalidate();
}

void GuiInspectorGroup::onMouseDown(const GuiEventInfo &event)
{
   const Point2I local = toLocal(event.mousePoint);
   if (mAnimating || local.x < mIndent || local.x > mIndent + getExtent().x - 5 || local.y < 0 ||
       local.y > mHeaderHeight - 1)
      return;
   slideToHeight(mExpanded ? mHeaderHeight : openHeight());
}

void GuiInspectorGroup::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   const Point2I &extent = getExtent();
   DrawFilledBorder(RectI(offset, extent), mProfile->mBorderColor, mProfile->mFillColor);
   if (mExpanded || (mAnimating && !mCollapsing))
      dgl::FillRect(RectI(offset.x + mIndent, offset.y + mHeaderHeight, extent.x - mIndent - 1,
                          extent.y - mHeaderHeight - 1),
                    ColorI(255, 255, 255, 255));
   if (GFont *font = mProfile->mFont.operator->())
   {
      // Centres the text in the header: with a font 14 high lo is 2, and the open/shut box is 12
      // by 12 at (3, 3).
      const S32 lo = (mHeaderHeight - S32(font->getHeight())) / 2;
      drawTinted(font, Point2I(offset.x + mIndent, offset.y + lo), mCaption, mProfile->mFontColor);
      const RectI box(offset.x + lo + 1, offset.y + lo + 1, mIndent - 2 * lo - 2, mHeaderHeight - 2 * lo - 2);
      if (mExpanded)
         DrawFilledBorder(box, mProfile->mBorderColorNA, mProfile->mFillColorNA);
      else
         DrawFilledBorder(box, mProfile->mFillColorNA, mProfile->mBorderColorNA);
   }
   drawChildren(offset, updateRect);
}

//------------------------------------------------------------------------------
// The dynamic fields' group

S32 GuiInspectorDynamicGroup::openHeight()
{
   if (mStack && mStack->size() > 0)
      return mStack->getExtent().y + mHeaderHeight + 1;
   // Room for the Add Field strip while there are no rows.
   return mHeaderHeight + 60;
}

bool GuiInspectorDynamicGroup::fillGroup()
{
   SimObject *target = mTarget;
   if (!target)
      return false;
   // Walks a copy, with mFields emptied and each watch taken off first, so deleting a row cannot
   // change a list under the loop.
   Vector<GuiInspectorField *> rows = mFields;
   mFields.clear();
   for (GuiInspectorField *row : rows)
   {
      clearNotify(row);
      if (row->isProperlyAdded())
         row->deleteObject();
   }
   // The names first: a row's registration may change the table.
   Vector<InternedString> names;
   if (SimDynamicFieldTable *table = target->getDynamicFields())
      for (SimDynamicFieldTable::Iterator it(table); it.current(); it.advance())
         names.pushBack(it.current()->name);
   for (InternedString name : names)
   {
      addRow(new GuiInspectorDynamicField(this, target, name));
      if (!mTarget)
         return false;
   }
   // fitHeight would shrink a group without rows to its header and lose the strip, so the height
   // is set here.
   if (mExpanded && openHeight() != getExtent().y)
      resize(getPosition(), Point2I(getExtent().x, openHeight()));
   invalidate();
   return true;
}

InternedString GuiInspectorDynamicGroup::dynamicEntry(const char *name)
{
   SimObject *target = mTarget;
   SimDynamicFieldTable *table = target ? target->getDynamicFields() : nullptr;
   if (!table || !name)
      return nullptr;
   SimDynamicFieldTable::Entry *entry = table->findEntry(StringTable->insert(name));
   return entry ? entry->name : nullptr;
}

GuiInspectorDynamicField *GuiInspectorDynamicGroup::dynamicEditor(const char *name)
{
   for (GuiInspectorField *row : mFields)
      if (strCompareNoCase(row->fieldLabel(), name) == 0)
         return dynamic_cast<GuiInspectorDynamicField *>(row);
   return nullptr;
}

void GuiInspectorDynamicGroup::addDynamicField()
{
   SimObject *target = mTarget;
   if (!target || !mStack)
   {
      Con::printWarning("GuiInspectorDynamicGroup::addDynamicField - no target SimObject to add a dynamic field to.");
      return;
   }
   Con::evaluateFormatted("%d.%s = \"Default Value\";", S32(target->getId()), NewFieldName);
   // dynamicEntry reads mTarget afresh, so a target deleted by the script just run gives null here
   // and not a stale pointer.
   InternedString entry = dynamicEntry(NewFieldName);
   if (!entry)
      Con::printWarning("GuiInspectorDynamicGroup::addDynamicField - Unable to locate new dynamic field");
   else if (dynamicEditor(NewFieldName))
      Con::printWarning("GuiInspectorDynamicGroup::addDynamicField - Dynamic Field already exists with name (%s)",
                        NewFieldName);
   else if (mTarget)
      addRow(new GuiInspectorDynamicField(this, mTarget, entry));
   slideToHeight(openHeight());
}

void GuiInspectorDynamicGroup::render(Point2I offset, const RectI &updateRect)
{
   Parent::render(offset, updateRect);
   if (!mExpanded || !mProfile)
      return;
   GFont *font = mProfile->mFont.operator->();
   if (!font)
      return;
   const S32 fontHeight = S32(font->getHeight());
   // The children's drawing left the clip at the last child's: the strip
   // takes the group's update rectangle.
   const RectI clip = dgl::GetClipRect();
   dgl::SetClipRect(updateRect);
   // With a font 14 high in the 18 pixel column, the rotated text starts at x = 2 + 14 = 16 and y
   // = 18 + 4 = 22.
   drawTinted(font, Point2I(offset.x + (mIndent - fontHeight) / 2 + fontHeight, offset.y + mHeaderHeight + 4),
              "Add Field", mProfile->mFontColor, -90.0f);
   dgl::SetClipRect(clip);
}

void GuiInspectorDynamicGroup::onMouseDown(const GuiEventInfo &event)
{
   // One click cannot do both jobs: the header ends at y = 17 by default and the strip starts at y
   // = 22.
   Parent::onMouseDown(event);
   if (!mProfile || !mProfile->mFont)
      return;
   const S32 fontHeight = S32(mProfile->mFont->getHeight());
   const S32 lo = (mIndent - fontHeight) / 2;
   const Point2I local = toLocal(event.mousePoint);
   if (local.x >= lo && local.x <= mIndent + lo - 1 && local.y >= mHeaderHeight + 4 &&
       local.y <= mHeaderHeight + 3 + getExtent().y)
      addDynamicField();
}

ConsoleMethod(GuiInspectorDynamicGroup, addDynamicField, void, 2, 2, "obj.addDynamicField();")
{
   object->addDynamicField();
}
