// The syntax tree of a script and its code generation.
//
// The parser builds statement and expression nodes; the code generator walks
// the tree twice. The sizing pass (precompile) returns the exact number of
// words a node will emit, registers its constants in the compile tables and
// counts statements for the line table; the emission pass (compile) writes
// the words. Each node knows its own sizes, so jump targets are offsets from
// the node's first word. Both passes take a type request saying in which form
// the caller wants the value; a node converts its natural result with one
// conversion opcode when the request differs.
//
// All nodes live in one block allocator that is emptied before and after each
// compilation (freeSyntaxTree); nodes are never freed one by one and hold no
// resources of their own.
#pragma once
#include "console/compiler.h"
#include "console/codeBlock.h"

namespace Compiler
{
   // Binary operators beyond the single characters ('+', '<', '%', ...).
   enum Operator
   {
      OpEqual = 256,    // ==
      OpNotEqual,       // !=
      OpGreaterEqual,   // >=
      OpLessEqual,      // <=
      OpAnd,            // &&
      OpOr,             // ||
      OpShiftLeft,      // <<
      OpShiftRight      // >>
   };

   // Memory for syntax-tree nodes and the texts they copy.
   void* allocSyntaxTree(U32 size);
   char* copyToSyntaxTree(const char* text);
   void freeSyntaxTree();

   // Where new nodes are in the source: the grammar that is parsing says.
   void setParserPosition(const char* (*currentFile)(), S32 (*currentLine)());

   // Expressions nest at most this deep; a parse that builds a deeper one
   // is stopped with "expression nested too deeply".
   enum
   {
      MaxExpressionDepth = 2048
   };
   bool expressionTooDeep();
}

class StmtNode
{
public:
   StmtNode* next;
   const char* dbgFileName;
   S32 dbgLineNumber;

   StmtNode();
   virtual ~StmtNode() {}

   // Appends a statement or a chain at the end of this chain.
   void append(StmtNode* statement);

   virtual U32 precompileStmt(U32 loopCount) = 0;
   virtual U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) = 0;
   virtual void setPackageName(InternedString packageName);

protected:
   void addBreakLine(U32 ip);
};

class ExprNode : public StmtNode
{
public:
   // Height of the expression tree below and including this node: the code
   // generator walks expressions recursively, so the parser refuses trees
   // higher than Compiler::MaxExpressionDepth.
   U32 depth;

   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) override;

   virtual U32 precompile(Compiler::TypeReq type) = 0;
   virtual U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) = 0;
   virtual Compiler::TypeReq getPreferredType() = 0;
};

// The process-wide chain of statements that a parse produced, and whether it
// reported a syntax error.
namespace Compiler
{
   extern StmtNode* statementList;
   extern bool syntaxError;

   // Appends a declaration (or chain) to statementList in constant time.
   void appendToStatementList(StmtNode* declaration);
   void clearStatementList();

   U32 precompileBlock(StmtNode* block, U32 loopCount);
   U32 compileBlock(StmtNode* block, CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint);

   // atof of a text, or 1 for "true"; warns when a named file uses a text
   // that is neither a number nor "false" as a number.
   F64 stringToNumber(const char* text, const char* fileName, S32 line);
}

//-----------------------------------------------------------------------------
// Statements

// break and continue: a jump to a target of the enclosing loop. Outside every
// loop the statement warns when it is sized and emits nothing.
class LoopJumpStmtNode : public StmtNode
{
protected:
   bool inLoop;

   // warning: the format of the warning, taking the file and the line.
   U32 precompileJump(U32 loopCount, const char* warning);
   U32 compileJump(CodeWord* code, U32 ip, U32 target);
};

class BreakStmtNode : public LoopJumpStmtNode
{
public:
   static BreakStmtNode* alloc();
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

class ContinueStmtNode : public LoopJumpStmtNode
{
public:
   static ContinueStmtNode* alloc();
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

class ReturnStmtNode : public StmtNode
{
public:
   ExprNode* expr;
   static ReturnStmtNode* alloc(ExprNode* expr);
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

class IfStmtNode : public StmtNode
{
public:
   ExprNode* testExpr;
   StmtNode* ifBlock;
   StmtNode* elseBlock;
   U32 endifOffset;
   U32 elseOffset;
   bool integer;
   bool propagate;

