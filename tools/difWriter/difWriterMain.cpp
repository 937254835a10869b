// difwriter: writes a ".dif" interior file from a text description.
//
//    difwriter description.txt out.dif
//
// The description's statements are listed in tests/interior/writer/difText.h.
#include "interior/writer/difText.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char **argv)
{
   if (argc != 3)
   {
      std::fprintf(stderr, "usage: difwriter description.txt out.dif\n");
      return 2;
   }
   std::ifstream in(argv[1]);
   if (!in)
   {
      std::fprintf(stderr, "difwriter: cannot read %s\n", argv[1]);
      return 1;
   }
   std::stringstream text;
   text << in.rdbuf();

   difWriter::Dif dif;
   difWriter::Breakage breakage;
   std::string error;
   if (!difWriter::parseDifText(text.str(), &dif, &breakage, &error))
   {
      std::fprintf(stderr, "difwriter: %s: %s\n", argv[1], error.c_str());
      return 1;
   }
   const std::vector<uint8_t> bytes = difWriter::write(dif, breakage);
   std::ofstream out(argv[2], std::ios::binary);
   out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
   if (!out)
   {
      std::fprintf(stderr, "difwriter: cannot write %s\n", argv[2]);
      return 1;
   }
   return 0;
}
