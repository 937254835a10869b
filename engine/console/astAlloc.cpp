// Making syntax-tree nodes: the node memory, source positions, the statement
// list of a parse and the allocation function of every node class.
#include "console/ast.h"
#include "core/dataChunker.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"
#include <new>

using namespace Compiler;

namespace
{
   // The static inside the function is built on first use, so node memory does not depend on the
   // order in which globals are initialised. longTexts works the same way.
   DataChunker& nodeMemory()
   {
      static DataChunker memory(DataChunker::ChunkSize);
      return memory;
   }

   // Texts too long for one block of node memory, freed with the tree.
   Vector<char*>& longTexts()
   {
      static Vector<char*> texts;
      return texts;
   }

   const char* (*positionFile)() = nullptr;
   S32 (*positionLine)() = nullptr;

   // Meaningful only while statementList is set; the two are cleared together.
   StmtNode* statementListTail = nullptr;
   // Greatest depth given to any node since the last freeSyntaxTree, whether or not that node
   // ended up in the final tree.
   U32 deepestExpression = 0;

   // A missing child counts as 0, so the alloc functions can pass optional operands without
   // testing them.
   U32 depthOf(const ExprNode* expr)
   {
      return expr ? expr->depth : 0;
   }

   // Siblings lie side by side, so a chain counts as its highest member and not as their sum. The
   // cast holds only for chains made up entirely of expressions, such as call arguments and slot
   // assignments.
   U32 deepestOf(const StmtNode* chain)
   {
      U32 deepest = 0;
      for (const StmtNode* walk = chain; walk; walk = walk->next)
      {
         U32 depth = depthOf(static_cast<const ExprNode*>(walk));
         if (depth > deepest)
            deepest = depth;
      }
      return deepest;
   }

   // A node one above the highest of its children.
   void setDepth(ExprNode* node, U32 a, U32 b = 0, U32 c = 0)
   {
      // Children of depth 3, 1 and 0 give a node of depth 4; a leaf passes 0 and gets 1. Children
      // have to be complete before their parent, since a depth is not recomputed later.
      U32 highest = a > b ? a : b;
      highest = highest > c ? highest : c;
      node->depth = highest + 1;
      if (node->depth > deepestExpression)
         deepestExpression = node->depth;
   }

   // The parentheses in T() zero the fields of these constructorless classes before the StmtNode
   // constructor runs, which then records the current source position. The memory goes back in
   // bulk without a destructor call, so a node class must not gain a member that has to be
   // destroyed.
   template <class T> T* newNode()
   {
      return new (allocSyntaxTree(sizeof(T))) T();
   }

   // A binary node of any class with its operator and operands.
   template <class T> T* newBinaryNode(S32 op, ExprNode* left, ExprNode* right)
   {
      // T has to derive from BinaryExprNode or offer the same op, left and right fields. Classes
      // that do not choose their work by an operator pass 0 for op.
      T* node = newNode<T>();
      node->op = op;
      node->left = left;
      node->right = right;
      setDepth(node, depthOf(left), depthOf(right));
      return node;
   }
}

namespace Compiler
{

StmtNode* statementList = nullptr;
bool syntaxError = false;

void* allocSyntaxTree(U32 size)
{
   return nodeMemory().alloc(S32(size));
}

// The copy lives until freeSyntaxTree, so the caller may reuse its buffer at once. The byte count
// includes the terminating zero, which makes an empty text take one byte.
char* copyToSyntaxTree(const char* text)
{
   U32 bytes = U32(strLength(text)) + 1;
   char* copy;
   // A text above half a chunk gets its own heap block; one of exactly half a chunk still goes
   // into node memory.
   if (bytes > U32(DataChunker::ChunkSize) / 2)
   {
      copy = static_cast<char*>(memoryAlloc(bytes, true));
      // This entry is the only record of the block through which freeSyntaxTree can release it.
      longTexts().pushBack(copy);
   }
   else
      copy = static_cast<char*>(allocSyntaxTree(bytes));
   memCopy(copy, text, bytes);
   return copy;
}

// A depth of 2048 still passes and 2049 does not. Once true, the answer stays true until
// freeSyntaxTree resets the mark.
bool expressionTooDeep()
{
   return deepestExpression > MaxExpressionDepth;
}

// Invalidates every node and every copied text at once, so no pointer into the tree may be used
// afterwards. The statement list is cleared as well, because its head and tail would otherwise
// point into released memory.
void freeSyntaxTree()
{
   deepestExpression = 0;
   nodeMemory().releaseAll();
   // The vector holds bare pointers, so each block is freed before clear forgets them.
   for (U32 i = 0; i < longTexts().size(); i++)
      memoryFree(longTexts()[i]);
   longTexts().clear();
   clearStatementList();
}

// Stores the functions and not their results: each node constructor calls them again, so positions
// follow the parser as it advances.
void setParserPosition(const char* (*currentFile)(), S32 (*currentLine)())
{
   positionFile = currentFile;
   positionLine = currentLine;
}

void appendToStatementList(StmtNode* declaration)
{
   if (!declaration)
      return;
   // The tail is read only when a head exists. Its next is overwritten, so statements hung behind
   // the tail by other means since the last call would be cut off.
   if (!statementList)
      statementList = declaration;
   else
      statementListTail->next = declaration;
   // The declaration may itself be a chain. With A in the list and B-C appended, A links to B and
   // the tail moves on to C, so only the added part is walked.
   statementListTail = declaration;
   while (statementListTail->next)
      statementListTail = statementListTail->next;
}

// Forgets the chain without releasing its nodes, and leaves syntaxError as it is.
void clearStatementList()
{
   statementList = nullptr;
   statementListTail = nullptr;
}

}

