// Test helper: a started console and a fresh simulation for every test.
//
// SimTest starts the console once per process and runs Sim::init before and
// Sim::shutdown after each test, so ids, names and the event queue start
// from their initial state in every test.
#pragma once
#include "consoleTestEnvironment.h"
#include "console/simBase.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

class SimTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      consoleTest::start();
      Sim::init();
      SimDataBlock::deleteAll();
   }

   void TearDown() override { Sim::shutdown(); }

   // A global function called as Con::executeCommand calls it.
   static std::string call(std::initializer_list<const char *> args)
   {
      std::vector<const char *> argv(args);
      return Con::executeCommand(S32(argv.size()), argv.data());
   }

   // A method called as Con::execute calls it: (name, object, arguments).
   static std::string method(SimObject *object, const char *name, std::initializer_list<const char *> args = {})
   {
      std::vector<const char *> argv;
      argv.push_back(name);
      argv.push_back("");
      for (const char *arg : args)
         argv.push_back(arg);
      return Con::execute(object, S32(argv.size()), argv.data());
   }

   template <class T>
   static T *registered(const char *name = nullptr)
   {
      T *object = new T;
      if (name)
         object->assignName(name);
      EXPECT_TRUE(object->registerObject());
      return object;
   }

   static std::string idText(SimObject *object) { return std::to_string(object->getId()); }
};
