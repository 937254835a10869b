// The bad-word filter: the global list of words that chat text may have
// masked. Exists between game start-up and shut-down.
#pragma once

class BadWordFilter
{
public:
   static void create();
   static void destroy();
   static BadWordFilter *get();

private:
   BadWordFilter();
   ~BadWordFilter();
};