//-----------------------------------------------------------------------------

StmtNode::StmtNode()
   : next(nullptr),
     dbgFileName(positionFile ? positionFile() : nullptr),
     dbgLineNumber(positionLine ? positionLine() : 0)
{
}

// Walks from this node to the end, so building a long chain from its head gets slower with each
// call; appendToStatementList avoids that with its tail. A null statement changes nothing, while
// one already in the chain would close it into a loop.
void StmtNode::append(StmtNode* statement)
{
   StmtNode* walk = this;
   while (walk->next)
      walk = walk->next;
   walk->next = statement;
}

// Statements ignore the package name by default; FunctionDeclStmtNode overrides this to take it.
void StmtNode::setPackageName(InternedString)
{
}

BreakStmtNode* BreakStmtNode::alloc()
{
   BreakStmtNode* node = newNode<BreakStmtNode>();
   // The surrounding loops are not known here: the loop count arrives with precompileStmt.
   node->inLoop = false;
   return node;
}

ContinueStmtNode* ContinueStmtNode::alloc()
{
   ContinueStmtNode* node = newNode<ContinueStmtNode>();
   node->inLoop = false;
   return node;
}

ReturnStmtNode* ReturnStmtNode::alloc(ExprNode* expr)
{
   ReturnStmtNode* node = newNode<ReturnStmtNode>();
   node->expr = expr;
   return node;
}

IfStmtNode* IfStmtNode::alloc(S32 lineNumber, ExprNode* testExpr, StmtNode* ifBlock,
                              StmtNode* elseBlock, bool propagate)
{
   IfStmtNode* node = newNode<IfStmtNode>();
   // Replaces the line recorded by the constructor, which is where the parser stood when the node
   // was made, with the one the caller names.
   node->dbgLineNumber = lineNumber;
   node->testExpr = testExpr;
   node->ifBlock = ifBlock;
   node->elseBlock = elseBlock;
   // The offsets and the integer flag are placeholders, since code sizes are not known until the
   // sizing pass.
   node->endifOffset = 0;
   node->elseOffset = 0;
   node->integer = false;
   node->propagate = propagate;
   return node;
}

LoopStmtNode* LoopStmtNode::alloc(S32 lineNumber, ExprNode* initExpr, ExprNode* testExpr,
                                  ExprNode* endLoopExpr, StmtNode* loopBlock, bool isDoLoop)
{
   LoopStmtNode* node = newNode<LoopStmtNode>();
   node->dbgLineNumber = lineNumber;
   // A loop without a test gets the constant 1, so it runs until something leaves it, and testExpr
   // is not null in a node made here.
   node->testExpr = testExpr ? testExpr : IntNode::alloc(1);
   node->initExpr = initExpr;
   node->endLoopExpr = endLoopExpr;
   node->loopBlock = loopBlock;
   node->isDoLoop = isDoLoop;
   node->breakOffset = 0;
   node->continueOffset = 0;
   node->loopBlockStartOffset = 0;
   node->integer = false;
   return node;
}

TTagSetStmtNode* TTagSetStmtNode::alloc(InternedString tag, ExprNode* valueExpr, ExprNode* stringExpr)
{
   TTagSetStmtNode* node = newNode<TTagSetStmtNode>();
   node->tag = tag;
   node->valueExpr = valueExpr;
   node->stringExpr = stringExpr;
   return node;
}

FunctionDeclStmtNode* FunctionDeclStmtNode::alloc(InternedString fnName, InternedString nameSpace,
                                                  VarNode* args, StmtNode* stmts)
{
   FunctionDeclStmtNode* node = newNode<FunctionDeclStmtNode>();
   node->fnName = fnName;
   node->args = args;
   node->stmts = stmts;
   node->nameSpace = nameSpace;
   // Stays null unless setPackageName is called on the declaration later.
   node->package = nullptr;
   node->endOffset = 0;
   // The arguments are not counted here; args is only the head of their chain.
   node->argc = 0;
   return node;
}

