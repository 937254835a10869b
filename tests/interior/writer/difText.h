// The text form of an interior description that the interior writer's front
// end reads: one statement per line, words split on blanks, '#' starts a
// comment. Numbers may be written in hex (0x...). Inside a level a BSP
// child is a node index, "s<N>" (solid leaf N), "z<N>" (empty leaf of zone
// N) or "nozone"; a plane reference may be "-<N>" for plane N flipped.
//
//   version N                      resource version (44)
//   preview W H R G B              a preview image
//   level V | subinterior V | vehicle V   ... end   (a detail level)
//      detail N | minpixels N | box 6 | sphere 4 | alarm 0/1 | lightstates N
//      plane NX NY NZ D | vertex X Y Z | vertexflags B... | texgen 8 floats
//      node PLANE FRONT BACK | leaf START COUNT | material NAME
//      winding I... | run START COUNT | edge A B C D
//      zone PSTART PCOUNT SSTART SCOUNT [MSTART MCOUNT [FLAGS]]
//      zonesurfaces I... | zonemeshes I... | zoneportals I...
//      portal PLANE SHAPECOUNT SHAPESTART FRONT BACK
//      surface WSTART WCOUNT PLANE TEXTURE TEXGEN [KEY=VALUE...]
//         keys: flags mask code s t lights info x y w h extra normal alarm
//      room MINX MINY MINZ MAXX MAXY MAXZ TEXTURE TEXGEN [LIGHTMAP]
//         (8 vertices, 6 inward planes, 6 strip windings and surfaces)
//      hidden WSTART PLANE FLAGS WCOUNT
//      lightmap W H R G B [KEEP]
//      leafsurfaces I... | lightname TEXT (appends TEXT and a 0)
//      light NAMEOFFSET FIRSTKEY KEYCOUNT FLAGS CYCLE
//      keyframe R G B TIME FIRSTSURFACE COUNT | keysurface SURFACE MAP ENTRY
//      lit SURFACE LIGHTCOUNT LIGHTINFO X Y W H   (light entries and lightmap
//         rectangle of a surface made before)
//      intensity B...
//      mirror DETAIL ZONE OPACITY COUNT START CX CY CZ | subobject KEY
//      hull PSTART PCOUNT MINX MAXX MINY MAXY MINZ MAXZ SSTART SCOUNT
//           PLANESTART POLYPLANE POLYPOINT POLYSTRING [MESHFLAG]
//      featurestrings B... | hullpoints I... | hullplanes I...
//      featureoffsets I... | hullsurfaces I... | polyplanes I...
//      polypoints I... | polystrings B...
//      gridcell INDEX START COUNT | gridall START COUNT (every cell) |
//      gridrefs I... | gridmode N
//      ambient R G B A R G B A
//      mesh ... end
//         primitive MATERIAL LIGHTMAP FIRST COUNT [translucent]
//         indices I... | mvertex X Y Z | mnormal X Y Z | diffuse S T
//         lmcoord S T | mmaterial NAME | texture INDEX W H R G B
//         notexture INDEX | mflags A B | mbounds 6 | transform 16 | scale 3
//      framenormal X Y Z | tangentframe A B C | tangentrefs I...
//      endwords A B C | trailer VALUE [ZERO]
//   trigger NAME DATABLOCK OX OY OZ ... end
//      property NAME VALUE | point X Y Z | tplane X Y Z D | tedge F0 F1 V0 V1
//   child NAME DATABLOCK SUBOBJECT OX OY OZ TOTALTIME ... end
//      property NAME VALUE | triggerid N | waypoint X Y Z QX QY QZ QW MS SMOOTH
//   forcefield NAME R G B A ... end
//      ffversion N | fftrigger NAME | plane ... | point X Y Z | node ...
//      leaf ... | winding ... | ffsurface WSTART WCOUNT PLANE FLAGS MASK
//      leafsurfaces I...
//   specnode NAME X Y Z
//   vehiclemarker N | entitymarker N
//   entity DATABLOCK CLASS X Y Z ... end    (property NAME VALUE)
//   brush X0 Y0 Z0 X1 Y1 Z1 TEXTURE [classic|axis] [ENTITY]   (map form)
//   maplight X Y Z [KEY VALUE]... | patch TEXTURE | mapproperty KEY VALUE
//   maptexture NAME W H R G B     (a PNG beside the map file)
//   break count LIST VALUE [LEVEL] | break byte OFFSET VALUE
//   break truncate BYTES
#pragma once
#include "interior/writer/difWriter.h"

#include <string>

namespace difWriter
{
   // False with a message naming the line when the text is not understood.
   bool parseDifText(const std::string &text, Dif *dif, Breakage *breakage, std::string *error);
}
