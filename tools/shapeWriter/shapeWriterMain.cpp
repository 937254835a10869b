// shapewriter: writes a ".dts" shape file from a text description, or, for
// an output name ending in ".dsq", a sequence file of the description's
// nodes and sequences.
//
//    shapewriter description.txt out.dts
//    shapewriter description.txt out.dsq
//
// The description's statements are listed in tests/ts/writer/shapeText.h.
#include "ts/writer/sequenceWriter.h"
#include "ts/writer/shapeText.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
   if (argc != 3)
   {
      std::fprintf(stderr, "usage: shapewriter description.txt out.dts\n");
      return 2;
   }
   std::ifstream in(argv[1]);
   if (!in)
   {
      std::fprintf(stderr, "shapewriter: cannot read %s\n", argv[1]);
      return 1;
   }
   std::stringstream text;
   text << in.rdbuf();

   shapeWriter::Shape shape;
   shapeWriter::Breakage breakage;
   std::string error;
   if (!shapeWriter::parseShapeText(text.str(), &shape, &breakage, &error))
   {
      std::fprintf(stderr, "shapewriter: %s: %s\n", argv[1], error.c_str());
      return 1;
   }
   const std::string outName = argv[2];
   const bool sequences = outName.size() > 4 && outName.compare(outName.size() - 4, 4, ".dsq") == 0;
   const std::vector<uint8_t> bytes = sequences ? shapeWriter::writeSequenceFile(shapeWriter::sequenceFileOf(shape))
                                                : shapeWriter::write(shape, breakage);
   std::ofstream out(argv[2], std::ios::binary);
   out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
   if (!out)
   {
      std::fprintf(stderr, "shapewriter: cannot write %s\n", argv[2]);
      return 1;
   }
   return 0;
}