//-----------------------------------------------------------------------------

FloatBinaryExprNode* FloatBinaryExprNode::alloc(S32 op, ExprNode* left, ExprNode* right)
{
   return newBinaryNode<FloatBinaryExprNode>(op, left, right);
}

IntBinaryExprNode* IntBinaryExprNode::alloc(S32 op, ExprNode* left, ExprNode* right)
{
   IntBinaryExprNode* node = newBinaryNode<IntBinaryExprNode>(op, left, right);
   node->subType = ReqInt;
   // Marks that no opcode has been chosen for op yet; one is needed before code is emitted.
   node->operand = InvalidOpcode;
   return node;
}

StreqExprNode* StreqExprNode::alloc(ExprNode* left, ExprNode* right, bool eq)
{
   // The operator is unused here: eq alone tells the equal and unequal comparisons apart.
   StreqExprNode* node = newBinaryNode<StreqExprNode>(0, left, right);
   node->eq = eq;
   return node;
}

StrcatExprNode* StrcatExprNode::alloc(ExprNode* left, ExprNode* right, S32 appendChar)
{
   StrcatExprNode* node = newBinaryNode<StrcatExprNode>(0, left, right);
   node->appendChar = appendChar;
   return node;
}

CommaCatExprNode* CommaCatExprNode::alloc(ExprNode* left, ExprNode* right)
{
   return newBinaryNode<CommaCatExprNode>(0, left, right);
}

ConditionalExprNode* ConditionalExprNode::alloc(ExprNode* testExpr, ExprNode* trueExpr, ExprNode* falseExpr)
{
   ConditionalExprNode* node = newNode<ConditionalExprNode>();
   node->testExpr = testExpr;
   node->trueExpr = trueExpr;
   node->falseExpr = falseExpr;
   node->integer = false;
   // All three branches count, although only one of the two results is evaluated at run time,
   // because code is generated for both.
   setDepth(node, depthOf(testExpr), depthOf(trueExpr), depthOf(falseExpr));
   return node;
}

IntUnaryExprNode* IntUnaryExprNode::alloc(S32 op, ExprNode* expr)
{
   IntUnaryExprNode* node = newNode<IntUnaryExprNode>();
   node->op = op;
   node->expr = expr;
   node->integer = true;
   setDepth(node, depthOf(expr));
   return node;
}

FloatUnaryExprNode* FloatUnaryExprNode::alloc(S32 op, ExprNode* expr)
{
   FloatUnaryExprNode* node = newNode<FloatUnaryExprNode>();
   node->op = op;
   node->expr = expr;
   setDepth(node, depthOf(expr));
   return node;
}

// A plain variable has no arrayIndex and gets depth 1; one indexed by a single constant gets depth
// 2.
VarNode* VarNode::alloc(InternedString varName, ExprNode* arrayIndex)
{
   VarNode* node = newNode<VarNode>();
   node->varName = varName;
   node->arrayIndex = arrayIndex;
   setDepth(node, depthOf(arrayIndex));
   return node;
}

IntNode* IntNode::alloc(S32 value)
{
   IntNode* node = newNode<IntNode>();
   node->value = value;
   // Placeholder until the sizing pass registers the constant and its slot is known.
   node->index = 0;
   setDepth(node, 0);
   return node;
}

FloatNode* FloatNode::alloc(F64 value)
{
   FloatNode* node = newNode<FloatNode>();
   node->value = value;
   node->index = 0;
   setDepth(node, 0);
   return node;
}

StrConstNode* StrConstNode::alloc(const char* str, bool tag)
{
   StrConstNode* node = newNode<StrConstNode>();
   // Copied into tree memory, unlike ConstantNode, which keeps the interned pointer it is given.
   node->str = copyToSyntaxTree(str);
   node->fVal = 0;
   node->index = 0;
   node->tag = tag;
   setDepth(node, 0);
   return node;
}

ConstantNode* ConstantNode::alloc(InternedString value)
{
   ConstantNode* node = newNode<ConstantNode>();
   node->value = value;
   node->fVal = 0;
   node->index = 0;
   setDepth(node, 0);
   return node;
}

// The array index comes before the value in the parameters, though the fields are declared the
// other way round. Both are expression pointers, so the compiler would not notice a swap.
AssignExprNode* AssignExprNode::alloc(InternedString varName, ExprNode* arrayIndex, ExprNode* expr)
{
   AssignExprNode* node = newNode<AssignExprNode>();
   node->varName = varName;
   node->expr = expr;
   node->arrayIndex = arrayIndex;
   node->subType = ReqNone;
   setDepth(node, depthOf(expr), depthOf(arrayIndex));
   return node;
}

