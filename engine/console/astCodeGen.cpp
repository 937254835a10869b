// Code generation: the sizing pass (precompile) and the emission pass
// (compile) of every syntax-tree node. Every size returned by a precompile
// equals the number of words the matching compile writes.
#include "console/ast.h"
#include "console/compileTables.h"
#include "console/console.h"
#include "console/scriptNumbers.h"
#include "core/tVector.h"
#include "platform/platformString.h"
#include <cmath>

using namespace Compiler;

namespace
{
   // One conversion word when the request differs from the node's own type.
   U32 conversionSize(TypeReq request, TypeReq own)
   {
      // ReqNone counts as a different type as well, so throwing away a result that was already
      // computed also costs one word.
      return request != own ? 1 : 0;
   }

   // Uses the same test as conversionSize, so the word reserved while sizing is written here
   // exactly when it was counted. Returns the next free position, as the other emit helpers do.
   U32 emitConversion(CodeWord* code, U32 ip, TypeReq request, TypeReq own)
   {
      if (request != own)
         code[ip++] = conversionOpcode(request, own);
      return ip;
   }

   // A float constant requested as an integer: the language's integer of it,
   // as the interpreter converts it at run time.
   CodeWord truncatedWord(F64 value)
   {
      // The signed result is stored as its 32-bit pattern, so -1 becomes the word 0xFFFFFFFF.
      return U32(truncateToS32(value));
   }

   // The compound assignment operators and the type they compute in.
   void assignOpTypeOp(S32 op, TypeReq& type, U32& operand)
   {
      // Depends on the operator alone and writes both outputs on every path, so it can run before
      // or during sizing with the same answer. An unlisted operator still gets a type and one
      // opcode word, which keeps the sizes fixed.
      switch (op)
      {
         case '+': type = ReqFloat; operand = FloatAdd; break;
         case '-': type = ReqFloat; operand = FloatSub; break;
         case '*': type = ReqFloat; operand = FloatMul; break;
         case '/': type = ReqFloat; operand = FloatDiv; break;
         case '%': type = ReqInt; operand = IntMod; break;
         case '&': type = ReqInt; operand = IntBitAnd; break;
         case '|': type = ReqInt; operand = IntBitOr; break;
         case '^': type = ReqInt; operand = IntXor; break;
         case OpShiftLeft: type = ReqInt; operand = IntShiftLeft; break;
         case OpShiftRight: type = ReqInt; operand = IntShiftRight; break;
         default: type = ReqInt; operand = InvalidOpcode; break;
      }
   }

   // Warnings name the file, or "<input>" for evaluated text.
   const char* positionName(const char* fileName)
   {
      return fileName ? fileName : "<input>";
   }

   U32 emitIdent(CodeWord* code, U32 ip, InternedString ident)
   {
      // compileIdent is told the position of the very word it fills, so the two uses of ip must
      // stay equal. A caller that moves the word afterwards would break that link.
      code[ip] = compileIdent(ident, ip);
      return ip + 1;
   }

   // Constants take two words in every form but none, which takes none.
   U32 constantSize(TypeReq type)
   {
      return type == ReqNone ? 0 : 2;
   }

   // A constant in the requested form: [PushIntConst value], [PushFloatConst
   // slot] or [stringOpcode slot]; nothing for no request.
   U32 emitConstant(CodeWord* code, U32 ip, TypeReq type, CodeWord intValue, U32 slot, U32 stringOpcode)
   {
      // The slot means a place in the float table or in the string table depending on the type, so
      // the type passed here must be the one the node was last sized with.
      switch (type)
      {
         case ReqInt:
            code[ip++] = PushIntConst;
            code[ip++] = intValue;
            break;
         case ReqFloat:
            code[ip++] = PushFloatConst;
            code[ip++] = slot;
            break;
         case ReqString:
            code[ip++] = stringOpcode;
            code[ip++] = slot;
            break;
         case ReqNone:
            break;
      }
      return ip;
   }

   // A text constant asked for as a number: its value, and its float slot
   // when the request is float.
   U32 precompileTextNumber(const char* text, TypeReq type, F64& value, const char* fileName, S32 line)
   {
      value = stringToNumber(text, fileName, line);
      // An integer request needs no table slot because its value is written inline. The 0 returned
      // then is a filler that emitConstant doesn't read.
      return type == ReqFloat ? currentFloatTable->add(value) : 0;
   }

   // Selecting a variable: [SelectVar name] (or SelectVarCreate), or for an
   // indexed name [PushIdentConst name, StringAdvance], index(ReqString),
   // [StringRewind, SelectVarByString] (or SelectVarByStringCreate).
   U32 precompileSelectVar(ExprNode* arrayIndex)
   {
      // With an index that is itself a two-word constant the selection takes 3 + 2 + 2 = 7 words,
      // against 2 for a plain name. The index is sized here, so this must run once before
      // emitSelectVar compiles it.
      return arrayIndex ? 3 + arrayIndex->precompile(ReqString) + 2 : 2;
   }

   U32 emitSelectVar(CodeWord* code, U32 ip, InternedString name, ExprNode* arrayIndex, bool create)
   {
      // Both forms leave a variable selected and no value loaded. The load and store opcodes that
      // follow carry no name operand, so nothing that selects another variable may be emitted
      // between them and this.
      if (!arrayIndex)
      {
         code[ip++] = create ? SelectVarCreate : SelectVar;
         return emitIdent(code, ip, name);
      }
      code[ip++] = PushIdentConst;
      ip = emitIdent(code, ip, name);
      code[ip++] = StringAdvance;
      ip = arrayIndex->compile(code, ip, ReqString);
      code[ip++] = StringRewind;
      code[ip++] = create ? SelectVarByStringCreate : SelectVarByString;
      return ip;
   }

