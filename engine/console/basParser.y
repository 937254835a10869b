// The keyword-block script grammar of ".bas" files: the main grammar's
// language (the same nodes, code and behaviour) with blocks closed by "end"
// in place of braces and optional statement terminators (any number of ';').
// Each production's action builds the nodes the main grammar's does; every
// top-level declaration is appended to the compiler's statement list as soon
// as it is reduced.
//
//    if x then ... else ... end           while x do ... end (or begin)
//    for init, test, step do ... end      function name(%a) ... end (or sub)
//    switch x case 1: ... default: ... end
//    new Class(name) field = 1; end       datablock Class(name) field = 1 end
//    package name function ... end end
//
// All binary operators associate to the left; precedence, lowest first:
//    ? :   ||   &&   |   ^   &   == !=   < > <= >=   @ NL TAB SPC $= !$=
//    << >>   + -   * / %   unary - ! ~ *   postfix . (fields and methods)
// Assignments are not operators: an assignment is an action whose left side
// is a variable or a field, so %a = %b = 1 nests to the right.

%code requires
{
#include "console/ast.h"

// Values carried by the grammar's nonterminals. Lists keep their last node,
// so that a list of any length is built in linear time.
struct StmtList
{
   StmtNode* head;
   StmtNode* tail;
};
struct ObjectBody
{
   SlotAssignNode* slots;
   ObjectDeclNode* subObjects;
};
struct FieldRef
{
   ExprNode* object;
   InternedString field;
   ExprNode* index;
};
struct CompoundOp
{
   S32 op;
   ExprNode* value;
};
}

%code
{
#include "console/basScanner.h"
#include "core/stringTable.h"
#include "platform/platformString.h"

using namespace Compiler;

#define BASlex BasScanner::lex

// The parser's stacks start with room for 200 entries and stop at 10000.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

static void BASerror(const char* message);

static StmtList listOf(StmtNode* node)
{
   StmtList list;
   list.head = node;
   list.tail = node;
   while (list.tail && list.tail->next)
      list.tail = list.tail->next;
   return list;
}

static StmtList appendTo(StmtList list, StmtNode* node)
{
   if (!node)
      return list;
   if (!list.head)
      return listOf(node);
   list.tail->next = node;
   list.tail = node;
   while (list.tail->next)
      list.tail = list.tail->next;
   return list;
}

// The first node of a list, as the node class the list holds.
template <class T> static T* headOf(const StmtList& list)
{
   return static_cast<T*>(list.head);
}
}

%define api.prefix {BAS}
%define api.token.prefix {Tok}

%union
{
   S32 i;                     // keyword line, operator character, integer
   F64 f;
   InternedString s;          // identifiers and variable names
   char* str;                 // literal texts in syntax-tree memory
   StmtNode* stmt;
   ExprNode* expr;
   VarNode* var;
   IfStmtNode* ifStmt;
   SlotAssignNode* slot;
   ObjectDeclNode* object;
   StmtList list;
   ObjectBody body;
   FieldRef field;
   CompoundOp compound;
}

%token <s> Variable Identifier TagTarget
%token <i> IntLiteral
%token <f> FloatLiteral
%token <str> StringLiteral TagLiteral
%token <i> IllegalToken

%token <i> KwOr KwBreak KwReturn KwElse KwWhile KwDo KwIf KwFor KwContinue KwFunction
%token <i> KwNew KwDatablock KwCase KwSwitchStr KwSwitch KwDefault KwPackage KwThen KwEnd KwReserved

%token <i> OpEq OpNe OpGe OpLe OpAnd OpOr OpColonColon OpMinusMinus OpPlusPlus
%token <i> OpStrEq OpStrNe OpShl OpShr
%token <i> OpPlusAssign OpMinusAssign OpMulAssign OpDivAssign OpModAssign
%token <i> OpAndAssign OpXorAssign OpOrAssign OpShlAssign OpShrAssign
%token <i> OpConcat
%token <i> '?' '[' ']' '(' ')' '+' '-' '*' '/' '<' '>' '|' '.' '!' ':' ';' '{' '}' ',' '&' '%' '^' '~' '='