   static IfStmtNode* alloc(S32 lineNumber, ExprNode* testExpr, StmtNode* ifBlock,
                            StmtNode* elseBlock, bool propagate);
   // Turns a chain of case nodes into comparisons of the switch expression
   // with each case's values (string comparison for switch$).
   void propagateSwitchExpr(ExprNode* left, bool string);

   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

class LoopStmtNode : public StmtNode
{
public:
   ExprNode* testExpr;
   ExprNode* initExpr;
   ExprNode* endLoopExpr;
   StmtNode* loopBlock;
   bool isDoLoop;
   U32 breakOffset;
   U32 continueOffset;
   U32 loopBlockStartOffset;
   bool integer;

   static LoopStmtNode* alloc(S32 lineNumber, ExprNode* initExpr, ExprNode* testExpr,
                              ExprNode* endLoopExpr, StmtNode* loopBlock, bool isDoLoop);
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

// Assignment to a tag target: no token produces one, and it emits nothing.
class TTagSetStmtNode : public StmtNode
{
public:
   InternedString tag;
   ExprNode* valueExpr;
   ExprNode* stringExpr;
   static TTagSetStmtNode* alloc(InternedString tag, ExprNode* valueExpr, ExprNode* stringExpr);
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

class VarNode;

class FunctionDeclStmtNode : public StmtNode
{
public:
   InternedString fnName;
   VarNode* args;
   StmtNode* stmts;
   InternedString nameSpace;
   InternedString package;
   U32 endOffset;
   U32 argc;