   // Selecting an object's field: index(ReqString) and [StringAdvance] when
   // indexed; object(ReqString) and [SelectObject], or [SelectNewObject] for
   // the object under construction; [SelectField name]; when indexed
   // [StringDropRewind, SelectFieldIndex].
   U32 precompileSelectField(ExprNode* objectExpr, ExprNode* arrayExpr)
   {
      // For a two-word object constant and no index this gives 2 + 1 + 2 = 5 words. A two-word
      // index adds its own 2, one StringAdvance and the closing pair, making 10.
      U32 size = 0;
      if (arrayExpr)
         size += arrayExpr->precompile(ReqString) + 1;
      if (objectExpr)
         size += objectExpr->precompile(ReqString);
      size += 1;              // SelectObject or SelectNewObject
      size += 2;              // SelectField name
      if (arrayExpr)
         size += 2;
      return size;
   }

   U32 emitSelectField(CodeWord* code, U32 ip, ExprNode* objectExpr, ExprNode* arrayExpr,
                       InternedString slotName)
   {
      // The index is evaluated before the object, and StringAdvance keeps its text while the
      // object's text is built above it. The StringDropRewind near the end uncovers it again for
      // SelectFieldIndex.
      if (arrayExpr)
      {
         ip = arrayExpr->compile(code, ip, ReqString);
         code[ip++] = StringAdvance;
      }
      if (objectExpr)
      {
         ip = objectExpr->compile(code, ip, ReqString);
         code[ip++] = SelectObject;
      }
      else
         code[ip++] = SelectNewObject;
      code[ip++] = SelectField;
      ip = emitIdent(code, ip, slotName);
      if (arrayExpr)
      {
         code[ip++] = StringDropRewind;
         code[ip++] = SelectFieldIndex;
      }
      return ip;
   }

   // Each argument as text followed by [PushArg].
   U32 precompileArguments(StmtNode* args)
   {
      U32 size = 0;
      // The arguments are linked through the statement list, and the cast relies on each of them
      // being an expression. An empty list costs nothing.
      for (StmtNode* arg = args; arg; arg = arg->next)
         size += static_cast<ExprNode*>(arg)->precompile(ReqString) + 1;
      return size;
   }

   U32 emitArguments(CodeWord* code, U32 ip, StmtNode* args)
   {
      for (StmtNode* arg = args; arg; arg = arg->next)
      {
         ip = static_cast<ExprNode*>(arg)->compile(code, ip, ReqString);
         code[ip++] = PushArg;
      }
      return ip;
   }

   U32 loadVarOpcode(TypeReq type)
   {
      // Everything but int and float falls to the string opcode, ReqNone included, so callers must
      // deal with ReqNone first. VarNode does so by returning before it gets here.
      return type == ReqInt ? LoadVarInt : type == ReqFloat ? LoadVarFloat : LoadVarString;
   }

   U32 storeVarOpcode(TypeReq type)
   {
      // AssignExprNode replaces ReqNone by a real type while sizing, so the string fallback here
      // means a string store.
      return type == ReqInt ? StoreVarInt : type == ReqFloat ? StoreVarFloat : StoreVarString;
   }

   U32 loadFieldOpcode(TypeReq type)
   {
      return type == ReqInt ? LoadFieldInt : type == ReqFloat ? LoadFieldFloat : LoadFieldString;
   }
}

namespace Compiler
{

U32 precompileBlock(StmtNode* block, U32 loopCount)
{
   // Sizing has side effects: it fills the constant tables, counts line breaks and stores offsets
   // and types in the nodes. It therefore has to visit the whole block before any of it is
   // compiled.
   U32 size = 0;
   for (StmtNode* statement = block; statement; statement = statement->next)
      size += statement->precompileStmt(loopCount);
   return size;
}

U32 compileBlock(StmtNode* block, CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint)
{
   // Both jump points are absolute code positions of the innermost enclosing loop. They pass
   // unchanged through nested if statements down to the break or continue that uses them.
   for (StmtNode* statement = block; statement; statement = statement->next)
      ip = statement->compileStmt(code, ip, continuePoint, breakPoint);
   return ip;
}

F64 stringToNumber(const char* text, const char* fileName, S32 line)
{
   // A zero result is ambiguous, so only then is the text checked as a word: "true" in any case
   // gives 1 and "false" gives 0 silently. Other text that comes out as 0 is reported, but only
   // when there is a file name, so evaluated text stays quiet.
   F64 value = ScriptNumbers::textToFloat(text);
   if (value != 0)
      return value;
   if (strCompareNoCase(text, "true") == 0)
      return 1;
   if (fileName && strCompareNoCase(text, "false") != 0)
      Con::printWarning("%s (%d): string always evaluates to 0.", fileName, line);
   return 0;
}

}

//-----------------------------------------------------------------------------
// Statements

void StmtNode::addBreakLine(U32 ip)
{
   // Each call must be matched by one countLineBreak in the same statement's sizing pass. A
   // statement that counts without adding, or the reverse, makes the two passes disagree on the
   // number of entries.
   addLineBreak(U32(dbgLineNumber), ip);
}

U32 ExprNode::precompileStmt(U32)
{
   // An expression used as a statement is asked for no value. A bare variable then yields no words
   // at all, while a call adds one word to discard its result.
   countLineBreak();
   return precompile(ReqNone);
}

U32 ExprNode::compileStmt(CodeWord* code, U32 ip, U32, U32)
{
   addBreakLine(ip);
   return compile(code, ip, ReqNone);
}

