// The server browser's settings: "MasterServerAddress" names the master
// servers to query (empty: none).
#pragma once

namespace ServerQuery
{
   /// Binds "MasterServerAddress" (game start-up).
   void initVariables();
   const char *getMasterServerAddress();
}