%type <list> declarations statements packageFunctions params subObjects fieldInits caseValues args
%type <stmt> declaration statement functionDecl packageBlock ifStmt whileStmt forStmt
%type <stmt> datablockDecl switchStmt
%type <ifStmt> caseChain
%type <expr> expr exprStatement actionExpr callExpr optObjectName optCtorArgs
%type <expr> optArgs indexExpr className
%type <object> newExpr
%type <var> optParams
%type <s> optParent
%type <body> objectBody
%type <slot> fieldInit
%type <field> fieldRef
%type <compound> compoundOp

// The right side of an assignment takes everything up to the end of the
// expression: lower than every operator.
%precedence '=' OpPlusAssign OpMinusAssign OpMulAssign OpDivAssign OpModAssign OpAndAssign OpXorAssign OpOrAssign OpShlAssign OpShrAssign
%left '?' ':'
%left OpOr
%left OpAnd
%left '|'
%left '^'
%left '&'
%left OpEq OpNe
%left '<' '>' OpGe OpLe
%left OpConcat OpStrEq OpStrNe
%left OpShl OpShr
%left '+' '-'
%left '*' '/' '%'
%precedence UNARY
%precedence '.'

// Without terminators a statement may end where an expression could go on
// ("return" then "-1" or "return -1"): every such choice shifts, so an
// expression takes all it can (18 shift/reduce). A '-' or '*' after a
// statement-level call or "break" starts the next statement (4 reduce/reduce,
// settled by rule order, the earlier rule winning). Bison allows no count for
// the second kind in this parser, so the build turns both reports off.

%%

program
   : declarations
   ;

declarations
   : %empty
      { $$.head = nullptr; $$.tail = nullptr; }
   | declarations declaration
      {
         // The code generator recurses over expressions: refuse what would
         // run it out of stack.
         if (expressionTooDeep())
         {
            BasScanner::syntaxError("expression nested too deeply");
            YYABORT;
         }
         appendToStatementList($2);
         $$ = $1;
      }
   ;

declaration
   : statement
   | functionDecl
   | packageBlock
   ;

packageBlock
   : KwPackage Identifier packageFunctions KwEnd
      {
         for (StmtNode* walk = $3.head; walk; walk = walk->next)
            walk->setPackageName($2);
         $$ = $3.head;
      }
   ;

packageFunctions
   : functionDecl
      { $$ = listOf($1); }
   | packageFunctions functionDecl
      { $$ = appendTo($1, $2); }
   ;

statements
   : %empty
      { $$.head = nullptr; $$.tail = nullptr; }
   | statements statement
      { $$ = appendTo($1, $2); }
   ;

statement
   : ifStmt
   | whileStmt
   | forStmt
   | datablockDecl
   | switchStmt
   | KwBreak stmtEnd
      { $$ = BreakStmtNode::alloc(); }
   | KwContinue stmtEnd
      { $$ = ContinueStmtNode::alloc(); }
   | KwReturn stmtEnd
      { $$ = ReturnStmtNode::alloc(nullptr); }
   | KwReturn expr stmtEnd
      { $$ = ReturnStmtNode::alloc($2); }
   | exprStatement stmtEnd
      { $$ = $1; }
   ;

stmtEnd
   : %empty
   | stmtEnd ';'
   ;

functionDecl
   : KwFunction Identifier '(' optParams ')' statements KwEnd
      { $$ = FunctionDeclStmtNode::alloc($2, nullptr, $4, $6.head); }
   | KwFunction Identifier OpColonColon Identifier '(' optParams ')' statements KwEnd
      { $$ = FunctionDeclStmtNode::alloc($4, $2, $6, $8.head); }
   ;

optParams
   : %empty
      { $$ = nullptr; }
   | params
      { $$ = headOf<VarNode>($1); }
   ;