U32 LoopJumpStmtNode::precompileJump(U32 loopCount, const char* warning)
{
   // The result is kept in the node because the emission pass isn't given the loop depth. Outside
   // a loop no line break is counted and no words are reserved, and compileJump skips both in the
   // same way.
   inLoop = loopCount > 0;
   if (!inLoop)
   {
      Con::printWarning(warning, positionName(dbgFileName), dbgLineNumber);
      return 0;
   }
   countLineBreak();
   return 2;
}

U32 LoopJumpStmtNode::compileJump(CodeWord* code, U32 ip, U32 target)
{
   if (inLoop)
   {
      addBreakLine(ip);
      // The target is already absolute, so it's written as it stands, even when it lies ahead of
      // the code emitted so far.
      code[ip++] = Jump;
      code[ip++] = target;
   }
   return ip;
}

U32 BreakStmtNode::precompileStmt(U32 loopCount)
{
   return precompileJump(loopCount, "%s (%d): break outside of loop... ignoring.");
}

U32 BreakStmtNode::compileStmt(CodeWord* code, U32 ip, U32, U32 breakPoint)
{
   return compileJump(code, ip, breakPoint);
}

U32 ContinueStmtNode::precompileStmt(U32 loopCount)
{
   return precompileJump(loopCount, "%s (%d): continue outside of loop... ignoring.");
}

U32 ContinueStmtNode::compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32)
{
   return compileJump(code, ip, continuePoint);
}

U32 ReturnStmtNode::precompileStmt(U32)
{
   countLineBreak();
   // The returned value is requested as text whatever its own type. Without an expression only the
   // Return word is written.
   return 1 + (expr ? expr->precompile(ReqString) : 0);
}

U32 ReturnStmtNode::compileStmt(CodeWord* code, U32 ip, U32, U32)
{
   addBreakLine(ip);
   if (expr)
      ip = expr->compile(code, ip, ReqString);
   code[ip++] = Return;
   return ip;
}

//-----------------------------------------------------------------------------

namespace
{
   // eq(x1) || (eq(x2) || (... || eq(xk))) over the chain of case values,
   // built from the last value back.
   ExprNode* switchComparison(ExprNode* left, ExprNode* values, bool string)
   {
      // The values are singly linked from first to last, so they are gathered in a vector to be
      // walked backwards. For values 1, 2, 3 the steps build eq(3), then eq(2) || eq(3), then
      // eq(1) || (eq(2) || eq(3)), which tests them in written order.
      Vector<ExprNode*> chain;
      for (StmtNode* walk = values; walk; walk = walk->next)
         chain.pushBack(static_cast<ExprNode*>(walk));
      ExprNode* test = nullptr;
      // The index is unsigned, so it's compared before being decremented. With three values the
      // body sees 2, 1, 0 and then stops, and an empty chain never enters it.
      for (U32 i = chain.size(); i-- > 0; )
      {
         ExprNode* eq;
         // The same left node is shared by all the comparisons, so it is sized and compiled once
         // per value and evaluated again at run time for each comparison reached. Its stored state
         // stays consistent because every comparison here requests it in the same type, string or
         // float.
         if (string)
            eq = StreqExprNode::alloc(left, chain[i], true);
         else
            eq = IntBinaryExprNode::alloc(OpEqual, left, chain[i]);
         test = test ? IntBinaryExprNode::alloc(OpOr, eq, test) : eq;
      }
      return test;
   }
}

// Turns a chain of cases into ordinary if/else nodes. Until this runs, testExpr holds the list of
// case values and not a test, so it must run once, before sizing. A second run would take the
// finished test for a case value.
void IfStmtNode::propagateSwitchExpr(ExprNode* left, bool string)
{
   for (IfStmtNode* node = this; node; )
   {
      node->testExpr = switchComparison(left, node->testExpr, string);
      // While propagate is set, elseBlock must be the next case's if node, which is what the cast
      // below relies on. Where it isn't set, the else block holds ordinary statements and must be
      // left alone.
      if (!node->propagate || !node->elseBlock)
         break;
      node = static_cast<IfStmtNode*>(node->elseBlock);
   }
}

U32 IfStmtNode::precompileStmt(U32 loopCount)
{
   countLineBreak();
   // Only a test that prefers int is tested as an integer. Strings, and variables, which state no
   // preference, go through float, so 0.5 in a variable counts as true here.
   integer = testExpr->getPreferredType() == ReqInt;
   U32 testSize = testExpr->precompile(integer ? ReqInt : ReqFloat);
   U32 ifSize = precompileBlock(ifBlock, loopCount);
   if (!elseBlock)
   {
      // Offsets count from the statement's first word, and the 2 is the conditional jump with its
      // target. With a test of 3 words and a block of 5 the end is at 10, which is also the
      // statement's size.
      endifOffset = testSize + 2 + ifSize;
      return endifOffset;
   }
   // The second 2 is the jump over the else block. With a test of 3, an if block of 5 and an else
   // block of 4, the else part starts at 12 and the statement ends at 16.
   elseOffset = testSize + 2 + ifSize + 2;
   endifOffset = elseOffset + precompileBlock(elseBlock, loopCount);
   return endifOffset;
}

U32 IfStmtNode::compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint)
{
   // The stored offsets are relative, so the starting position must be saved before ip moves.
   // Adding it gives the absolute targets that the jumps carry.
   U32 start = ip;
   addBreakLine(ip);
   ip = testExpr->compile(code, ip, integer ? ReqInt : ReqFloat);
   code[ip++] = integer ? JumpIfIntZero : JumpIfFloatZero;
   if (elseBlock)
   {
      code[ip++] = start + elseOffset;
      ip = compileBlock(ifBlock, code, ip, continuePoint, breakPoint);
      // Without this jump a finished if block would run on into the else block.
      code[ip++] = Jump;
      code[ip++] = start + endifOffset;
      ip = compileBlock(elseBlock, code, ip, continuePoint, breakPoint);
   }
   else
   {
      code[ip++] = start + endifOffset;
      ip = compileBlock(ifBlock, code, ip, continuePoint, breakPoint);
   }
   return ip;
}

