// The map-file form of a building description (difWriter::writeMap).
#include "interior/writer/difWriter.h"

#include <cstdio>

namespace difWriter
{
   namespace
   {
      // Six significant digits with trailing zeros dropped: 0.5 gives "0.5" and 2 gives "2", but
      // 1234567 gives "1.23457e+06". The longest such text fits well within the 32 bytes.
      std::string number(float value)
      {
         char text[32];
         std::snprintf(text, sizeof(text), "%g", double(value));
         return text;
      }

      // Nothing is escaped, so neither text may hold a quote or a line break.
      std::string quoted(const std::string &key, const std::string &value)
      {
         return "\"" + key + "\" \"" + value + "\"\n";
      }

      // Three points of each face of a box whose corners are at -1 and 1,
      // in the order that makes the face's normal point out; faces +z, -z,
      // +x, -x, +y, -y.
      const int FacePoints[6][3][3] = {
         {{-1, -1, 1}, {-1, 1, 1}, {1, -1, 1}}, {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}},
         {{1, -1, -1}, {1, -1, 1}, {1, 1, -1}}, {{-1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}},
         {{-1, 1, -1}, {1, 1, -1}, {-1, 1, 1}}, {{-1, -1, -1}, {-1, -1, 1}, {1, -1, -1}},
      };
      // The texture axes of each face for the axis form.
      const char *const FaceAxes[6] = {
         "[ 1 0 0 0 ] [ 0 -1 0 0 ]", "[ 1 0 0 0 ] [ 0 -1 0 0 ]", "[ 0 1 0 0 ] [ 0 0 -1 0 ]",
         "[ 0 1 0 0 ] [ 0 0 -1 0 ]", "[ 1 0 0 0 ] [ 0 0 -1 0 ]", "[ 1 0 0 0 ] [ 0 0 -1 0 ]",
      };

      // Each face is three points. The faces point outwards only while min is below max on every
      // axis; swapping one pair mirrors the box and turns them inwards.
      std::string brush(const MapBrush &b)
      {
         const float lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
         std::string text = "{\n";
         for (int face = 0; face < 6; face++)
         {
            for (const auto &corner : FacePoints[face])
            {
               text += "( ";
               // The sign picks the box side: for a box from 0 0 0 to 2 3 4, corner -1 -1 1
               // becomes "( 0 0 4 ) ".
               for (int axis = 0; axis < 3; axis++)
                  text += number(corner[axis] < 0 ? lo[axis] : hi[axis]) + " ";
               text += ") ";
            }
            // FaceAxes is indexed by the same face number, so both tables must keep one order.
            text += b.texture + (b.axisForm ? std::string(" ") + FaceAxes[face] + " 0 1 1\n" : " 0 0 0 1 1\n");
         }
         return text + "}\n";
      }

      // A flat 3 by 3 grid at z 0, with texture coordinates running from 0 to 1. Row 1, column 2
      // gives "( 2 1 0 1 0.5 ) ". The "3 3" in the header must match both loops.
      std::string patch(const std::string &texture)
      {
         std::string text = "{\npatchDef2\n{\n" + texture + "\n( 3 3 0 0 0 )\n(\n";
         for (int row = 0; row < 3; row++)
         {
            text += "( ";
            for (int column = 0; column < 3; column++)
               text += "( " + std::to_string(column) + " " + std::to_string(row) + " 0 " +
                       number(column * 0.5f) + " " + number(row * 0.5f) + " ) ";
            text += ")\n";
         }
         return text + ")\n}\n}\n";
      }
   }

   std::string writeMap(const Dif &dif)
   {
      // The worldspawn block stays open until its properties, brushes and patches are written.
      std::string text = "// Written by difwriter.\n{\n" + quoted("classname", "worldspawn");
      for (const Property &p : dif.worldspawn)
         text += quoted(p.name, p.value);
      for (const MapBrush &b : dif.brushes)
         if (b.entity == "worldspawn")
            text += brush(b);
      for (const std::string &texture : dif.patches)
         text += patch(texture);
      text += "}\n";
      // Each of these brushes gets its own entity, so two "detail" brushes make two entities.
      for (const MapBrush &b : dif.brushes)
         if (b.entity != "worldspawn")
            text += "{\n" + quoted("classname", b.entity) + brush(b) + "}\n";
      for (const MapLight &light : dif.lights)
      {
         text += "{\n" + quoted("classname", "light") +
                 quoted("origin", number(light.origin.x) + " " + number(light.origin.y) + " " +
                                     number(light.origin.z));
         for (const Property &p : light.properties)
            text += quoted(p.name, p.value);
         text += "}\n";
      }
      return text;
   }
}