params
   : Variable
      { $$ = listOf(VarNode::alloc($1, nullptr)); }
   | params ',' Variable
      { $$ = appendTo($1, VarNode::alloc($3, nullptr)); }
   ;

datablockDecl
   : KwDatablock Identifier '(' Identifier optParent ')' fieldInits KwEnd
      {
         $$ = ObjectDeclNode::alloc(ConstantNode::alloc($2), ConstantNode::alloc($4), nullptr,
                                    $5, headOf<SlotAssignNode>($7), nullptr, true);
      }
   ;

newExpr
   : KwNew className '(' optObjectName optParent optCtorArgs ')' objectBody KwEnd
      { $$ = ObjectDeclNode::alloc($2, $4, $6, $5, $8.slots, $8.subObjects, false); }
   | KwNew className '(' optObjectName optParent optCtorArgs ')' KwEnd
      { $$ = ObjectDeclNode::alloc($2, $4, $6, $5, nullptr, nullptr, false); }
   ;

optParent
   : %empty
      { $$ = nullptr; }
   | ':' Identifier
      { $$ = $2; }
   ;

optObjectName
   : %empty
      { $$ = StrConstNode::alloc("", false); }
   | expr
   ;

optCtorArgs
   : %empty
      { $$ = nullptr; }
   | ',' args
      { $$ = headOf<ExprNode>($2); }
   ;

objectBody
   : fieldInits
      { $$.slots = headOf<SlotAssignNode>($1); $$.subObjects = nullptr; }
   | subObjects
      { $$.slots = nullptr; $$.subObjects = headOf<ObjectDeclNode>($1); }
   | fieldInits subObjects
      { $$.slots = headOf<SlotAssignNode>($1); $$.subObjects = headOf<ObjectDeclNode>($2); }
   ;

subObjects
   : newExpr stmtEnd
      { $$ = listOf($1); }
   | subObjects newExpr stmtEnd
      { $$ = appendTo($1, $2); }
   ;

switchStmt
   : KwSwitch expr caseChain KwEnd
      { $3->propagateSwitchExpr($2, false); $$ = $3; }
   | KwSwitchStr expr caseChain KwEnd
      { $3->propagateSwitchExpr($2, true); $$ = $3; }
   ;

caseChain
   : KwCase caseValues ':' statements
      { $$ = IfStmtNode::alloc($1, headOf<ExprNode>($2), $4.head, nullptr, false); }
   | KwCase caseValues ':' statements KwDefault ':' statements
      { $$ = IfStmtNode::alloc($1, headOf<ExprNode>($2), $4.head, $7.head, false); }
   | KwCase caseValues ':' statements caseChain
      { $$ = IfStmtNode::alloc($1, headOf<ExprNode>($2), $4.head, $5, true); }
   ;

caseValues
   : expr
      { $$ = listOf($1); }
   | caseValues KwOr expr
      { $$ = appendTo($1, $3); }
   ;

ifStmt
   : KwIf expr KwThen statements KwEnd
      { $$ = IfStmtNode::alloc($1, $2, $4.head, nullptr, false); }
   | KwIf expr KwThen statements KwElse statements KwEnd
      { $$ = IfStmtNode::alloc($1, $2, $4.head, $6.head, false); }
   ;

whileStmt
   : KwWhile expr KwDo statements KwEnd
      { $$ = LoopStmtNode::alloc($1, nullptr, $2, nullptr, $4.head, false); }
   ;

forStmt
   : KwFor expr ',' expr ',' expr KwDo statements KwEnd
      { $$ = LoopStmtNode::alloc($1, $2, $4, $6, $8.head, false); }
   ;

exprStatement
   : actionExpr
   ;

