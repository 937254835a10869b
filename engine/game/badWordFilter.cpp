#include "game/badWordFilter.h"

namespace
{
   BadWordFilter *filter = nullptr;
}

BadWordFilter::BadWordFilter()
{
}

BadWordFilter::~BadWordFilter()
{
}

void BadWordFilter::create()
{
   if (!filter)
      filter = new BadWordFilter;
}

void BadWordFilter::destroy()
{
   delete filter;
   filter = nullptr;
}

BadWordFilter *BadWordFilter::get()
{
   return filter;
}