AssignOpExprNode* AssignOpExprNode::alloc(InternedString varName, ExprNode* arrayIndex, ExprNode* expr, S32 op)
{
   AssignOpExprNode* node = newNode<AssignOpExprNode>();
   node->varName = varName;
   node->expr = expr;
   node->arrayIndex = arrayIndex;
   node->op = op;
   node->operand = InvalidOpcode;
   node->subType = ReqNone;
   setDepth(node, depthOf(expr), depthOf(arrayIndex));
   return node;
}

TTagDerefNode* TTagDerefNode::alloc(ExprNode* expr)
{
   TTagDerefNode* node = newNode<TTagDerefNode>();
   node->expr = expr;
   setDepth(node, depthOf(expr));
   return node;
}

TTagExprNode* TTagExprNode::alloc(InternedString tag)
{
   TTagExprNode* node = newNode<TTagExprNode>();
   node->tag = tag;
   setDepth(node, 0);
   return node;
}

FuncCallExprNode* FuncCallExprNode::alloc(InternedString funcName, InternedString nameSpace,
                                          ExprNode* args, bool dot)
{
   FuncCallExprNode* node = newNode<FuncCallExprNode>();
   node->funcName = funcName;
   node->nameSpace = nameSpace;
   node->args = args;
   // The dot form wins over any namespace. Otherwise the name Parent, in any letter case, selects
   // a parent call, and a null namespace is ruled out before the comparison.
   if (dot)
      node->callType = MethodCall;
   else if (nameSpace && strCompareNoCase(nameSpace, "Parent") == 0)
      node->callType = ParentCall;
   else
      node->callType = FunctionCall;
   // For arguments of depth 1 and 2 the call gets depth 3; without arguments it gets 1.
   setDepth(node, deepestOf(args));
   return node;
}

// Chained access nests through objectExpr, so each further slot adds a level: a variable has depth
// 1, its slot 2 and a slot of that 3.
SlotAccessNode* SlotAccessNode::alloc(ExprNode* objectExpr, ExprNode* arrayExpr, InternedString slotName)
{
   SlotAccessNode* node = newNode<SlotAccessNode>();
   node->objectExpr = objectExpr;
   node->arrayExpr = arrayExpr;
   node->slotName = slotName;
   setDepth(node, depthOf(objectExpr), depthOf(arrayExpr));
   return node;
}

SlotAssignNode* SlotAssignNode::alloc(ExprNode* objectExpr, ExprNode* arrayExpr,
                                      InternedString slotName, ExprNode* valueExpr)
{
   SlotAssignNode* node = newNode<SlotAssignNode>();
   node->objectExpr = objectExpr;
   node->arrayExpr = arrayExpr;
   node->slotName = slotName;
   node->valueExpr = valueExpr;
   // A null objectExpr, meaning the object under construction, adds nothing to the depth.
   setDepth(node, depthOf(objectExpr), depthOf(arrayExpr), depthOf(valueExpr));
   return node;
}

// slotName comes before arrayExpr here, the reverse of SlotAccessNode and SlotAssignNode.
SlotAssignOpNode* SlotAssignOpNode::alloc(ExprNode* objectExpr, InternedString slotName,
                                          ExprNode* arrayExpr, S32 op, ExprNode* valueExpr)
{
   SlotAssignOpNode* node = newNode<SlotAssignOpNode>();
   node->objectExpr = objectExpr;
   node->arrayExpr = arrayExpr;
   node->slotName = slotName;
   node->op = op;
   node->valueExpr = valueExpr;
   node->operand = InvalidOpcode;
   node->subType = ReqNone;
   setDepth(node, depthOf(objectExpr), depthOf(arrayExpr), depthOf(valueExpr));
   return node;
}

// argList and slotDecls are chains, so their highest members are merged into one value to fit the
// three children setDepth takes. The depth of subObjects is left out of the result.
ObjectDeclNode* ObjectDeclNode::alloc(ExprNode* classNameExpr, ExprNode* objectNameExpr,
                                      ExprNode* argList, InternedString parentObject,
                                      SlotAssignNode* slotDecls, ObjectDeclNode* subObjects,
                                      bool isDatablock)
{
   ObjectDeclNode* node = newNode<ObjectDeclNode>();
   node->classNameExpr = classNameExpr;
   node->objectNameExpr = objectNameExpr;
   node->argList = argList;
   // A missing parent becomes an interned empty name, so later code can use parentObject without a
   // null test.
   node->parentObject = parentObject ? parentObject : StringTable->insert("");
   node->slotDecls = slotDecls;
   node->subObjects = subObjects;
   node->isDatablock = isDatablock;
   node->failOffset = 0;
   // Sub-objects nest through the parser's stack; their bodies are sized
   // one object at a time.
   setDepth(node, depthOf(classNameExpr), depthOf(objectNameExpr),
            deepestOf(argList) > deepestOf(slotDecls) ? deepestOf(argList) : deepestOf(slotDecls));
   return node;
}
