// difwriter: writes a ".dif" interior file from a text description, or the
// description's brushes as a ".map" file when the output name ends in
// ".map"; either way the description's textures ("maptexture") are written
// as PNGs beside it.
//
//    difwriter description.txt out.dif|out.map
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
      std::fprintf(stderr, "usage: difwriter description.txt out.dif|out.map\n");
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
   // The description's textures go beside the output, for either form.
   const std::string outName = argv[2];
   const std::string::size_type slash = outName.rfind('/');
   const std::string directory = slash == std::string::npos ? "" : outName.substr(0, slash + 1);
   for (const difWriter::MapTexture &texture : dif.mapTextures)
   {
      const std::vector<uint8_t> png = difWriter::writePng(texture.image);
      std::ofstream image(directory + texture.name + ".png", std::ios::binary);
      image.write(reinterpret_cast<const char *>(png.data()), std::streamsize(png.size()));
      if (!image)
      {
         std::fprintf(stderr, "difwriter: cannot write %s%s.png\n", directory.c_str(), texture.name.c_str());
         return 1;
      }
   }
   if (outName.size() > 4 && outName.compare(outName.size() - 4, 4, ".map") == 0)
   {
      std::ofstream map(outName);
      map << difWriter::writeMap(dif);
      if (!map)
      {
         std::fprintf(stderr, "difwriter: cannot write %s\n", argv[2]);
         return 1;
      }
      return 0;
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