   static FunctionDeclStmtNode* alloc(InternedString fnName, InternedString nameSpace,
                                      VarNode* args, StmtNode* stmts);
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) override;
   void setPackageName(InternedString packageName) override;
};

//-----------------------------------------------------------------------------
// Expressions

class BinaryExprNode : public ExprNode
{
public:
   S32 op;
   ExprNode* left;
   ExprNode* right;
};

class FloatBinaryExprNode : public BinaryExprNode
{
public:
   static FloatBinaryExprNode* alloc(S32 op, ExprNode* left, ExprNode* right);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class IntBinaryExprNode : public BinaryExprNode
{
public:
   Compiler::TypeReq subType;
   U32 operand;

   static IntBinaryExprNode* alloc(S32 op, ExprNode* left, ExprNode* right);
   void getSubTypeOperand();
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class StreqExprNode : public BinaryExprNode
{
public:
   bool eq;
   static StreqExprNode* alloc(ExprNode* left, ExprNode* right, bool eq);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class StrcatExprNode : public BinaryExprNode
{
public:
   S32 appendChar;      // placed between the two texts; 0 for none
   static StrcatExprNode* alloc(ExprNode* left, ExprNode* right, S32 appendChar);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class CommaCatExprNode : public BinaryExprNode
{
public:
   static CommaCatExprNode* alloc(ExprNode* left, ExprNode* right);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class ConditionalExprNode : public ExprNode
{
public:
   ExprNode* testExpr;
   ExprNode* trueExpr;
   ExprNode* falseExpr;
   bool integer;
   static ConditionalExprNode* alloc(ExprNode* testExpr, ExprNode* trueExpr, ExprNode* falseExpr);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class IntUnaryExprNode : public ExprNode
{
public:
   S32 op;              // '!' or '~'
   ExprNode* expr;
   bool integer;
   static IntUnaryExprNode* alloc(S32 op, ExprNode* expr);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class FloatUnaryExprNode : public ExprNode
{
public:
   S32 op;              // '-'
   ExprNode* expr;
   static FloatUnaryExprNode* alloc(S32 op, ExprNode* expr);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class VarNode : public ExprNode
{
public:
   InternedString varName;
   ExprNode* arrayIndex;
   static VarNode* alloc(InternedString varName, ExprNode* arrayIndex);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class IntNode : public ExprNode
{
public:
   S32 value;
   U32 index;           // constant slot
   static IntNode* alloc(S32 value);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class FloatNode : public ExprNode
{
public:
   F64 value;
   U32 index;
   static FloatNode* alloc(F64 value);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class StrConstNode : public ExprNode
{
public:
   char* str;
   F64 fVal;
   U32 index;
   bool tag;
   static StrConstNode* alloc(const char* str, bool tag);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class ConstantNode : public ExprNode
{
public:
   InternedString value;
   F64 fVal;
   U32 index;
   static ConstantNode* alloc(InternedString value);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class AssignExprNode : public ExprNode
{
public:
   InternedString varName;
   ExprNode* expr;
   ExprNode* arrayIndex;
   Compiler::TypeReq subType;
   static AssignExprNode* alloc(InternedString varName, ExprNode* arrayIndex, ExprNode* expr);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class AssignOpExprNode : public ExprNode
{
public:
   InternedString varName;
   ExprNode* expr;
   ExprNode* arrayIndex;
   S32 op;
   U32 operand;
   Compiler::TypeReq subType;
   static AssignOpExprNode* alloc(InternedString varName, ExprNode* arrayIndex, ExprNode* expr, S32 op);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

// Dereference of a tag and a tag target: both emit nothing.
class TTagDerefNode : public ExprNode
{
public:
   ExprNode* expr;
   static TTagDerefNode* alloc(ExprNode* expr);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class TTagExprNode : public ExprNode
{
public:
   InternedString tag;
   static TTagExprNode* alloc(InternedString tag);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class FuncCallExprNode : public ExprNode
{
public:
   InternedString funcName;
   InternedString nameSpace;
   ExprNode* args;
   U32 callType;
   static FuncCallExprNode* alloc(InternedString funcName, InternedString nameSpace,
                                  ExprNode* args, bool dot);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class SlotAccessNode : public ExprNode
{
public:
   ExprNode* objectExpr;
   ExprNode* arrayExpr;
   InternedString slotName;
   static SlotAccessNode* alloc(ExprNode* objectExpr, ExprNode* arrayExpr, InternedString slotName);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class SlotAssignNode : public ExprNode
{
public:
   ExprNode* objectExpr;      // null: the object under construction
   ExprNode* arrayExpr;
   InternedString slotName;
   ExprNode* valueExpr;
   static SlotAssignNode* alloc(ExprNode* objectExpr, ExprNode* arrayExpr,
                                InternedString slotName, ExprNode* valueExpr);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class SlotAssignOpNode : public ExprNode
{
public:
   ExprNode* objectExpr;
   ExprNode* arrayExpr;
   InternedString slotName;
   S32 op;
   ExprNode* valueExpr;
   U32 operand;
   Compiler::TypeReq subType;
   static SlotAssignOpNode* alloc(ExprNode* objectExpr, InternedString slotName,
                                  ExprNode* arrayExpr, S32 op, ExprNode* valueExpr);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;
};

class ObjectDeclNode : public ExprNode
{
public:
   ExprNode* classNameExpr;
   InternedString parentObject;
   ExprNode* objectNameExpr;
   ExprNode* argList;
   SlotAssignNode* slotDecls;
   ObjectDeclNode* subObjects;
   bool isDatablock;
   U32 failOffset;

   static ObjectDeclNode* alloc(ExprNode* classNameExpr, ExprNode* objectNameExpr,
                                ExprNode* argList, InternedString parentObject,
                                SlotAssignNode* slotDecls, ObjectDeclNode* subObjects,
                                bool isDatablock);
   U32 precompile(Compiler::TypeReq type) override;
   U32 compile(CodeWord* code, U32 ip, Compiler::TypeReq type) override;
   Compiler::TypeReq getPreferredType() override;

   // The object body, shared by the outermost object and its sub-objects.
   U32 precompileSubObject(bool root);
   U32 compileSubObject(CodeWord* code, U32 ip, bool root);
};
