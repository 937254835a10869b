/*
 * Runs short texts through the script scanner and checks the tokens that come out. The helper scan
 * sets the text, calls lex until it returns 0 and joins the tokens into one line, which the table
 * tests compare. The value of a token lies in the global CMDlval, which belongs to the latest
 * token, so it has to be read before lex is called again. Line numbers and the exact bytes of a
 * string are checked by calling lex directly.
 */
#include "compilerTestSupport.h"
#include "console/ast.h"
#include "console/scriptScanner.h"
#include "console/scriptParserTokens.h"

namespace
{
   // Every token of a text as "kind:value" words joined by spaces.
   std::string scan(const char* text)
   {
      ensureStringTable();
      ScriptScanner::setScanBuffer(text, "test.cs");
      std::string out;
      // Zero marks the end of the input. An illegal token does not end the loop, so scan also
      // shows what the scanner does after one: "#`" gives "illegal illegal".
      for (S32 token; (token = ScriptScanner::lex()) != 0; )
      {
         if (!out.empty())
            out += ' ';
         char buffer[64];
         switch (token)
         {
            case TokVariable: out += std::string("var:") + CMDlval.s; break;
            case TokIdentifier:
            {
               // Other tests may have interned another case form first.
               std::string name(CMDlval.s);
               for (char& ch : name)
                  ch = char(tolower(ch));
               out += "id:" + name;
               break;
            }
            case TokIntLiteral: snprintf(buffer, sizeof(buffer), "int:%d", CMDlval.i); out += buffer; break;
            case TokFloatLiteral: snprintf(buffer, sizeof(buffer), "float:%g", CMDlval.f); out += buffer; break;
            case TokStringLiteral: out += std::string("str:") + CMDlval.str; break;
            case TokTagLiteral: out += std::string("tag:") + CMDlval.str; break;
            case TokIllegalToken: out += "illegal"; break;
            // The joining operators share one token, and the value tells them apart by the
            // character they put between the texts: 10 for NL, 9 for TAB, 32 for SPC and 0 for a
            // plain @.
            case TokOpConcat: snprintf(buffer, sizeof(buffer), "cat:%d", CMDlval.i); out += buffer; break;
            case TokKwSwitchStr: out += "switch$"; break;
            case TokKwSwitch: out += "switch"; break;
            case TokKwOr: out += "or"; break;
            case TokKwCase: out += "case"; break;
            case TokOpColonColon: out += "::"; break;
            case TokOpStrNe: out += "!$="; break;
            case TokOpStrEq: out += "$="; break;
            case TokOpShlAssign: out += "<<="; break;
            case TokOpShr: out += ">>"; break;
            case TokOpPlusPlus: out += "++"; break;
            default:
               // Single characters are their own token number, so values under 256 print as the
               // character. A named token without a case above shows up as "tok" and its number.
               if (token < 256)
                  out += char(token);
               else
               {
                  snprintf(buffer, sizeof(buffer), "tok%d", token);
                  out += buffer;
               }
               break;
         }
      }
      // Runs only after the loop, when out already holds copies of the texts that CMDlval pointed
      // to.
      Compiler::freeSyntaxTree();
      return out;
   }
}

TEST(ScriptScanner, TokenRules)
{
   struct Case { const char* text; const char* tokens; };
   // Several rows pin down edges: "1." is an integer followed by a dot, "0x" falls apart into 0
   // and the name x, and "4294967296" stops at the largest S32 while the long hexadecimal number
   // gives -1.
   const Case cases[] = {
      { "$a:b", "var:$a:b" },
      { "$a:", "var:$a :" },
      { "$a::", "var:$a ::" },
      { "%obj::x", "var:%obj::x" },
      { "0x1F", "int:31" },
      { "0x", "int:0 id:x" },
      { ".5", "float:0.5" },
      { "1e5", "float:100000" },
      { "E+5", "float:0" },
      { "1.5e-3", "float:0.0015" },
      { "1.", "int:1 ." },
      { "1.e5", "int:1 . id:e5" },
      { "e5", "id:e5" },
      { "True", "id:true" },
      { "truex", "id:truex" },
      { "true false", "int:1 int:0" },
      { "%1abc", "illegal" },
      { "$", "illegal" },
      { "#`", "illegal illegal" },
      { "\"abc", "illegal id:abc" },
      { "a NL b TAB c SPC d @ e", "id:a cat:10 id:b cat:9 id:c cat:32 id:d cat:0 id:e" },
      { "NLX", "id:nlx" },
      { "switch$ switch", "switch$ switch" },
      { "case or", "case or" },
      { "a !$= b $= c", "id:a !$= id:b $= id:c" },
      { "x <<= 1 >> ++", "id:x <<= int:1 >> ++" },
      { "\"a\\\"b\" 'tag'", "str:a\"b tag:tag" },
      { "a // comment\n b /* more \n */ c", "id:a id:b id:c" },
      { "4294967296 0xFFFFFFFFF", "int:2147483647 int:-1" },
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.tokens, scan(c.text)) << c.text;
}

TEST(ScriptScanner, KeywordsCarryTheirLine)
{
   ensureStringTable();
   ScriptScanner::setScanBuffer("\n\nif\r\n/* two\nlines */ while", "test.cs");
   EXPECT_EQ(TokKwIf, ScriptScanner::lex());
   EXPECT_EQ(3, CMDlval.i);
   EXPECT_EQ(TokKwWhile, ScriptScanner::lex());
   EXPECT_EQ(5, CMDlval.i);
   EXPECT_EQ(0, ScriptScanner::lex());
}

TEST(ScriptScanner, ColourCodeAtStartIsKeptApartFromTags)
{
   ensureStringTable();
   ScriptScanner::setScanBuffer("\"\\c0abc\"", "test.cs");
   ASSERT_EQ(TokStringLiteral, ScriptScanner::lex());
   // The literal is split because a hexadecimal escape in C++ takes as many digits as follow it,
   // and "abc" would be read as part of \x01.
   EXPECT_EQ(std::string("\x02\x01" "abc"), CMDlval.str);
   Compiler::freeSyntaxTree();
}

TEST(ScriptScanner, BadEscapeEndsTheInput)
{
   // The literal and everything after it are dropped.
   EXPECT_EQ("id:a", scan("a \"\\xZZ\" b"));
   // The same rule for a tag literal: \c followed by z is no valid escape, where \c0 is accepted
   // in the test above.
   EXPECT_EQ("id:a", scan("a '\\cz' b"));
}