U32 LoopStmtNode::precompileStmt(U32 loopCount)
{
   countLineBreak();
   U32 initSize = initExpr ? initExpr->precompile(ReqNone) : 0;
   integer = testExpr->getPreferredType() == ReqInt;
   U32 testSize = testExpr->precompile(integer ? ReqInt : ReqFloat);
   // The deeper count is what makes break and continue valid inside the body. The test and the
   // init and step expressions are expressions, so they take no count.
   U32 blockSize = precompileBlock(loopBlock, loopCount + 1);
   U32 endLoopSize = endLoopExpr ? endLoopExpr->precompile(ReqNone) : 0;

   // With init 4, test 3, body 10 and step 5, a for loop has its body at 4 + 3 + 2 = 9, continue
   // at 19 and break at 19 + 5 + 3 + 2 = 29. A do loop drops the entry test, giving 4, 14 and 24.
   // The test is sized once but counted twice when both copies are emitted.
   loopBlockStartOffset = initSize + (isDoLoop ? 0 : testSize + 2);
   continueOffset = loopBlockStartOffset + blockSize;
   breakOffset = continueOffset + endLoopSize + testSize + 2;
   return breakOffset;
}

// The outer loop's jump points are ignored: inside the body, break and continue refer to this loop
// only.
U32 LoopStmtNode::compileStmt(CodeWord* code, U32 ip, U32, U32)
{
   U32 start = ip;
   addBreakLine(ip);
   TypeReq testType = integer ? ReqInt : ReqFloat;
   if (initExpr)
      ip = initExpr->compile(code, ip, ReqNone);
   // The test is emitted at the top as a one-time entry check and again at the bottom, where it
   // jumps back to the body. Each further round then runs a single conditional jump. A do loop has
   // only the bottom copy, so its body runs at least once.
   if (!isDoLoop)
   {
      ip = testExpr->compile(code, ip, testType);
      code[ip++] = integer ? JumpIfIntZero : JumpIfFloatZero;
      code[ip++] = start + breakOffset;
   }
   // Continue lands just after the body, where the step expression begins, so a continued round
   // still steps and is tested again. Break lands on the word after the closing jump.
   ip = compileBlock(loopBlock, code, ip, start + continueOffset, start + breakOffset);
   if (endLoopExpr)
      ip = endLoopExpr->compile(code, ip, ReqNone);
   ip = testExpr->compile(code, ip, testType);
   code[ip++] = integer ? JumpIfIntNonZero : JumpIfFloatNonZero;
   code[ip++] = start + loopBlockStartOffset;
   return ip;
}

U32 TTagSetStmtNode::precompileStmt(U32)
{
   // This statement produces no words and counts no line break, and compileStmt returns ip
   // unchanged to match.
   return 0;
}

U32 TTagSetStmtNode::compileStmt(CodeWord*, U32 ip, U32, U32)
{
   return ip;
}

U32 FunctionDeclStmtNode::precompileStmt(U32)
{
   // The body's constants must be added to the function's tables, so the switch comes before the
   // body is sized. It's undone at the end so that the statements after the declaration use the
   // global tables again.
   useFunctionTables();
   argc = 0;
   for (StmtNode* arg = args; arg; arg = arg->next)
      argc++;
   precompileIdent(fnName);
   precompileIdent(nameSpace);
   precompileIdent(package);
   // The depth restarts at 0, so a break directly in the body doesn't refer to a loop around the
   // declaration. It is warned about and dropped.
   U32 bodySize = precompileBlock(stmts, 0);
   // This is the line entry of the closing Return, which compileStmt adds after the body. Both
   // happen while the function tables are in use.
   countLineBreak();
   useGlobalTables();

   // DefineFunction and its six fixed operands, the parameter names, the
   // body and the closing Return.
   endOffset = 7 + argc + bodySize + 1;
   // With two parameters and a body of 10 words this is 7 + 2 + 10 + 1 = 20.
   return endOffset;
}

U32 FunctionDeclStmtNode::compileStmt(CodeWord* code, U32 ip, U32, U32)
{
   U32 start = ip;
   // The operands must keep this order: name, namespace, package, whether there is a body, the end
   // position, the parameter count, then the parameter names. The count comes first so that the
   // length of the name list is known when it's reached.
   code[ip++] = DefineFunction;
   ip = emitIdent(code, ip, fnName);
   ip = emitIdent(code, ip, nameSpace);
   ip = emitIdent(code, ip, package);
   code[ip++] = stmts ? 1 : 0;
   // An absolute position, the word just after the closing Return, where the code following the
   // declaration starts.
   code[ip++] = start + endOffset;
   code[ip++] = argc;
   for (StmtNode* arg = args; arg; arg = arg->next)
      ip = emitIdent(code, ip, static_cast<VarNode*>(arg)->varName);

   // Selects the same tables the body was sized with, since the slots stored in its nodes refer to
   // them.
   useFunctionTables();
   // The zero jump points are never written. A break or continue directly in the body was marked
   // as outside a loop, and a loop in the body supplies its own points.
   ip = compileBlock(stmts, code, ip, 0, 0);
   addBreakLine(ip);
   // Ends a body that runs off its last statement without a return of its own.
   code[ip++] = Return;
   useGlobalTables();
   return ip;
}

// Has to be called before precompileStmt, which registers the package name as an identifier for
// compileStmt to emit.
void FunctionDeclStmtNode::setPackageName(InternedString packageName)
{
   package = packageName;
}