expr
   : actionExpr
   | '(' expr ')'
      { $$ = $2; }
   | expr '^' expr
      { $$ = IntBinaryExprNode::alloc('^', $1, $3); }
   | expr '%' expr
      { $$ = IntBinaryExprNode::alloc('%', $1, $3); }
   | expr '&' expr
      { $$ = IntBinaryExprNode::alloc('&', $1, $3); }
   | expr '|' expr
      { $$ = IntBinaryExprNode::alloc('|', $1, $3); }
   | expr '+' expr
      { $$ = FloatBinaryExprNode::alloc('+', $1, $3); }
   | expr '-' expr
      { $$ = FloatBinaryExprNode::alloc('-', $1, $3); }
   | expr '*' expr
      { $$ = FloatBinaryExprNode::alloc('*', $1, $3); }
   | expr '/' expr
      { $$ = FloatBinaryExprNode::alloc('/', $1, $3); }
   | '-' expr %prec UNARY
      { $$ = FloatUnaryExprNode::alloc('-', $2); }
   | '*' expr %prec UNARY
      { $$ = TTagDerefNode::alloc($2); }
   | TagTarget
      { $$ = TTagExprNode::alloc($1); }
   | expr '?' expr ':' expr
      { $$ = ConditionalExprNode::alloc($1, $3, $5); }
   | expr '<' expr
      { $$ = IntBinaryExprNode::alloc('<', $1, $3); }
   | expr '>' expr
      { $$ = IntBinaryExprNode::alloc('>', $1, $3); }
   | expr OpGe expr
      { $$ = IntBinaryExprNode::alloc(OpGreaterEqual, $1, $3); }
   | expr OpLe expr
      { $$ = IntBinaryExprNode::alloc(OpLessEqual, $1, $3); }
   | expr OpEq expr
      { $$ = IntBinaryExprNode::alloc(OpEqual, $1, $3); }
   | expr OpNe expr
      { $$ = IntBinaryExprNode::alloc(OpNotEqual, $1, $3); }
   | expr OpOr expr
      { $$ = IntBinaryExprNode::alloc(OpOr, $1, $3); }
   | expr OpShl expr
      { $$ = IntBinaryExprNode::alloc(OpShiftLeft, $1, $3); }
   | expr OpShr expr
      { $$ = IntBinaryExprNode::alloc(OpShiftRight, $1, $3); }
   | expr OpAnd expr
      { $$ = IntBinaryExprNode::alloc(OpAnd, $1, $3); }
   | expr OpStrEq expr
      { $$ = StreqExprNode::alloc($1, $3, true); }
   | expr OpStrNe expr
      { $$ = StreqExprNode::alloc($1, $3, false); }
   | expr OpConcat expr
      { $$ = StrcatExprNode::alloc($1, $3, $2); }
   | '!' expr %prec UNARY
      { $$ = IntUnaryExprNode::alloc('!', $2); }
   | '~' expr %prec UNARY
      { $$ = IntUnaryExprNode::alloc('~', $2); }
   | TagLiteral
      { $$ = StrConstNode::alloc($1, true); }
   | FloatLiteral
      { $$ = FloatNode::alloc($1); }
   | IntLiteral
      { $$ = IntNode::alloc($1); }
   | KwBreak
      { $$ = ConstantNode::alloc(StringTable->insert("break")); }
   | fieldRef
      { $$ = SlotAccessNode::alloc($1.object, $1.index, $1.field); }
   | Identifier
      { $$ = ConstantNode::alloc($1); }
   | StringLiteral
      { $$ = StrConstNode::alloc($1, false); }
   | Variable
      { $$ = VarNode::alloc($1, nullptr); }
   | Variable '[' indexExpr ']'
      { $$ = VarNode::alloc($1, $3); }
   ;

fieldRef
   : expr '.' Identifier
      { $$.object = $1; $$.field = $3; $$.index = nullptr; }
   | expr '.' Identifier '[' indexExpr ']'
      { $$.object = $1; $$.field = $3; $$.index = $5; }
   ;

className
   : Identifier
      { $$ = ConstantNode::alloc($1); }
   | '(' expr ')'
      { $$ = $2; }
   ;

