// editorActive: set while the editors are awake. The edit manager sets and
// clears it (the demonstration's editor flag does too); objects that draw
// helpers only an editor needs (icons, placement rings, outlines) test it.
// False at start. Main thread only.
#pragma once

extern bool editorActive;
