// The system-flag gates of the remote functions. Other programs block parts
// of the self-service with the flags row in the system database; each gate
// re-reads the flags when the row changed and answers its flag, refresh and
// read in one step under SysFlagsLock (server_tools.h), which the server
// time takes as well. Take a gate after the module's lock, never before.
//
//   GetBlockESSLogin    "login", "login_SWT", "tagid_SWT"    Res 12
//   GetBlockWebLogin    "login" of a web client              Res 15
//   GetBlockESSJournal  "journal", "bdemitjour"              Res 13
//   GetBlockESSRoster   "EinsatzSolo", "ZeitSolo"            Res 13
#pragma once

namespace kalvex::selfdesk {

bool GetBlockESSLogin();
bool GetBlockWebLogin();
bool GetBlockESSJournal();
bool GetBlockESSRoster();

}  // namespace kalvex::selfdesk
