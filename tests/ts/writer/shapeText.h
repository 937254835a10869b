// The text form of a shape description that the shape writer's front end
// reads: one statement per line, words split on blanks, '#' starts a comment;
// a name in double quotes may hold blanks (node "Bip01 Pelvis" root).
//
//   version N | exporter N
//   bounds RADIUS TUBE CX CY CZ MINX MINY MINZ MAXX MAXY MAXZ
//   smallest SIZE DETAIL
//   name TEXT                                  (a name of its own)
//   node NAME PARENT|- [rot X Y Z W] [at X Y Z] (rotation as S16 values)
//   object NAME NODE|- FIRSTMESH MESHCOUNT
//   decal NAME OBJECT FIRSTMESH MESHCOUNT       (object by name)
//   ifl NAME SLOT
//   subshape FIRSTNODE FIRSTOBJECT FIRSTDECAL NODES OBJECTS DECALS
//   objectstate VISIBILITY FRAME MATERIALFRAME  (defaults, one per object)
//   decalstate FRAME
//   detail NAME SUBSHAPE OBJECTDETAIL SIZE [ERROR MAXERROR POLYCOUNT]
//   material NAME FLAGS [REFLECTANCE BUMP DETAIL SECOND DETAILSCALE AMOUNT]
//   sequence NAME KEYFRAMES [duration D] [flags F] [priority P] [toolbegin T]
//      rotation NODE (X Y Z W) x keyframes     translation NODE (X Y Z) x k
//      uniformscale NODE S x k                 alignedscale NODE (X Y Z) x k
//      arbitraryscale NODE (X Y Z W FX FY FZ) x k
//      objectstates OBJECT SETS (VIS FRAME MATFRAME) x k   SETS: letters v f m
//      decalstates DECAL FRAME x k             ifl INDEX
//      ground X Y Z W TX TY TZ                 trigger STATE POSITION
//   end
//   mesh TYPE [parent P] [frames F] [matframes M]
//      bounds (6) | center X Y Z | radius N | verts ... | tverts ... | norms ...
//      prim START COUNT MATERIAL | indices ... | merge ... | vpf N | flags N
//      initverts ... | initnorms ... | transform (16) | weight VERTEX BONE W
//      nodeindices ... | cluster (8) | startcluster ... | firstverts ...
//      numverts ... | firsttverts ... | writedepth N
//      startprim ... | texgens X Y Z W | texgent X Y Z W | material N
//   end
//   break guard N | break count WHICH VALUE | break sevenwordset SEQUENCE
//   break unterminatedname | break sequence INDEX FIELD VALUE
// FIELD: name keyframes firstground groundcount baserotation baseobjectstate
// firsttrigger triggercount.
// WHICH names a count in lower case: node object decal subshape ifl rotation
// translation uniform aligned arbitrary nodestate ground objectstate
// decalstate trigger detail mesh skin name buffersize start16 start8 sequence.
#pragma once
#include "ts/writer/shapeWriter.h"

#include <string>

namespace shapeWriter
{
   // False with a message naming the line when the text is not understood.
   bool parseShapeText(const std::string &text, Shape *shape, Breakage *breakage, std::string *error);
}