//-----------------------------------------------------------------------------
// Binary expressions. The sizing pass visits the left operand first (that is
// the order constants enter the tables); emission puts the right operand on
// the stacks first, so the left one ends on top.

U32 FloatBinaryExprNode::precompile(TypeReq type)
{
   U32 size = left->precompile(ReqFloat);
   size += right->precompile(ReqFloat);
   return size + 1 + conversionSize(type, ReqFloat);
}

U32 FloatBinaryExprNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   ip = right->compile(code, ip, ReqFloat);
   ip = left->compile(code, ip, ReqFloat);
   // An operator outside the four still writes one word, so the size promised by precompile holds.
   U32 opcode = InvalidOpcode;
   switch (op)
   {
      case '+': opcode = FloatAdd; break;
      case '-': opcode = FloatSub; break;
      case '*': opcode = FloatMul; break;
      case '/': opcode = FloatDiv; break;
   }
   code[ip++] = opcode;
   return emitConversion(code, ip, type, ReqFloat);
}

TypeReq FloatBinaryExprNode::getPreferredType()
{
   return ReqFloat;
}

// Sets both the type the operands are requested in and the opcode. The two stay in the node for
// compile, so precompile must have run first. Comparisons take float operands, so 1.5 < 2 is
// compared without truncation, yet the result of every operator here counts as an integer.
void IntBinaryExprNode::getSubTypeOperand()
{
   subType = ReqInt;
   switch (op)
   {
      case '^': operand = IntXor; break;
      case '%': operand = IntMod; break;
      case '&': operand = IntBitAnd; break;
      case '|': operand = IntBitOr; break;
      case OpShiftLeft: operand = IntShiftLeft; break;
      case OpShiftRight: operand = IntShiftRight; break;
      case OpAnd: operand = JumpIfIntZeroKeep; break;
      case OpOr: operand = JumpIfIntNonZeroKeep; break;
      case '<': subType = ReqFloat; operand = FloatLess; break;
      case '>': subType = ReqFloat; operand = FloatGreater; break;
      case OpLessEqual: subType = ReqFloat; operand = FloatLessEqual; break;
      case OpGreaterEqual: subType = ReqFloat; operand = FloatGreaterEqual; break;
      case OpEqual: subType = ReqFloat; operand = FloatEqual; break;
      case OpNotEqual: subType = ReqFloat; operand = FloatNotEqual; break;
      default: operand = InvalidOpcode; break;
   }
}

U32 IntBinaryExprNode::precompile(TypeReq type)
{
   getSubTypeOperand();
   U32 size = left->precompile(subType);
   size += right->precompile(subType);
   // The logical operators need a jump and its target, the others a single opcode.
   if (op == OpAnd || op == OpOr)
      size += 2;
   else
      size += 1;
   return size + conversionSize(type, ReqInt);
}

U32 IntBinaryExprNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   // Here the left operand goes first, because it decides whether the right one runs at all. For a
   // && b a zero a jumps past b and stays as the result; otherwise b's own integer is the result,
   // so 5 && 7 gives 7 and not 1.
   if (op == OpAnd || op == OpOr)
   {
      ip = left->compile(code, ip, subType);
      code[ip++] = operand;
      U32 jumpIp = ip++;
      ip = right->compile(code, ip, subType);
      // The target is filled in once the right operand's end is known. It points ahead of the
      // conversion below, so the short path and the full path both pass through it.
      code[jumpIp] = ip;
   }
   else
   {
      ip = right->compile(code, ip, subType);
      ip = left->compile(code, ip, subType);
      code[ip++] = operand;
   }
   return emitConversion(code, ip, type, ReqInt);
}

TypeReq IntBinaryExprNode::getPreferredType()
{
   return ReqInt;
}

U32 StreqExprNode::precompile(TypeReq type)
{
   U32 size = left->precompile(ReqString);
   size += right->precompile(ReqString);
   // The 2 stands for StringAdvanceNul and StringCompare. The "not equal" form adds an IntNot to
   // turn the result round.
   size += 2 + (eq ? 0 : 1);
   return size + conversionSize(type, ReqInt);
}

U32 StreqExprNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   // Text operands go left first, unlike the numeric ones. StringAdvanceNul keeps the left text on
   // the string stack while the right one is built after it.
   ip = left->compile(code, ip, ReqString);
   code[ip++] = StringAdvanceNul;
   ip = right->compile(code, ip, ReqString);
   code[ip++] = StringCompare;
   if (!eq)
      code[ip++] = IntNot;
   return emitConversion(code, ip, type, ReqInt);
}

TypeReq StreqExprNode::getPreferredType()
{
   return ReqInt;
}

U32 StrcatExprNode::precompile(TypeReq type)
{
   U32 size = left->precompile(ReqString);
   size += right->precompile(ReqString);
   // StringAdvanceChar carries the joining character as an operand, so it takes two words where
   // plain StringAdvance takes one. The last 1 is StringRewind, which makes the two pieces one
   // text.
   size += (appendChar ? 2 : 1) + 1;
   return size + conversionSize(type, ReqString);
}

U32 StrcatExprNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   ip = left->compile(code, ip, ReqString);
   // A zero appendChar means the texts are joined directly.
   if (appendChar)
   {
      code[ip++] = StringAdvanceChar;
      code[ip++] = U32(appendChar);
   }
   else
      code[ip++] = StringAdvance;
   ip = right->compile(code, ip, ReqString);
   code[ip++] = StringRewind;
   return emitConversion(code, ip, type, ReqString);
}

TypeReq StrcatExprNode::getPreferredType()
{
   return ReqString;
}

U32 CommaCatExprNode::precompile(TypeReq type)
{
   U32 size = left->precompile(ReqString);
   size += right->precompile(ReqString);
   return size + 2 + conversionSize(type, ReqString);
}

