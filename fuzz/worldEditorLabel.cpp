// The world editor's label expansion and grid snapping on any input: a
// label never passes its 1023 characters whatever its keys nor keeps a
// "$", and snapping a
// finite value to a positive finite step lands within half a step of it.
//
// Input: a 4-byte value and a 4-byte step (floats, any bits), then the
// label format.
#include "editor/worldEditor.h"
#include "fuzzCheck.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
void longKey(const char *key, std::string &out, void *)
{
   // Each key gives twice its own length, so that keys grow the label.
   out += key;
   out += key;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size < 8)
      return 0;
   float value, step;
   std::memcpy(&value, data, 4);
   std::memcpy(&step, data + 4, 4);
   const float snapped = snapFloat(value, step);
   if (std::isfinite(value) && std::isfinite(step) && step > 0.0f && std::fabs(value) < 1e30f &&
       step < 1e30f && std::isfinite(snapped))
      check(std::fabs(snapped - value) <= step * 0.5f * 1.0001f + std::fabs(value) * 1e-6f);

   const std::string format(reinterpret_cast<const char *>(data + 8), size - 8);
   const std::string label = expandLabel(format.c_str(), longKey, nullptr);
   check(label.size() <= WorldEditor::LabelChars);
   // A "$" only ever opens or closes a key.
   check(label.find('$') == std::string::npos);
   return 0;
}
