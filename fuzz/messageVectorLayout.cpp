// Fuzzes the chat view's layout of a line from a peer: URLs are found, the
// line is wrapped at a width and indent the input picks and cut into row
// pieces. Rows must cover the text in order (newlines excepted), never
// split a character, and pieces must tile their rows. The line is then
// pushed into a vector an awake view shows, and points over and around it
// are mapped to URLs.
//
// Input: two bytes of width (little-endian, 0..1023), one byte of indent
// (0..255), then the line.
#include "core/unicode.h"
#include "dgl/gFont.h"
#include "fuzzGui.h"
#include "console/simBase.h"
#include "gui/game/guiMessageVectorCtrl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
   ResourceHandle<GFont> font;
   GuiMessageVectorCtrl *view = nullptr;
   MessageVector *vector = nullptr;

   void start()
   {
      FuzzGui::start();
      font = GFont::loadOrCreate("DejaVu Sans", 14, "fuzzfonts");
      Con::evaluateText("new GuiControl(FuzzRoot) { Extent = \"800 600\"; };"
                        "FuzzRoot.add(new GuiMessageVectorCtrl(FuzzView) { Extent = \"300 16\";"
                        " allowedMatches[0] = \"http\"; allowedMatches[1] = \"https\"; });"
                        "new MessageVector(FuzzLines);");
      GuiControl *root = dynamic_cast<GuiControl *>(Sim::findObject("FuzzRoot"));
      view = dynamic_cast<GuiMessageVectorCtrl *>(Sim::findObject("FuzzView"));
      vector = dynamic_cast<MessageVector *>(Sim::findObject("FuzzLines"));
      if (root)
         root->awaken();
      if (view && vector)
         view->attach(vector);
   }

   // Where the decoder's steps from each newline-separated segment's start
   // land: the only places a row may begin or end.
   std::vector<bool> characterBoundaries(const std::string &text)
   {
      std::vector<bool> boundary(text.size() + 1, false);
      size_t at = 0;
      while (at <= text.size())
      {
         boundary[at] = true;
         if (at == text.size())
            break;
         if (text[at] == '\n')
         {
            at++;
            continue;
         }
         U32 used = 1;
         oneUTF8toUTF32(reinterpret_cast<const UTF8 *>(text.c_str() + at), &used);
         at += used ? used : 1;
         if (at > text.size())
            at = text.size();
      }
      return boundary;
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (!font.operator->())
      start();
   if (size < 3)
      return 0;
   const S32 width = S32((data[0] | data[1] << 8) & 1023);
   const S32 indent = data[2];
   std::string line(reinterpret_cast<const char *>(data + 3), size - 3);
   line = line.c_str();   // the vector's lines are C strings

   static const char *const matches[GuiMessageVectorCtrl::MaxAllowedMatches] = {"http", "https", "ftp", ""};
   std::vector<GuiMessageVectorCtrl::UrlSpan> urls;
   std::vector<GuiMessageVectorCtrl::WrapRow> wraps;
   std::vector<std::vector<GuiMessageVectorCtrl::RowPiece>> rows;
   GuiMessageVectorCtrl::findUrls(line.c_str(), matches, urls);
   GuiMessageVectorCtrl::wrapLine(font.operator->(), line.c_str(), width, indent, wraps);
   GuiMessageVectorCtrl::buildRows(wraps, urls, rows);

   S32 previousEnd = -1;
   for (const GuiMessageVectorCtrl::UrlSpan &url : urls)
      if (url.start <= previousEnd || url.end < url.start || url.end >= S32(line.size()))
         abort();
      else
         previousEnd = url.end;

   const std::vector<bool> boundary = characterBoundaries(line);
   S32 at = 0;
   for (size_t r = 0; r < wraps.size(); r++)
   {
      const GuiMessageVectorCtrl::WrapRow &wrap = wraps[r];
      while (at < wrap.start && line[size_t(at)] == '\n')
         at++;
      if (wrap.start != at || wrap.end < wrap.start - 1 || wrap.end >= S32(line.size()))
         abort();
      if (wrap.end >= wrap.start && (!boundary[size_t(wrap.start)] || !boundary[size_t(wrap.end) + 1]))
         abort();
      S32 pieceAt = wrap.start;
      for (const GuiMessageVectorCtrl::RowPiece &piece : rows[r])
      {
         if (piece.end < piece.start)
            break;
         if (piece.start != pieceAt || piece.end > wrap.end)
            abort();
         pieceAt = piece.end + 1;
      }
      if (wrap.end >= wrap.start && pieceAt != wrap.end + 1)
         abort();
      at = wrap.end + 1;
   }
   while (at < S32(line.size()) && line[size_t(at)] == '\n')
      at++;
   if (at != S32(line.size()))
      abort();

   // The view: the line among a few others, points mapped to URLs.
   if (view && vector)
   {
      view->resize(Point2I(0, 0), Point2I(width, 16));
      if (vector->getNumLines() >= 4)
         vector->deleteLine(0);
      vector->insertLine(vector->getNumLines(), line.c_str(), 0);
      const S32 height = view->getExtent().y;
      for (S32 y : {-1, 0, height / 3, height / 2, height - 1, height})
         for (S32 x = -1; x <= width; x += 7)
         {
            const GuiMessageVectorCtrl::Hit hit = view->urlAt(Point2I(x, y));
            if (hit.line >= S32(vector->getNumLines()) ||
                (hit.url >= 0 && size_t(hit.url) >= view->getLineLayout(U32(hit.line)).urls.size()))
               abort();
         }
   }
   return 0;
}