U32 CommaCatExprNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   ip = left->compile(code, ip, ReqString);
   code[ip++] = StringAdvanceComma;
   ip = right->compile(code, ip, ReqString);
   code[ip++] = StringRewind;
   // A request for no value is left out, since no number is made from the text then.
   if (type == ReqInt || type == ReqFloat)
      Con::printWarning("%s (%d): converting comma string to a number... probably wrong.",
                        positionName(dbgFileName), dbgLineNumber);
   return emitConversion(code, ip, type, ReqString);
}

TypeReq CommaCatExprNode::getPreferredType()
{
   return ReqString;
}

//-----------------------------------------------------------------------------
// Other expressions

U32 ConditionalExprNode::precompile(TypeReq type)
{
   integer = testExpr->getPreferredType() == ReqInt;
   U32 size = testExpr->precompile(integer ? ReqInt : ReqFloat);
   // Both branches are asked for the type the parent wants, so each converts for itself and
   // nothing needs to follow the point where they meet. The 4 words are the two jumps and their
   // targets.
   size += trueExpr->precompile(type);
   size += falseExpr->precompile(type);
   return size + 4;
}

U32 ConditionalExprNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   ip = testExpr->compile(code, ip, integer ? ReqInt : ReqFloat);
   code[ip++] = integer ? JumpIfIntZero : JumpIfFloatZero;
   // Both forward targets are reserved here and filled when their positions are reached, so no
   // offsets have to be stored while sizing.
   U32 falseJump = ip++;
   ip = trueExpr->compile(code, ip, type);
   code[ip++] = Jump;
   U32 endJump = ip++;
   code[falseJump] = ip;
   ip = falseExpr->compile(code, ip, type);
   code[endJump] = ip;
   return ip;
}

TypeReq ConditionalExprNode::getPreferredType()
{
   // Only the true branch is consulted. A false branch of another type is converted to whatever
   // type the parent settles on.
   return trueExpr->getPreferredType();
}

U32 IntUnaryExprNode::precompile(TypeReq type)
{
   TypeReq preferred = expr->getPreferredType();
   // Negating a float or text goes through float so that a fraction isn't lost: !0.5 is 0, but
   // truncating first would make it !0, which is 1. An operand without a preference, such as a
   // variable, is read as an integer.
   integer = !(op == '!' && (preferred == ReqFloat || preferred == ReqString));
   return expr->precompile(integer ? ReqInt : ReqFloat) + 1 + conversionSize(type, ReqInt);
}

U32 IntUnaryExprNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   ip = expr->compile(code, ip, integer ? ReqInt : ReqFloat);
   if (op == '!')
      code[ip++] = integer ? IntNot : FloatNot;
   else if (op == '~')
      code[ip++] = IntComplement;
   else
      code[ip++] = InvalidOpcode;
   return emitConversion(code, ip, type, ReqInt);
}

TypeReq IntUnaryExprNode::getPreferredType()
{
   return ReqInt;
}

U32 FloatUnaryExprNode::precompile(TypeReq type)
{
   return expr->precompile(ReqFloat) + 1 + conversionSize(type, ReqFloat);
}

U32 FloatUnaryExprNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   ip = expr->compile(code, ip, ReqFloat);
   code[ip++] = FloatNeg;
   return emitConversion(code, ip, type, ReqFloat);
}

TypeReq FloatUnaryExprNode::getPreferredType()
{
   return ReqFloat;
}

U32 VarNode::precompile(TypeReq type)
{
   // Reading a variable for no value is dropped entirely, index expression included, so a call
   // inside the index doesn't run either. compile must leave at the same condition.
   if (type == ReqNone)
      return 0;
   precompileIdent(varName);
   return precompileSelectVar(arrayIndex) + 1;
}

U32 VarNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   if (type == ReqNone)
      return ip;
   ip = emitSelectVar(code, ip, varName, arrayIndex, false);
   code[ip++] = loadVarOpcode(type);
   return ip;
}

TypeReq VarNode::getPreferredType()
{
   // ReqNone here means no preference, not no value: the parent chooses the type to load.
   return ReqNone;
}

U32 IntNode::precompile(TypeReq type)
{
   // Only the requested form enters a table, and index holds its slot. Sizing the same node again
   // with another type would replace the slot, so the later compile must use the type sized last.
   if (type == ReqString)
      index = currentStringTable->addInt(value);
   else if (type == ReqFloat)
      index = currentFloatTable->add(value);
   return constantSize(type);
}

U32 IntNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   return emitConstant(code, ip, type, U32(value), index, PushStringConst);
}

TypeReq IntNode::getPreferredType()
{
   return ReqInt;
}

U32 FloatNode::precompile(TypeReq type)
{
   if (type == ReqString)
      index = currentStringTable->addFloat(value);
   else if (type == ReqFloat)
      index = currentFloatTable->add(value);
   return constantSize(type);
}

U32 FloatNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   return emitConstant(code, ip, type, truncatedWord(value), index, PushStringConst);
}

TypeReq FloatNode::getPreferredType()
{
   return ReqFloat;
}

U32 StrConstNode::precompile(TypeReq type)
{
   if (type == ReqString)
      index = currentStringTable->add(str, true, tag);
   else if (type != ReqNone)
      index = precompileTextNumber(str, type, fVal, dbgFileName, dbgLineNumber);
   return constantSize(type);
}

U32 StrConstNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   return emitConstant(code, ip, type, truncatedWord(fVal), index, tag ? TagStringConst : PushStringConst);
}

TypeReq StrConstNode::getPreferredType()
{
   return ReqString;
}

