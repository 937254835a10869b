// Test fixture for the terraformer: a fresh simulation with a Terraformer
// named "TF" (small registers unless a test sets the block size) and
// helpers that fill and compare registers.
#pragma once
#include "console/simTestFixture.h"
#include "testing/printCapture.h"

#include "console/console.h"
#include "editor/terraformer.h"

#include <cmath>
#include <functional>
#include <string>

class TerraformerTest : public SimTest
{
protected:
   void SetUp() override
   {
      SimTest::SetUp();
      Con::evaluateText("new Terraformer(TF);");
      mTerraformer = dynamic_cast<Terraformer *>(Sim::findObject("TF"));
      ASSERT_NE(mTerraformer, nullptr);
      ASSERT_TRUE(mTerraformer->setTerrainInfo(Side, 8.0f, 100.0f, 300.0f, 0.0f));
   }

   static std::string eval(const std::string &script) { return Con::evaluateText(script.c_str()); }

   TerraformRegister &reg(S32 number) { return *mTerraformer->getRegister(number); }

   void fill(S32 number, const std::function<F32(S32, S32)> &value)
   {
      TerraformRegister &r = reg(number);
      for (S32 y = 0; y < S32(r.getSide()); y++)
         for (S32 x = 0; x < S32(r.getSide()); x++)
            r.at(x, y) = value(x, y);
   }

   // The largest difference between two registers of one side.
   static F32 maxDifference(const TerraformRegister &a, const TerraformRegister &b)
   {
      F32 worst = 0.0f;
      for (U32 i = 0; i < a.getCellCount(); i++)
         worst = std::fmax(worst, std::fabs(a.cells()[i] - b.cells()[i]));
      return worst;
   }

   static F32 sum(const TerraformRegister &r)
   {
      double total = 0.0;
      for (U32 i = 0; i < r.getCellCount(); i++)
         total += r.cells()[i];
      return F32(total);
   }

   static const S32 Side = 32;
   Terraformer *mTerraformer = nullptr;
};
