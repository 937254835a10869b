// The detail manager: chooses the level of detail of shapes across a frame.
// One global instance between game start-up and shut-down.
#pragma once

class DetailManager
{
public:
   DetailManager();
   ~DetailManager();
};

extern DetailManager *gDetailManager;