U32 ConstantNode::precompile(TypeReq type)
{
   // As text the word is an identifier and not a string-table entry, so index isn't used for this
   // form.
   if (type == ReqString)
      precompileIdent(value);
   else if (type != ReqNone)
      index = precompileTextNumber(value, type, fVal, dbgFileName, dbgLineNumber);
   return constantSize(type);
}

U32 ConstantNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   // The identifier word is made only when it is emitted: in a file it
   // records a fix-up.
   if (type != ReqString)
      return emitConstant(code, ip, type, truncatedWord(fVal), index, PushIdentConst);
   code[ip++] = PushIdentConst;
   return emitIdent(code, ip, value);
}

TypeReq ConstantNode::getPreferredType()
{
   return ReqString;
}

U32 AssignExprNode::precompile(TypeReq type)
{
   // The value's own preference decides the stored type, then the type the parent wants, then
   // string. So assigning 5 stores an integer, while copying one variable to another as a
   // statement stores text.
   subType = expr->getPreferredType();
   if (subType == ReqNone)
      subType = type;
   if (subType == ReqNone)
      subType = ReqString;
   precompileIdent(varName);

   U32 size = expr->precompile(subType);
   // An indexed name is built on the string stack above a string value.
   if (arrayIndex && subType == ReqString)
      size += 2;              // StringAdvance before, StringDropRewind after
   // Storing a text constant under a constant integer index, as a statement, takes 2 for the
   // value, 2 to keep it, 7 for the selection, 1 for the store and 1 to discard the result: 13
   // words.
   size += precompileSelectVar(arrayIndex);
   return size + 1 + conversionSize(type, subType);
}

U32 AssignExprNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   // The value is computed before the variable is selected, because its code may select other
   // variables and the store below acts on the latest selection.
   ip = expr->compile(code, ip, subType);
   bool keepValue = arrayIndex && subType == ReqString;
   if (keepValue)
      code[ip++] = StringAdvance;
   ip = emitSelectVar(code, ip, varName, arrayIndex, true);
   if (keepValue)
      code[ip++] = StringDropRewind;
   code[ip++] = storeVarOpcode(subType);
   return emitConversion(code, ip, type, subType);
}

TypeReq AssignExprNode::getPreferredType()
{
   return expr->getPreferredType();
}

U32 AssignOpExprNode::precompile(TypeReq type)
{
   // Registers the name and fixes subType and operand for compile. The value is numeric, so it
   // needs no saving on the string stack while an indexed name is built. The 3 below are the load,
   // the operator and the store.
   assignOpTypeOp(op, subType, operand);
   precompileIdent(varName);
   U32 size = expr->precompile(subType);
   size += precompileSelectVar(arrayIndex);
   return size + 3 + conversionSize(type, subType);
}

U32 AssignOpExprNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   ip = expr->compile(code, ip, subType);
   ip = emitSelectVar(code, ip, varName, arrayIndex, true);
   // Loading after the right-hand value leaves the variable's old value on top, the same order the
   // binary expressions use. For x -= 3 the 3 is pushed first, then x, and FloatSub sees x as its
   // left operand.
   code[ip++] = subType == ReqFloat ? LoadVarFloat : LoadVarInt;
   code[ip++] = operand;
   code[ip++] = subType == ReqFloat ? StoreVarFloat : StoreVarInt;
   return emitConversion(code, ip, type, subType);
}

TypeReq AssignOpExprNode::getPreferredType()
{
   // A parent may ask for the type before this node is sized, so the type is worked out here and
   // not read from an earlier precompile.
   assignOpTypeOp(op, subType, operand);
   return subType;
}

U32 TTagDerefNode::precompile(TypeReq)
{
   return 0;
}

U32 TTagDerefNode::compile(CodeWord*, U32 ip, TypeReq)
{
   return ip;
}

TypeReq TTagDerefNode::getPreferredType()
{
   return ReqNone;
}

U32 TTagExprNode::precompile(TypeReq)
{
   return 0;
}

U32 TTagExprNode::compile(CodeWord*, U32 ip, TypeReq)
{
   return ip;
}

TypeReq TTagExprNode::getPreferredType()
{
   return ReqNone;
}

U32 FuncCallExprNode::precompile(TypeReq type)
{
   precompileIdent(funcName);
   precompileIdent(nameSpace);
   // A call with two constant arguments takes 1 + 3 + 3 + 4 = 11 words, and 12 as a statement,
   // where the text result is discarded.
   U32 size = 1;                             // PushArgFrame
   size += precompileArguments(args);
   size += 4;                                // the call and its three operands
   return size + conversionSize(type, ReqString);
}

U32 FuncCallExprNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   code[ip++] = PushArgFrame;
   ip = emitArguments(code, ip, args);
   // Only a plain function call uses CallResolve. The call type is still written as the last
   // operand in both cases, so the two opcodes have the same length.
   code[ip++] = callType == FunctionCall ? CallResolve : Call;
   ip = emitIdent(code, ip, funcName);
   ip = emitIdent(code, ip, nameSpace);
   code[ip++] = callType;
   return emitConversion(code, ip, type, ReqString);
}

TypeReq FuncCallExprNode::getPreferredType()
{
   return ReqString;
}

U32 SlotAccessNode::precompile(TypeReq type)
{
   // With no value wanted, neither the object nor the index expression is evaluated, so a call
   // inside them doesn't run.
   if (type == ReqNone)
      return 0;
   precompileIdent(slotName);
   return precompileSelectField(objectExpr, arrayExpr) + 1;
}

U32 SlotAccessNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   if (type == ReqNone)
      return ip;
   ip = emitSelectField(code, ip, objectExpr, arrayExpr, slotName);
   code[ip++] = loadFieldOpcode(type);
   return ip;
}