compoundOp
   : OpPlusPlus
      { $$.op = '+'; $$.value = FloatNode::alloc(1); }
   | OpMinusMinus
      { $$.op = '-'; $$.value = FloatNode::alloc(1); }
   | OpPlusAssign expr
      { $$.op = '+'; $$.value = $2; }
   | OpMinusAssign expr
      { $$.op = '-'; $$.value = $2; }
   | OpMulAssign expr
      { $$.op = '*'; $$.value = $2; }
   | OpDivAssign expr
      { $$.op = '/'; $$.value = $2; }
   | OpModAssign expr
      { $$.op = '%'; $$.value = $2; }
   | OpAndAssign expr
      { $$.op = '&'; $$.value = $2; }
   | OpXorAssign expr
      { $$.op = '^'; $$.value = $2; }
   | OpOrAssign expr
      { $$.op = '|'; $$.value = $2; }
   | OpShlAssign expr
      { $$.op = OpShiftLeft; $$.value = $2; }
   | OpShrAssign expr
      { $$.op = OpShiftRight; $$.value = $2; }
   ;

actionExpr
   : callExpr
   | newExpr
      { $$ = $1; }
   | Variable '=' expr
      { $$ = AssignExprNode::alloc($1, nullptr, $3); }
   | Variable '[' indexExpr ']' '=' expr
      { $$ = AssignExprNode::alloc($1, $3, $6); }
   | Variable compoundOp
      { $$ = AssignOpExprNode::alloc($1, nullptr, $2.value, $2.op); }
   | Variable '[' indexExpr ']' compoundOp
      { $$ = AssignOpExprNode::alloc($1, $3, $5.value, $5.op); }
   | fieldRef compoundOp
      { $$ = SlotAssignOpNode::alloc($1.object, $1.field, $1.index, $2.op, $2.value); }
   | fieldRef '=' expr
      { $$ = SlotAssignNode::alloc($1.object, $1.index, $1.field, $3); }
   | fieldRef '=' '{' args '}'
      { $$ = SlotAssignNode::alloc($1.object, $1.index, $1.field, headOf<ExprNode>($4)); }
   ;

callExpr
   : Identifier '(' optArgs ')'
      { $$ = FuncCallExprNode::alloc($1, nullptr, $3, false); }
   | Identifier OpColonColon Identifier '(' optArgs ')'
      { $$ = FuncCallExprNode::alloc($3, $1, $5, false); }
   | expr '.' Identifier '(' optArgs ')'
      { $1->append($5); $$ = FuncCallExprNode::alloc($3, nullptr, $1, true); }
   ;

optArgs
   : %empty
      { $$ = nullptr; }
   | args
      { $$ = headOf<ExprNode>($1); }
   ;

args
   : expr
      { $$ = listOf($1); }
   | args ',' expr
      { $$ = appendTo($1, $3); }
   ;

fieldInits
   : fieldInit
      { $$ = listOf($1); }
   | fieldInits fieldInit
      { $$ = appendTo($1, $2); }
   ;

fieldInit
   : Identifier '=' expr stmtEnd
      { $$ = SlotAssignNode::alloc(nullptr, nullptr, $1, $3); }
   | KwDatablock '=' expr stmtEnd
      { $$ = SlotAssignNode::alloc(nullptr, nullptr, StringTable->insert("datablock"), $3); }
   | Identifier '[' indexExpr ']' '=' expr stmtEnd
      { $$ = SlotAssignNode::alloc(nullptr, $3, $1, $6); }
   ;

indexExpr
   : expr
   | indexExpr ',' expr
      { $$ = CommaCatExprNode::alloc($1, $3); }
   ;

%%

static void BASerror(const char* message)
{
   if (strCompare(message, "memory exhausted") == 0)
      BasScanner::syntaxError("parser stack overflow");
   else
      BasScanner::syntaxError("parse error");
}

namespace BasParser
{
   S32 parse()
   {
      return BASparse();
   }
}