TypeReq SlotAccessNode::getPreferredType()
{
   return ReqNone;
}

U32 SlotAssignNode::precompile(TypeReq type)
{
   precompileIdent(slotName);
   // The 1 is the StringAdvance that keeps the value's text. Unlike a variable assignment this is
   // needed with or without an index, since selecting an object also goes through text.
   U32 size = valueExpr->precompile(ReqString) + 1;
   size += precompileSelectField(objectExpr, arrayExpr);
   size += 2;                                // StringDropRewind, StoreFieldString
   return size + conversionSize(type, ReqString);
}

U32 SlotAssignNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   ip = valueExpr->compile(code, ip, ReqString);
   // The value lies lowest on the string stack, with the index and object texts built above it.
   // StringDropRewind after the selection brings it back for the store, and it's also the result
   // of the assignment.
   code[ip++] = StringAdvance;
   ip = emitSelectField(code, ip, objectExpr, arrayExpr, slotName);
   code[ip++] = StringDropRewind;
   code[ip++] = StoreFieldString;
   return emitConversion(code, ip, type, ReqString);
}

TypeReq SlotAssignNode::getPreferredType()
{
   return ReqString;
}

U32 SlotAssignOpNode::precompile(TypeReq type)
{
   assignOpTypeOp(op, subType, operand);
   precompileIdent(slotName);
   U32 size = valueExpr->precompile(subType);
   size += precompileSelectField(objectExpr, arrayExpr);
   size += 3;                                // load, operator, store
   return size + conversionSize(type, subType);
}

U32 SlotAssignOpNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   // The value goes first because its code may select other objects or fields. The old field value
   // is then loaded on top of it as the left operand. A numeric value doesn't share the string
   // stack with the selection, so no StringAdvance is needed.
   ip = valueExpr->compile(code, ip, subType);
   ip = emitSelectField(code, ip, objectExpr, arrayExpr, slotName);
   code[ip++] = subType == ReqFloat ? LoadFieldFloat : LoadFieldInt;
   code[ip++] = operand;
   code[ip++] = subType == ReqFloat ? StoreFieldFloat : StoreFieldInt;
   return emitConversion(code, ip, type, subType);
}

TypeReq SlotAssignOpNode::getPreferredType()
{
   assignOpTypeOp(op, subType, operand);
   return subType;
}

// The unnamed flag mirrors compileSubObject, where being the root changes only operand values and
// never the number of words.
U32 ObjectDeclNode::precompileSubObject(bool)
{
   precompileIdent(parentObject);

   U32 size = 1;                             // PushArgFrame
   size += classNameExpr->precompile(ReqString) + 1;
   size += objectNameExpr->precompile(ReqString) + 1;
   size += precompileArguments(argList);
   size += 4;                                // NewObject and its operands
   // Field assignments are sized as statements, so each includes the word that discards its
   // result.
   for (StmtNode* slot = slotDecls; slot; slot = slot->next)
      size += static_cast<ExprNode*>(slot)->precompile(ReqNone);
   size += 2;                                // AddNewObject
   for (StmtNode* sub = subObjects; sub; sub = sub->next)
      size += static_cast<ObjectDeclNode*>(sub)->precompileSubObject(false);
   size += 2;                                // EndNewObject

   // Covers nested objects too. With two-word constants for class and name and nothing else, the
   // size is 1 + 3 + 3 + 4 + 2 + 2 = 15.
   failOffset = size;
   return size;
}

U32 ObjectDeclNode::compileSubObject(CodeWord* code, U32 ip, bool root)
{
   U32 start = ip;
   code[ip++] = PushArgFrame;
   ip = classNameExpr->compile(code, ip, ReqString);
   code[ip++] = PushArg;
   ip = objectNameExpr->compile(code, ip, ReqString);
   code[ip++] = PushArg;
   ip = emitArguments(code, ip, argList);
   code[ip++] = NewObject;
   ip = emitIdent(code, ip, parentObject);
   code[ip++] = isDatablock ? 1 : 0;
   // The failure target is the word after this object's EndNewObject, so its fields and all its
   // nested objects are skipped together. For a nested object that is the next sibling or the
   // parent's own EndNewObject.
   code[ip++] = start + failOffset;
   // The fields are set between NewObject and AddNewObject, and nested objects come only after
   // this object's AddNewObject. Moving either would change the state in which the object is
   // added.
   for (StmtNode* slot = slotDecls; slot; slot = slot->next)
      ip = static_cast<ExprNode*>(slot)->compile(code, ip, ReqNone);
   code[ip++] = AddNewObject;
   code[ip++] = root ? 1 : 0;
   for (StmtNode* sub = subObjects; sub; sub = sub->next)
      ip = static_cast<ObjectDeclNode*>(sub)->compileSubObject(code, ip, false);
   code[ip++] = EndNewObject;
   // Differs from the flag of AddNewObject for a nested datablock, which gets 1 here and 0 there.
   code[ip++] = (root || isDatablock) ? 1 : 0;
   return ip;
}

U32 ObjectDeclNode::precompile(TypeReq type)
{
   return 2 + precompileSubObject(true) + conversionSize(type, ReqInt);
}

U32 ObjectDeclNode::compile(CodeWord* code, U32 ip, TypeReq type)
{
   // Only the outermost declaration pushes this 0; nested objects go through compileSubObject
   // directly. These are the 2 extra words in precompile, so the 15-word object above takes 17, or
   // 18 as a statement.
   code[ip++] = PushIntConst;
   code[ip++] = 0;
   ip = compileSubObject(code, ip, true);
   return emitConversion(code, ip, type, ReqInt);
}

TypeReq ObjectDeclNode::getPreferredType()
{
   return ReqInt;
}
